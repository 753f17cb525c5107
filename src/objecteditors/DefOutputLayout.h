#pragma once
// The cell layout of a table definition workbook, read from a definition file (.DEF,
// an INI text): per section the sheet row and column of every value, and the template
// workbook the file names.
#include <QString>
#include <QtGlobal>
#include <map>

namespace zelvar::objecteditors {

// A definition file holds a hundred short lines: a far larger file is not one, and is
// not read.
constexpr qint64 kMaxDefinitionFileSize = 1024 * 1024;
// Whether the file is small enough to be read as a definition file.
bool isDefinitionFileSize(const QString& path);

// Cell layout of a definition file section: its keys' integers (-1 when absent).
struct DefOutputSection {
    QString name;
    std::map<QString, int> values;
    int operator[](const char* key) const;
};

struct DefOutputLayout {
    // [ObjectList1] or [ObjectList2], its row-number column always [ObjectList1]'s.
    DefOutputSection list;
    DefOutputSection header, primaryKey, index, column, foreignKey, trigger;
};

// A layout value beyond this is read as this: far past the end of any sheet, yet two
// such values added stay within int.
constexpr int kMaxLayoutValue = 1 << 24;

// The layout of the file: every key the file lacks, and every key of a missing or too
// large file, has its default. withDetails chooses [ObjectList1], else [ObjectList2].
DefOutputLayout readDefOutputLayout(const QString& definitionFile, bool withDetails);
// The template workbook's file name the file gives ([Initialization] FileName,
// "DEF_TABLE.XLS" by default).
QString definitionTemplateName(const QString& definitionFile);

} // namespace zelvar::objecteditors
