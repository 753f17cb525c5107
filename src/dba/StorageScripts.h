#pragma once
// The scripts of the tablespace and data file dialogs, built from the dialogs' control
// values: CREATE TABLESPACE and its alterations, ADD DATAFILE and ALTER DATABASE DATAFILE.
// Each statement is followed by a line "/". Names go through QuoteObjectName, file
// names between single quotes with their own quotes doubled.
#include <QList>
#include <QString>
#include <QStringList>

namespace zelvar::dba {

// One row of the tablespace dialog's data file grid, as its cells show it.
struct TabSpaceFileRow {
    QString file;
    QString size; // MB
    QString next; // MB
    QString max;  // MB or "UNLIMITED"
    bool operator==(const TabSpaceFileRow&) const = default;
};

// The tablespace dialog's values. Units are the unit boxes' texts ("MB", "KB", "" for bytes).
struct TabSpaceValues {
    QString name;
    int type = 0; // 0 permanent, 1 temporary, 2 undo (255: another kind, loaded only)
    QList<TabSpaceFileRow> rows;
    QString initial, initialUnit, next, nextUnit, minExtlen, minExtlenUnit;
    QString minExtents, maxExtents, pctIncrease;
    bool logging = true;
    bool online = true;
    bool readOnly = false;
};

QString QuoteFileName(const QString& file);
QStringList BuildCreateTabSpaceScript(const TabSpaceValues& v);
// The changes of v against the loaded definition (whose rows are the loaded files).
// Empty without changes; Error receives the refusal of a change that has no statement.
QStringList BuildAlterTabSpaceScript(const TabSpaceValues& v, const TabSpaceValues& loaded, QString* Error);
// Whether the dialog's values differ from the loaded ones (the Apply rule).
bool TabSpaceChanged(const TabSpaceValues& v, const TabSpaceValues& loaded);

// The data file dialog's values.
struct DataFileValues {
    QString tablespace;
    QString file;
    qint64 size = 5;
    QString sizeUnit = QStringLiteral("MB");
    bool reuse = false;
    int state = 0; // 0 online, 1 offline
    bool autoExtend = false;
    qint64 next = 0;
    QString nextUnit = QStringLiteral("KB");
    bool unlimited = true;
    qint64 max = 0;
    QString maxUnit = QStringLiteral("MB");
};

QStringList BuildCreateDataFileScript(const DataFileValues& v);
QStringList BuildAlterDataFileScript(const DataFileValues& v, const DataFileValues& loaded);
bool DataFileChanged(const DataFileValues& v, const DataFileValues& loaded);

// A byte count as a value and a unit box text: whole megabytes "MB", whole kilobytes
// "KB", else bytes ""; 0 gives 0 "KB". 64-bit: files of 2 GB and more.
void SplitFileSize(qint64 bytes, qint64& value, QString& unit);
// The folder of a server path up to its last "\", "/" or ":" (with it); empty without one.
QString ServerFolderOf(const QString& path);

} // namespace zelvar::dba

struct TDataFileDefInfo;

namespace zelvar::dba {
// The dialog's values of a data file read from the dictionary: sizes split into value and
// unit; the maximum counts as unlimited above 4,190,000 blocks; a file that does not grow
// shows an increment of 0 KB and an unlimited maximum of 0 MB.
DataFileValues DataFileValuesOf(const TDataFileDefInfo& Def, int BlockSize);
} // namespace zelvar::dba
