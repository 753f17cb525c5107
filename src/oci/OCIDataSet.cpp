/*
 * Runs SQL text as a statement of a named database, feeds the fetched rows to the data set's
 * records and writes changed records back. A change of the SQL lines closes the data set, ends the
 * statement and rebuilds macros and parameters; opening or executing then prepares on demand,
 * binds and executes under the session's lock. The members stmt_ and db_ belong together: they are
 * set when a statement is first made and dropped when it is released or the session ends. Changes
 * are written through separate short-lived statements, with SQL built here or taken from an update
 * object.
 */
#include "oci/OCIDataSet.h"

#include "oci/OCIDatabase.h"
#include "oci/OCIStatement.h"

#include <QRegularExpression>
#include <algorithm>

using namespace zelvar::oci;

// --- SQL lines --------------------------------------------------------------------------

void TOCISQLStrings::changed()
{
    // Silent while updating_ is above 0, so a block of edits costs one close and one rescan
    // instead of one per line.
    if (updating_ == 0 && onChange_) onChange_();
}

void TOCISQLStrings::Clear()
{
    lines_.clear();
    changed();
}

void TOCISQLStrings::Add(const QString& line)
{
    lines_.append(line);
    changed();
}

void TOCISQLStrings::SetText(const QString& text)
{
    QString t = text;
    // The pair must be replaced before the single carriage return, or each Windows line end would
    // become two breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines_ = t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
    // A final line break ends the last line and does not start another: "a\r\nb\r\n" gives the two
    // lines a and b, and a lone break gives one empty line.
    if (t.endsWith(QLatin1Char('\n'))) lines_.removeLast();
    changed();
}

void TOCISQLStrings::Assign(const QStringList& lines)
{
    lines_ = lines;
    changed();
}

void TOCISQLStrings::EndUpdate()
{
    // Only the outermost EndUpdate notifies, whether or not the lines changed; a surplus call does
    // nothing.
    if (updating_ > 0 && --updating_ == 0) changed();
}

// --- helpers -------------------------------------------------------------------------------

