#pragma once
// Execution-plan rows and the .EXP plan file ("[SQL]", the statement's lines,
// "[EXPLAN]", one line per row, "[END]"), shared by the main program, which writes
// the files, and the plan viewer, which reads them.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>

// One row of the plan table. Texts are cut to their byte widths (Shift-JIS).
struct TExplainRow {
    QString StatementId; // at most 30 bytes
    QString Operation;   // 30
    QString Options;     // 255
    QString ObjectOwner; // 30
    QString ObjectName;  // 30
    QString ObjectType;  // 30, not kept in plan files
    QString Optimizer;   // 255
    int32_t Id = 0;
    int32_t ParentId = 0;
    int32_t Position = 0;
    int32_t Cost = 0;
    int32_t Bytes = 0;
    int32_t Cardinality = 0;
    QString PartitionStart; // 255
    QString PartitionStop;  // 255
    void* Node = nullptr;   // the tree node a plan view made for the row
};

// The icon kind of a plan operation (exact text): 1 FILTER, 2 SORT, 3 VIEW, 4 TABLE
// ACCESS and FIXED TABLE, 5 INDEX, 6 NESTED LOOPS, 7 UNION-ALL, 8 MERGE JOIN, 9 HASH JOIN, else 0.
int PlanOperationKind(const QString& Operation);
// Writes the plan file, replacing any file of the name. Raises
// zelvar::platform::EInOutError when it cannot be written.
void SaveExplainPlanFile(const QString& FileName, const QStringList& Lines, const QList<TExplainRow>& Rows);

namespace zelvar::platform {

// A plan file whose rows cannot be read; Line() is the file's line (from 1).
class EPlanFileError : public std::runtime_error {
public:
    EPlanFileError(const QString& message, int line);
    int Line() const { return line_; }

private:
    int line_;
};

// A plan-file number field that is not a decimal integer.
class EConvertError : public EPlanFileError {
public:
    using EPlanFileError::EPlanFileError;
};

// Reads a plan file written by SaveExplainPlanFile: false, with the outputs unchanged,
// when the file is empty or its first line is not "[SQL]". The whole file is read
// before the outputs change: EConvertError for a number field that is not an integer,
// EPlanFileError for a row whose parent id names no earlier row (rows are listed from
// id 0 in id order, a row's parent id being its parent's list position), and
// EInOutError when the file cannot be read.
bool ReadExplainPlanFile(const QString& FileName, QStringList& SqlLines, QList<TExplainRow>& Rows);
// The same for the lines of a file already read; Line() counts from the first of them.
bool ReadExplainPlanLines(const QStringList& Lines, QStringList& SqlLines, QList<TExplainRow>& Rows);
// Cuts the next field off a plan-row line: the text before the first "," (else ";"),
// the separator removed too; a field written in double quotes is read whole, its
// doubled quotes made single. Empty, with the line unchanged, when it has neither.
QString nextPlanField(QString& line);
// The line of one plan row as the plan file holds it.
QString planRowLine(const TExplainRow& row);

} // namespace zelvar::platform
