#pragma once
// The scripts of the rollback segment and directory dialogs, built from the dialogs'
// control values. Each statement is followed by a line "/". Names go through
// QuoteObjectName; a directory's path goes between single quotes with its own quotes
// doubled, so that a path with a quote in it stays one literal.
#include <QString>
#include <QStringList>

namespace zelvar::dba {

// The rollback segment dialog's values. Units are the unit boxes' texts ("MB", "KB",
// "B", or "" when nothing is chosen).
struct RollbackSegmentValues {
    QString name;
    QString tablespace;
    bool isPublic = false;
    int state = 0; // 0 online, 1 offline
    qint64 initial = 0;
    QString initialUnit = QStringLiteral("KB");
    qint64 next = 0;
    QString nextUnit = QStringLiteral("KB");
    qint64 optimal = 0;
    QString optimalUnit = QStringLiteral("KB");
    qint64 minExtents = 0;
    bool unlimited = false;
    qint64 maxExtents = 0;
};

// The letter written after a size: "M" for "MB", "K" for "KB", none for bytes.
QString SizeUnitLetter(const QString& unit);
// CREATE [PUBLIC] ROLLBACK SEGMENT, its TABLESPACE and STORAGE lines, then ONLINE when
// the state is online.
QStringList BuildCreateSegmentScript(const RollbackSegmentValues& v);
// Whether the values that an existing segment may change differ from the loaded ones:
// the state, NEXT, OPTIMAL (values or units) and the maximum (unlimited counts as changed).
bool SegmentChanged(const RollbackSegmentValues& v, const RollbackSegmentValues& loaded);
// The ALTER statements of what changed (storage first, then the state); empty without changes.
QStringList BuildAlterSegmentScript(const RollbackSegmentValues& v, const RollbackSegmentValues& loaded);
// The clause that shrinks a segment to its optimal size: "SHRINK TO " + value + letter.
QString ShrinkClause(const RollbackSegmentValues& v);

// CREATE DIRECTORY (or CREATE OR REPLACE DIRECTORY) name AS 'path'.
QStringList BuildDirectoryScript(const QString& name, const QString& path, bool replace);

} // namespace zelvar::dba