namespace zelvar::oci {

// Tells a plain column name from the heading of an expression, which cannot be written to: EMP_NO
// passes, COUNT(*) and A+B do not. ApplyRecord leaves fields that fail this out of its SQL.
bool isColumnName(const QString& name)
{
    if (name.isEmpty() || name[0].isDigit()) return false;
    static const QString forbidden = QStringLiteral("()'|+*/,=<>!-\". \t");
    for (QChar c : name)
        if (forbidden.contains(c)) return false;
    return true;
}

// An unquoted name is folded to upper case by the server, so only names already in that form stay
// bare: EMP_NO is unchanged, Emp becomes "Emp", and a quote inside the name is doubled.
QString quoteColumn(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    if (plain.match(name).hasMatch()) return name;
    return QLatin1Char('"') + QString(name).replace(QLatin1String("\""), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// Finds the table of a simple one-table SELECT, returned as written with its schema and quotes, or
// empty when the text is not of that form. "SELECT A, (SELECT 1 FROM X) FROM SCOTT.EMP E WHERE B =
// 1" gives SCOTT.EMP, as the inner FROM lies in brackets; "SELECT * FROM EMP E, DEPT D" gives an
// empty string.
QString tableOfSelect(const QString& sql)
{
    // Tokens at bracket depth 0, literals and comments dropped.
    QStringList tokens;
    const int n = sql.size();
    int depth = 0;
    for (int i = 0; i < n;) {
        QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int e = sql.indexOf(QLatin1Char('\n'), i);
            i = e < 0 ? n : e + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int e = sql.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else if (c == QLatin1Char('\'')) {
            int j = i + 1;
            // Stops at a quote that is not followed by another; a doubled quote is stepped over as
            // a pair, so 'it''s' is one literal.
            while (j < n && !(sql[j] == QLatin1Char('\'') && (j + 1 >= n || sql[j + 1] != QLatin1Char('\''))))
                j += sql[j] == QLatin1Char('\'') ? 2 : 1;
            // The literal leaves only a mark, so that a text such as 'FROM' is not taken for the
            // keyword.
            if (depth == 0) tokens << QStringLiteral("'");
            i = j + 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
        } else if (c == QLatin1Char(')')) {
            --depth;
            ++i;
        } else {
            int j = i;
            if (c == QLatin1Char('"')) {
                int e = sql.indexOf(QLatin1Char('"'), i + 1);
                j = e < 0 ? n : e + 1;
                // Keeps a qualified name together: "Scott"."Emp" becomes one token.
                while (j < n && sql[j] == QLatin1Char('.')) {
                    ++j;
                    if (j < n && sql[j] == QLatin1Char('"')) {
                        int e2 = sql.indexOf(QLatin1Char('"'), j + 1);
                        j = e2 < 0 ? n : e2 + 1;
                    } else {
                        while (j < n && (sql[j].isLetterOrNumber() || QStringLiteral("_$#").contains(sql[j])))
                            ++j;
                    }
                }
            } else if (c.isLetterOrNumber() || QStringLiteral("_$#").contains(c)) {
                while (j < n && (sql[j].isLetterOrNumber() || QStringLiteral("_$#.\"").contains(sql[j]))) {
                    if (sql[j] == QLatin1Char('"')) {
                        int e = sql.indexOf(QLatin1Char('"'), j + 1);
                        j = e < 0 ? n : e + 1;
                    } else {
                        ++j;
                    }
                }
            } else {
                j = i + 1;
            }
            // What stands inside brackets is read, to keep the position right, but leaves no
            // token.
            if (depth == 0) tokens << sql.mid(i, j - i);
            i = j;
        }
    }
    int from = -1;
    for (int i = 0; i < tokens.size(); ++i)
        if (tokens[i].compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0) {
            from = i;
            break;
        }
    // A text that starts with another word, such as WITH, is refused here even if it has a FROM.
    if (from < 0 || from + 1 >= tokens.size() ||
        tokens.first().compare(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return {};
    const QString table = tokens[from + 1];
    if (table == QLatin1String("'") || !(table[0].isLetter() || table[0] == QLatin1Char('"'))) return {};
    static const QStringList ends = {
        QStringLiteral("WHERE"),     QStringLiteral("ORDER"),  QStringLiteral("GROUP"),
        QStringLiteral("FOR"),       QStringLiteral("HAVING"), QStringLiteral("CONNECT"),
        QStringLiteral("START"),     QStringLiteral("UNION"),  QStringLiteral("MINUS"),
        QStringLiteral("INTERSECT"), QStringLiteral("JOIN"),   QStringLiteral("INNER"),
        QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),  QStringLiteral("FULL"),
        QStringLiteral("CROSS"),     QStringLiteral("NATURAL")};
    int next = from + 2;
    // A word after the table that is no clause keyword is its alias and is skipped, so the next
    // test sees what follows it.
    if (next < tokens.size() && !ends.contains(tokens[next].toUpper()) &&
        tokens[next] != QLatin1String(",") && tokens[next] != QLatin1String(";") &&
        tokens[next][0].isLetter())
        ++next; // alias
    // A comma, a join or a set operation means that the rows do not come from this table alone.
    if (next < tokens.size()) {
        const QString t = tokens[next].toUpper();
        if (t == QLatin1String(",") || t == QLatin1String("JOIN") || t == QLatin1String("INNER") ||
            t == QLatin1String("LEFT") || t == QLatin1String("RIGHT") || t == QLatin1String("FULL") ||
            t == QLatin1String("CROSS") || t == QLatin1String("NATURAL") || t == QLatin1String("UNION") ||
            t == QLatin1String("MINUS") || t == QLatin1String("INTERSECT"))
            return {};
    }
    return table;
}

} // namespace zelvar::oci

// --- TOCIDataSet -------------------------------------------------------------------------------

TOCIDataSet::TOCIDataSet(QObject* owner) : TDataSet(owner)
{
    // The callback holds this object's address, so the destructor takes it out before anything
    // else.
    SQL.onChange_ = [this] { sqlChanged(); };
}

TOCIDataSet::~TOCIDataSet()
{
    // Close is tried here, while the overrides of this class can still be reached. An exception
    // must not leave a destructor, and the separate blocks let the statement be released even when
    // closing fails.
    SQL.onChange_ = nullptr;
    try {
        Close();
    } catch (...) {
    }
    try {
        releaseStatement();
    } catch (...) {
    }
}

void TOCIDataSet::Fail(const QString& message) const
{
    TDataSet::Fail(message);
}

void TOCIDataSet::SetDatabaseName(const QString& name)
{
    if (name == databaseName_) return;
    // The old statement is given back to the old session before the name changes.
    Close();
    releaseStatement();
    databaseName_ = name;
    // Makes the next Database() look the new name up although the registry itself has not changed.
    foundGeneration_ = ~uint64_t(0);
}

TOCIDatabase* TOCIDataSet::Database() const
{
    // Looked up by name only when the registry has changed since the last time: a script
    // asks for every statement.
    const uint64_t generation = TOCIDatabase::RegistryGeneration();
    if (generation != foundGeneration_) {
        // A null result is kept as well, until the registry changes again.
        foundDb_ = TOCIDatabase::FindDatabase(databaseName_);
        foundGeneration_ = generation;
    }
    return foundDb_;
}

// Callers use the result without a test for null and so rely on Fail not returning.
TOCIDatabase* TOCIDataSet::requireDatabase() const
{
    TOCIDatabase* db = Database();
    if (!db) Fail(QStringLiteral("データベース '%1' が見つかりません。").arg(databaseName_));
    return db;
}

void TOCIDataSet::SetParamCheck(bool value)
{
    paramCheck_ = value;
    // Scans the text before macros are expanded, so a parameter that only a macro's value brings
    // in gets no entry here. Switching the check off leaves the existing parameters as they are.
    if (value) params_.Rebuild(scanParamNames(SQL.Text()));
}

void TOCIDataSet::SetMacroCheck(bool value)
{
    macroCheck_ = value;
    if (value) macros_.Rebuild(scanMacroNames(SQL.Text(), macroChar_));
}

void TOCIDataSet::SetMacroChar(QChar value)
{
    macroChar_ = value;
    if (macroCheck_) macros_.Rebuild(scanMacroNames(SQL.Text(), macroChar_));
}

void TOCIDataSet::sqlChanged()
{
    // Records and statement belong to the old text, so both go before the new names are scanned.
    Close();
    Unprepare();
    // The text is joined only for the scans that are on (a script runs with neither).
    if (!macroCheck_ && !paramCheck_) return;
    const QString text = SQL.Text();
    if (macroCheck_) macros_.Rebuild(scanMacroNames(text, macroChar_));
    if (paramCheck_) params_.Rebuild(scanParamNames(text));
}

QString TOCIDataSet::ExpandedSQL() const
{
    const QString text = SQL.Text();
    return macroCheck_ ? expandMacros(text, macroChar_, macros_) : text;
}

bool TOCIDataSet::Prepared() const
{
    return stmt_ && stmt_->prepared();
}

// The one place where the data set's own statement is made and prepared. The caller holds the lock
// of db; on return stmt_ is prepared on db and statementType_ is set.
void TOCIDataSet::ensurePrepared(TOCIDatabase* db)
{
    if (Prepared() && db_ == db) return;
    // The statement of the same session, ended (its text changed) or never prepared, keeps
    // its handle for this text.
    if (db_ != db) releaseStatement();
    if (!db->Connected()) Fail(QStringLiteral("データベース '%1' に接続されていません。").arg(databaseName_));
    // The lines joined once for the check and the statement.
    const QString text = SQL.Text();
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        Fail(QStringLiteral("SQL文がありません。"));
    if (!stmt_) {
        stmt_ = std::make_unique<Statement>(db);
        db_ = db;
        // Attached once per new statement, so that the database can tell this data set when the
        // session ends; releaseStatement is the counterpart.
        db->AttachDataSet(this);
    }
    // Macros are replaced with the values they hold at this moment. If the server refuses the
    // text, stmt_ and db_ stay set and the next attempt uses the same statement object.
    stmt_->prepare(macroCheck_ ? expandMacros(text, macroChar_, macros_) : text);
    statementType_ = stmt_->type();
}

void TOCIDataSet::Prepare()
{
    TOCIDatabase* db = requireDatabase();
    auto lock = db->Lock();
    ensurePrepared(db);
}

void TOCIDataSet::Unprepare()
{
    if (Active()) Close();
    statementType_ = 0;
    if (db_ && stmt_) {
        auto lock = db_->Lock();
        // Ended where it would be freed at once: its handle stays for the next text, and the
        // data set with the session.
        if (db_->FreesStatementHere(*stmt_) && stmt_->finish()) return;
    }
    releaseStatement();
}

void TOCIDataSet::releaseStatement()
{
    if (Active()) Close();
    if (db_) {
        auto lock = db_->Lock();
        // Ownership of the statement passes to the database, under its lock, and only then is the
        // data set detached.
        db_->ReleaseStatement(std::move(stmt_));
        db_->DetachDataSet(this);
        db_ = nullptr;
    }
    // Covers a statement left without a session; after the block above there is nothing more to
    // free.
    stmt_.reset();
    statementType_ = 0;
}

void TOCIDataSet::ExecSQL()
{
    TOCIDatabase* db = requireDatabase();
    auto lock = db->Lock();
    // Open records still read from this statement's cursor, so they are closed before it runs
    // again.
    Close();
    ensurePrepared(db);
    stmt_->bind(params_);
    stmt_->execute();
    // Output values can be read only after the execution, and go back into the same parameters
    // that were bound.
    stmt_->readOutputs(params_);
    rowsProcessed_ = stmt_->rowCount();
    // A query run this way delivers no rows to the data set, so its cursor is not kept open.
    if (statementType_ == OCI_STMT_SELECT) stmt_->closeCursor();
}

void TOCIDataSet::InternalOpen()
{
    TOCIDatabase* db = requireDatabase();
    auto lock = db->Lock();
    ensurePrepared(db);
    // Tested before execute, so opening a data set on an UPDATE fails without changing any data.
    if (statementType_ != OCI_STMT_SELECT) Fail(QStringLiteral("SQL文が結果セットを返しません。"));
    stmt_->bind(params_);
    stmt_->execute();
    const std::vector<ColumnDescription> columns = stmt_->describe();
    std::vector<bool> trim;
    const bool trimChar = db->DefaultDataFormat.StrsTrim;
    for (const ColumnDescription& c : columns) {
        // Only fixed-length CHAR columns are trimmed, and only when the database's format asks for
        // it; the blanks at the end of other text columns are data.
        trim.push_back(trimChar && c.oracleType == otChar);
        AddField(c, trimChar);
    }
    // The output buffers are laid out from the column descriptions, so this must follow describe
    // and come before the first fetch.
    stmt_->define(columns, FetchParams.RowsetSize, trim);
    rowCells_.assign(columns.size(), CellRef{});
    rowsProcessed_ = 0;
}

void TOCIDataSet::InternalClose()
{
    if (stmt_ && db_) {
        auto lock = db_->Lock();
        stmt_->closeCursor();
    }
}

int TOCIDataSet::FetchRecords()
{
    // After the session has ended there is no statement, and the data set simply gets no more
    // rows.
    if (!stmt_ || !db_) return 0;
    auto lock = db_->Lock();
    const int n = stmt_->fetch();
    const int columns = FieldCount();
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < columns; ++c)
            rowCells_[c] = stmt_->cell(r, c);
        // The same row of cell references is filled again for the next record, so AppendRecord has
        // to take over what it needs during the call.
        AppendRecord(rowCells_.data());
    }
    AddRowsFetched(n);
    rowsProcessed_ += n;
    return n;
}

void TOCIDataSet::DatabaseDisconnecting(TOCIDatabase* db)
{
    // Events of a session that this statement does not belong to are ignored.
    if (db != db_) return;
    try {
        Close();
    } catch (...) {
    }
    // A failed close must not stop the disconnect, so the statement is dropped either way. With
    // db_ null, the next ensurePrepared makes a new statement and attaches again.
    stmt_.reset();
    db_ = nullptr;
    statementType_ = 0;
}

void TOCIDataSet::DatabaseGone(TOCIDatabase* db)
{
    if (db != db_) return;
    // Unlike DatabaseDisconnecting this does not close the records; it only drops the statement
    // and the pointer to the database, without using its lock.
    stmt_.reset();
    db_ = nullptr;
    statementType_ = 0;
}

// --- writing changes -----------------------------------------------------------------------------

namespace {

// Copies one cell into a parameter whose type suits the field's storage; a null pointer counts as
// a null value.
void setParamFromCell(TOCIParam* p, const TField* f, const Cell* cell)
{
    const TFieldType type = f->DataType();
    if (!cell || cell->null) {
        p->Clear();
        // A null still gets a type, so that it is bound as a date, bytes or text like the column's
        // other values.
        p->DataType = storageOf(type) == Storage::Date    ? ftDateTime
                      : storageOf(type) == Storage::Bytes ? (type == ftVarBytes ? ftVarBytes : ftBlob)
                                                          : ftString;
        return;
    }
    switch (f->StorageKind()) {
    case Storage::Date:
        p->SetAsDateTime(dateToDateTime(cell->data.constData()));
        break;
    case Storage::Bytes:
        p->SetAsBlob(cell->data);
        // Set after the value, so that short binary fields are bound as ftVarBytes and not as a
        // BLOB.
        if (type == ftVarBytes || type == ftBytes) p->DataType = ftVarBytes;
        break;
    case Storage::Text:
        if (type == ftMemo || type == ftOraClob || type == ftFmtMemo)
            p->SetAsMemo(QString::fromUtf8(cell->data));
        else
            p->SetAsString(QString::fromUtf8(cell->data));
        break;
    }
}

bool sameCell(const Cell& a, const Cell& b)
{
    // Two nulls are equal whatever bytes they hold, while a null and an empty value differ.
    return a.null == b.null && (a.null || a.data == b.data);
}

} // namespace

// An explicit UpdatingTable wins; otherwise the SQL is parsed as typed, with its macros not
// expanded.
QString TOCIDataSet::updatingTable() const
{
    if (!UpdatingTable.isEmpty()) return UpdatingTable;
    return tableOfSelect(SQL.Text());
}

void TOCIDataSet::execWrite(const QString& sql, const std::vector<std::pair<QString, const Cell*>>& binds,
                            const std::vector<TField*>& fieldsOfBinds, bool checkOneRow)
{
    TOCIDatabase* db = requireDatabase();
    auto lock = db->Lock();
    TOCIParams params;
    // binds and fieldsOfBinds run in parallel, entry by entry. The cells are only pointed to, so
    // the caller's row values must outlive this call.
    for (size_t i = 0; i < binds.size(); ++i)
        setParamFromCell(params.CreateParam(ftUnknown, binds[i].first, ptInput), fieldsOfBinds[i],
                         binds[i].second);
    // A statement of its own leaves the cursor of the open query in stmt_ undisturbed.
    Statement st(db);
    st.prepare(sql);
    st.bind(params);
    st.execute();
    // Only a count of 0 is an error: the WHERE no longer found the record.
    if (checkOneRow && st.rowCount() == 0)
        Fail(QStringLiteral("レコードが他のユーザーによって変更または削除されています。"));
}

// Builds the statement for one changed record. Bind names carry the field index, Z_N for new and
// Z_O for old values, so both values of one column can stand in one statement: Z_N3 and Z_O3
// belong to field 3.
void TOCIDataSet::ApplyRecord(TUpdateKind kind, RowValues& values, const RowValues& old)
{
    if (UpdateObject) {
        UpdateObject->Apply(this, kind, values, old);
        return;
    }
    const QString table = updatingTable();
    if (table.isEmpty()) Fail(QStringLiteral("更新するテーブルを特定できません。"));
    TField* rowid = nullptr;
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i)->FieldName() == QLatin1String("ROWID")) rowid = Fields(i);
    std::vector<std::pair<QString, const Cell*>> binds;
    std::vector<TField*> bindFields;
    auto writable = [&](TField* f) {
        // Computed fields and expression columns have no column to write to, and ROWID itself
        // cannot be assigned.
        return f != rowid && f->FieldKind() == fkData && isColumnName(f->FieldName());
    };
    auto where = [&]() {
        // The row's address alone is enough when it is known. No rows found then means that the
        // row is gone, while in the comparison below it can also mean that one of its values has
        // changed.
        if (rowid && !old[rowid->Index()].null) {
            binds.push_back({QStringLiteral("Z_ROWID"), &old[rowid->Index()]});
            bindFields.push_back(rowid);
            return QStringLiteral("ROWID = :Z_ROWID");
        }
        QStringList conds;
        for (int i = 0; i < FieldCount(); ++i) {
            TField* f = Fields(i);
            // LOB columns cannot be compared with = in SQL, so they take no part in finding the
            // row.
            if (!writable(f) || f->IsBlob()) continue;
            const QString col = quoteColumn(f->FieldName());
            if (old[i].null) {
                // A comparison with null is never true in SQL, so a null needs its own condition
                // and no bind.
                conds << col + QStringLiteral(" IS NULL");
            } else {
                const QString name = QStringLiteral("Z_O%1").arg(i);
                conds << QStringLiteral("%1 = :%2").arg(col, name);
                binds.push_back({name, &old[i]});
                bindFields.push_back(f);
            }
        }
        // Without this a record with no comparable column would give a statement with an empty
        // WHERE.
        if (conds.isEmpty()) Fail(QStringLiteral("更新するレコードを特定できません。"));
        return conds.join(QStringLiteral(" AND "));
    };
    switch (kind) {
    case ukModify: {
        QStringList sets;
        for (int i = 0; i < FieldCount(); ++i) {
            TField* f = Fields(i);
            if (!writable(f) || sameCell(values[i], old[i])) continue;
            const QString name = QStringLiteral("Z_N%1").arg(i);
            sets << QStringLiteral("%1 = :%2").arg(quoteColumn(f->FieldName()), name);
            binds.push_back({name, &values[i]});
            bindFields.push_back(f);
        }
        // Nothing differs from the old values, so no statement is sent.
        if (sets.isEmpty()) return;
        // where() appends its own binds after those of SET, so it must run before execWrite. All
        // pieces go in through one arg call, so a percent sign in a name is not taken for a place
        // marker. Changing NAME, field 1, gives UPDATE EMP SET NAME = :Z_N1 WHERE ROWID =
        // :Z_ROWID.
        const QString sql =
            QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where());
        execWrite(sql, binds, bindFields, true);
        break;
    }
    case ukInsert: {
        QStringList cols, vals;
        for (int i = 0; i < FieldCount(); ++i) {
            TField* f = Fields(i);
            // Null values are left out, so the server applies the column's default to them.
            if (!writable(f) || values[i].null) continue;
            const QString name = QStringLiteral("Z_N%1").arg(i);
            cols << quoteColumn(f->FieldName());
            vals << QLatin1Char(':') + name;
            binds.push_back({name, &values[i]});
            bindFields.push_back(f);
        }
        if (cols.isEmpty()) Fail(QStringLiteral("値のないレコードは追加できません。"));
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
        execWrite(sql, binds, bindFields, false);
        if (rowid) {
            // The new record's ROWID, so that it can be changed again at once.
            TOCIDatabase* db = requireDatabase();
            auto lock = db->Lock();
            try {
                TOCIParams params;
                QStringList conds;
                for (size_t i = 0; i < binds.size(); ++i) {
                    setParamFromCell(params.CreateParam(ftUnknown, binds[i].first, ptInput), bindFields[i],
                                     binds[i].second);
                    // Every inserted value is bound again, but only those that can be compared
                    // become conditions.
                    if (!bindFields[i]->IsBlob())
                        conds << QStringLiteral("%1 = :%2")
                                     .arg(quoteColumn(bindFields[i]->FieldName()), binds[i].first);
                }
                Statement st(db);
                // The row is found by the values just written; MAX brings several equal rows down
                // to one result.
                st.prepare(QStringLiteral("SELECT MAX(ROWID) FROM %1 WHERE %2")
                               .arg(table, conds.isEmpty() ? QStringLiteral("1 = 1") : conds.join(" AND ")));
                st.bind(params);
                st.execute();
                std::vector<ColumnDescription> cols1 = st.describe();
                st.define(cols1, 1, {false});
                if (st.fetch() == 1) {
                    CellRef c = st.cell(0, 0);
                    values[rowid->Index()] = Cell{c.null, c.bytes()};
                }
            } catch (const EDatabaseError&) {
                // The record was written; only its address stays unknown.
            }
        }
        break;
    }
    case ukDelete: {
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where());
        execWrite(sql, binds, bindFields, true);
        break;
    }
    }
}

