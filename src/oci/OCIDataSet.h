#pragma once
// TOCIDataSet: a data set over one SQL statement of a session found by name, with
// parameters, macros, fetch by rowset and writing of posted records; TOCIQuery is the
// query component; TOCIUpdateSQL holds the statements that write a query's changes.

#include "oci/DataSet.h"
#include "oci/OCIParams.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TOCIDatabase;
class TOCIUpdateSQL;
namespace zelvar::oci {
class Statement;
}

// SQL text as lines, joined by CR LF.
class TOCISQLStrings {
public:
    void Clear();
    void Add(const QString& line);
    // A single line is handed out shared, not joined into a copy.
    QString Text() const { return lines_.size() == 1 ? lines_.first() : lines_.join(QStringLiteral("\r\n")); }
    void SetText(const QString& text);
    int Count() const { return static_cast<int>(lines_.size()); }
    QString Strings(int index) const { return lines_.at(index); }
    QString operator[](int index) const { return Strings(index); }
    const QStringList& Lines() const { return lines_; }
    void Assign(const QStringList& lines);
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

private:
    friend class TOCIDataSet;
    void changed();
    QStringList lines_;
    int updating_ = 0;
    std::function<void()> onChange_;
};

struct TOCIFetchParams {
    int RowsetSize = 100;
    int FetchExact = 0;
};

class TOCIDataSet : public TDataSet {
public:
    explicit TOCIDataSet(QObject* owner = nullptr);
    ~TOCIDataSet() override;

    // The session, looked up by name when the statement is prepared.
    QString DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& name);
    TOCIDatabase* Database() const;

    TOCISQLStrings SQL;
    TOCIParams& Params() { return params_; }
    const TOCIParams& Params() const { return params_; }
    int ParamCount() const { return params_.Count(); }
    TOCIParam* ParamByName(const QString& name) const { return params_.ParamByName(name); }
    TOCIMacros& Macros() { return macros_; }
    TOCIMacro* MacroByName(const QString& name) const { return macros_.MacroByName(name); }
    // Automatic discovery of parameters and macros when the SQL changes.
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool value);
    bool MacroCheck() const { return macroCheck_; }
    void SetMacroCheck(bool value);
    QChar MacroChar() const { return macroChar_; }
    void SetMacroChar(QChar value);
    // The statement as sent, macros expanded.
    QString ExpandedSQL() const;

    bool ReadOnly = false;
    TOCIFetchParams FetchParams;
    // A slot of a package wrapper: closed and unprepared when its session closes.
    bool Disconnectable = false;
    // The table that posted records are written to; found from the SQL when empty.
    QString UpdatingTable;
    TOCIUpdateSQL* UpdateObject = nullptr;

    void Prepare();
    void Unprepare();
    bool Prepared() const;
    // OCI statement type after Prepare (1 SELECT, 2 UPDATE, 3 DELETE, 4 INSERT, 5 CREATE,
    // 6 DROP, 7 ALTER, 8 BEGIN, 9 DECLARE ...).
    int StatementType() const { return statementType_; }
    // Runs a statement without result rows (a query is executed but not fetched).
    void ExecSQL();
    int RowsProcessed() const { return static_cast<int>(rowsProcessed_); }

    // --- for the session ------------------------------------------------------------
    void DatabaseDisconnecting(TOCIDatabase* db);
    void DatabaseGone(TOCIDatabase* db);

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int FetchRecords() override;
    void ApplyRecord(TUpdateKind kind, zelvar::oci::RowValues& values,
                     const zelvar::oci::RowValues& old) override;
    bool CanModifyData() const override { return !ReadOnly; }
    void BeginApply() override;
    void EndApply(bool ok) override;
    void AfterRecordPosted() override;
    [[noreturn]] void Fail(const QString& message) const override;

private:
    friend class TOCIUpdateSQL;
    void sqlChanged();
    TOCIDatabase* requireDatabase() const;
    void ensurePrepared(TOCIDatabase* db); // db: the data set's database, looked up by the caller
    // Frees the statement and its handle and lets go of the session (Unprepare keeps the
    // handle of a statement it ends, for the next text).
    void releaseStatement();
    QString updatingTable() const;
    void execWrite(const QString& sql, const std::vector<std::pair<QString, const zelvar::oci::Cell*>>& binds,
                   const std::vector<TField*>& fieldsOfBinds, bool checkOneRow);

    QString databaseName_;
    TOCIParams params_;
    TOCIMacros macros_;
    bool paramCheck_ = true;
    bool macroCheck_ = true;
    QChar macroChar_ = QLatin1Char('&');
    std::unique_ptr<zelvar::oci::Statement> stmt_;
    TOCIDatabase* db_ = nullptr; // session of the prepared statement
    int statementType_ = 0;
    uint64_t rowsProcessed_ = 0;
    // The session databaseName_ found, valid while the session registry keeps its generation.
    mutable TOCIDatabase* foundDb_ = nullptr;
    mutable uint64_t foundGeneration_ = ~uint64_t(0);
    std::vector<zelvar::oci::CellRef> rowCells_;
};

class TOCIQuery : public TOCIDataSet {
public:
    explicit TOCIQuery(QObject* owner = nullptr) : TOCIDataSet(owner) {}
};

// Statements that write the changes of a data set: parameters named after the fields
// take the new values, "OLD_" + field name the values as read.
class TOCIUpdateSQL : public QObject {
public:
    explicit TOCIUpdateSQL(QObject* owner = nullptr) : QObject(owner) {}
    TOCISQLStrings ModifySQL;
    TOCISQLStrings InsertSQL;
    TOCISQLStrings DeleteSQL;
    // Fills the three statements for a table: every column in the WHERE condition.
    void GenerateFor(TOCIDataSet* dataSet, const QString& table);
    // Runs the statement of one change on the data set's session.
    void Apply(TOCIDataSet* dataSet, TUpdateKind kind, zelvar::oci::RowValues& values,
               const zelvar::oci::RowValues& old);
};

namespace zelvar::oci {
// The single table a SELECT reads from ("OWNER"."TABLE" as written), or empty.
QString tableOfSelect(const QString& sql);
// A column name as it must be written in SQL.
QString quoteColumn(const QString& name);
// Whether a field name can name a table column (no expression).
bool isColumnName(const QString& name);
} // namespace zelvar::oci