void TOCIDataSet::BeginApply()
{
    // Marks the point to which EndApply returns on failure, so it has to run before the first
    // record of the batch is written.
    requireDatabase()->ExecSQL(QStringLiteral("SAVEPOINT ZELVAR_APPLY"));
}

void TOCIDataSet::EndApply(bool ok)
{
    TOCIDatabase* db = requireDatabase();
    if (!ok) {
        try {
            // Undoes only what was written since BeginApply; earlier work in the same transaction
            // stays pending. An error of the rollback itself is swallowed, and nothing is
            // committed on this path.
            db->ExecSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ZELVAR_APPLY"));
        } catch (const EDatabaseError&) {
        }
        return;
    }
    if (db->TransactionManager().AutoCommit) db->Commit();
}

void TOCIDataSet::AfterRecordPosted()
{
    // With AutoCommit off the change stays in the open transaction until someone commits it.
    TOCIDatabase* db = requireDatabase();
    if (db->TransactionManager().AutoCommit) db->Commit();
}

// --- TOCIUpdateSQL ------------------------------------------------------------------------------

void TOCIUpdateSQL::GenerateFor(TOCIDataSet* ds, const QString& table)
{
    // Writes the three statements once for all records, so UPDATE sets every column that takes
    // part, not only the changed ones as ApplyRecord does.
    QStringList sets, cols, vals, conds;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField* f = ds->Fields(i);
        // Parameters are named after the fields, so only plain column names take part.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
        if (f->FieldName() == QLatin1String("ROWID") || f->FieldKind() != fkData ||
            !plain.match(f->FieldName()).hasMatch())
            continue;
        const QString col = quoteColumn(f->FieldName());
        const QString name = f->FieldName();
        sets << QStringLiteral("%1 = :%2").arg(col, name);
        cols << col;
        vals << QLatin1Char(':') + name;
        if (!f->IsBlob())
            conds << QStringLiteral("(%1 = :OLD_%2 OR (%1 IS NULL AND :OLD_%2 IS NULL))").arg(col, name);
    }
    const QString where = conds.join(QStringLiteral(" AND "));
    ModifySQL.SetText(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), where));
    InsertSQL.SetText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", "))));
    DeleteSQL.SetText(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where));
}

void TOCIUpdateSQL::Apply(TOCIDataSet* ds, TUpdateKind kind, RowValues& values, const RowValues& old)
{
    const TOCISQLStrings& statement = kind == ukModify ? ModifySQL : kind == ukInsert ? InsertSQL : DeleteSQL;
    const QString sql = statement.Text();
    // An empty statement means that this kind of change is accepted without writing anything.
    if (sql.trimmed().isEmpty()) return;
    std::vector<std::pair<QString, const Cell*>> binds;
    std::vector<TField*> fields;
    for (const QString& name : scanParamNames(sql)) {
        // The prefix chooses the side: :NAME takes the new value of field NAME, :OLD_NAME, in any
        // letter case, the value before the change.
        const bool isOld = name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
        TField* f = ds->FindField(isOld ? name.mid(4) : name);
        if (!f) ds->Fail(QStringLiteral("パラメータ '%1' に対応するフィールドがありません。").arg(name));
        // A deleted record has no new values, so plain names are filled from the old ones too.
        const RowValues& source = isOld || kind == ukDelete ? old : values;
        binds.push_back({name, &source[f->Index()]});
        fields.push_back(f);
    }
    // Updates and deletes must hit at least one row; an insert is not tested.
    ds->execWrite(sql, binds, fields, kind != ukInsert);
}
