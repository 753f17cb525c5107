/*
 * Writes a database export as a sequence of dump records: definitions as SQL statements, and table
 * rows as values behind the INSERT that loads them. run picks the schemas and tables, and
 * exportSchema then emits each schema so that an object follows what it builds on, with tables
 * before foreign keys and triggers at the end. The steps share the job, the output writer and the
 * flag for the readable dictionary, which run sets before it calls them. Dictionary queries are
 * written against the ALL_ views and go through catalogRows, which moves them to the DBA_ views
 * when the session can read those.
 */
#include "tools/ExportRunner.h"

#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"
#include "oci/OCIStatement.h"
#include "tools/DumpFormat.h"
#include "tools/ToolLog.h"
#include "tools/ToolQueries.h"

#include <QRegularExpression>
#include <QSet>

namespace zelvar::tools {

namespace {

using zelvar::oci::ColumnDescription;

// Rebuilds the type as it stands in CREATE TABLE from one row of exportTable's column query, so
// the indexes here depend on the order of that select list. An empty string is taken as an absent
// precision, scale or length. A type without a branch of its own, such as DATE or CLOB, is
// returned as the dictionary names it.
QString columnType(const QStringList& c)
{
    // COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, DATA_DEFAULT,
    // CHAR_LENGTH, CHAR_USED
    const QString type = c[1];
    if (type == QLatin1String("VARCHAR2") || type == QLatin1String("VARCHAR") ||
        type == QLatin1String("CHAR")) {
        // C marks a length declared in characters, while DATA_LENGTH counts bytes. In a character
        // set of up to four bytes a VARCHAR2(10 CHAR) column has CHAR_LENGTH 10 and DATA_LENGTH
        // 40; writing the 40 would change the column's limit.
        if (c[8] == QLatin1String("C")) return QStringLiteral("%1(%2 CHAR)").arg(type, c[7]);
        return QStringLiteral("%1(%2)").arg(type, c[2]);
    }
    // National types are declared in characters, so the character length comes first and the byte
    // length serves only when it is absent.
    if (type == QLatin1String("NVARCHAR2") || type == QLatin1String("NCHAR"))
        return QStringLiteral("%1(%2)").arg(type, c[7].isEmpty() ? c[2] : c[7]);
    if (type == QLatin1String("NUMBER")) {
        // Without precision and scale the type is a plain NUMBER, and without precision but with
        // scale 0 it is INTEGER. Precision 10 with scale 2 gives NUMBER(10,2); with scale 0 it
        // gives NUMBER(10), zero being the default scale.
        if (c[3].isEmpty()) {
            if (c[4].isEmpty()) return type;
            // NUMBER(*,s), a negative scale too
            return c[4] == QLatin1String("0") ? QStringLiteral("INTEGER")
                                              : QStringLiteral("NUMBER(*,%1)").arg(c[4]);
        }
        if (c[4].isEmpty() || c[4] == QLatin1String("0")) return QStringLiteral("NUMBER(%1)").arg(c[3]);
        return QStringLiteral("NUMBER(%1,%2)").arg(c[3], c[4]);
    }
    if (type == QLatin1String("FLOAT") && !c[3].isEmpty()) return QStringLiteral("FLOAT(%1)").arg(c[3]);
    if (type == QLatin1String("RAW")) return QStringLiteral("RAW(%1)").arg(c[2]);
    return type;
}

// The kind a column's values travel as: D a 7-byte DATE, B raw bytes, T text.
char valueKind(const ColumnDescription& c)
{
    // A type not listed here travels as text, so another binary type needs a case of its own or
    // its bytes would be marked T.
    switch (c.oracleType) {
    case zelvar::oci::otDate:
        return 'D';
    case zelvar::oci::otRaw:
    case zelvar::oci::otLongRaw:
    case zelvar::oci::otBlob:
        return 'B';
    default:
        return 'T';
    }
}

// Only a percent sign turns the comparison into LIKE. An underscore alone does not, as it is
// common in names: ORDER_ITEMS must match just itself and not ORDERXITEMS too.
QString likeOrEqual(const QString& column, const QString& pattern)
{
    return pattern.contains(u'%') ? QStringLiteral("%1 LIKE %2").arg(column, sqlLiteral(pattern))
                                  : QStringLiteral("%1 = %2").arg(column, sqlLiteral(pattern));
}

// Gives the bare list without parentheses, which the callers add; an empty list gives an empty
// string.
QString quotedList(const QStringList& names)
{
    QStringList q;
    for (const QString& n : names)
        q << quotedName(n);
    return q.join(QStringLiteral(", "));
}

} // namespace

// Accounts that belong to the database itself, which a full export leaves out of its schemas. The
// names are compared exactly, so they have to stand here in the dictionary's upper case.
const QStringList& databaseOwnUsers()
{
    static const QStringList users = {QStringLiteral("SYS"),    QStringLiteral("SYSTEM"),
                                      QStringLiteral("PUBLIC"), QStringLiteral("OUTLN"),
                                      QStringLiteral("DBSNMP"), QStringLiteral("XDB")};
    return users;
}

ExportRunner::ExportRunner(TOCIDatabase& db, ToolLog& log) : db_(db), log_(log) {}

// User numbers grow as accounts are created, so older accounts come first; the name settles the
// order where numbers are equal.
QStringList ExportRunner::fullExportUsers()
{
    QStringList users;
    for (const QStringList& r :
         catalogRows(QStringLiteral("SELECT USERNAME FROM ALL_USERS ORDER BY USER_ID, USERNAME")))
        if (!databaseOwnUsers().contains(r[0])) users << r[0];
    return users;
}

// Lets each caller write its SQL once, for the ALL_ views. With catalog_ set, "FROM ALL_TABLES
// WHERE OWNER = 'ALL_STAFF'" becomes "FROM DBA_TABLES WHERE OWNER = 'ALL_STAFF'". A query added
// later must use views whose DBA_ twin has the same column names, or be excepted in the pattern as
// ALL_TAB_PRIVS is.
QList<QStringList> ExportRunner::catalogRows(const QString& sql)
{
    if (!catalog_) return queryRows(db_, sql);
    // The view names outside the quoted literals, which hold the user's own names (a table
    // ALL_ORDERS stays itself). ALL_TAB_PRIVS names its owner column apart from DBA_TAB_PRIVS.
    static const QRegularExpression all(QStringLiteral("\\bALL_(?!TAB_PRIVS\\b)"));
    QString text;
    text.reserve(sql.size());
    qsizetype from = 0;
    bool quoted = false;
    // Cuts the text at each quote, running one step past the end so that the piece after the last
    // quote is handled too. A doubled quote inside a literal flips the state twice with an empty
    // piece between, so in 'O''ALL_X' the name after it still counts as quoted and stays
    // unchanged.
    for (qsizetype i = 0; i <= sql.size(); ++i) {
        if (i < sql.size() && sql[i] != u'\'') continue;
        QString part = sql.mid(from, i - from);
        text += quoted ? part : part.replace(all, QStringLiteral("DBA_"));
        if (i < sql.size()) text += u'\'';
        quoted = !quoted;
        from = i + 1;
    }
    return queryRows(db_, text);
}

// The first column of the first row. No row and an empty value both come back as an empty string,
// so a caller cannot tell them apart.
QString ExportRunner::catalogValue(const QString& sql)
{
    const auto found = catalogRows(sql);
    return found.isEmpty() || found.first().isEmpty() ? QString() : found.first().first();
}

// Picks the progress text for the kind of tool. An empty text means that this tool prints no such
// line, which is how the classic headings stay out of a data-pump log.
void ExportRunner::section(const QString& classic, const QString& dataPump)
{
    const QString text = job_.dataPump ? dataPump : classic;
    if (!text.isEmpty()) log_.line(text);
}

// Writes one record as its head line and the statement. The name is that of the object the record
// is filed under, which for indexes, constraints, comments, grants and triggers is the table or
// object they belong to and not their own name. A statement that spans several lines, as a trigger
// does, is handed over whole.
void ExportRunner::tagged(const QString& kind, const QString& name, const QString& statement)
{
    out_->writeLine(kind + u' ' + quotedName(name));
    out_->writeLine(statement);
}

// Sets the state that the other steps read, chooses what to export and then writes it schema by
// schema. The writer is kept by pointer, so it must stay alive while the steps run. A table or
// schema that is not found is logged as a warning and passed over, and the rest is still exported.
// Only the error of the first probe is caught here; a later one leaves this method.
void ExportRunner::run(const ExportJob& job, DumpWriter& out)
{
    job_ = job;
    out_ = &out;
    // ROWNUM = 0 never yields a row, so the query only tests whether DBA_USERS can be read. It
    // runs before the first use of catalogRows, which chooses its views by the result.
    try {
        queryRows(db_, QStringLiteral("SELECT 1 FROM DBA_USERS WHERE ROWNUM = 0"));
        catalog_ = true;
    } catch (const EOCINativeError&) {
        catalog_ = false;
    }
    const QString self = sessionUser(db_);
    // The schemas and, in table mode, the tables of each, in the order given.
    QList<QPair<QString, QStringList>> schemas;
    if (job.mode == ExportJob::Tables) {
        for (const QString& entry : job.tables) {
            // The entry is split at its first dot: SCOTT.EMP% gives the owner SCOTT and the
            // pattern EMP%, while EMP alone belongs to the session's user. Case is not changed, so
            // the names have to arrive as the dictionary spells them.
            const qsizetype dot = entry.indexOf(u'.');
            const QString owner = dot < 0 ? self : entry.left(dot);
            const QString pattern = dot < 0 ? entry : entry.mid(dot + 1);
            const auto rows =
                catalogRows(QStringLiteral("SELECT TABLE_NAME FROM ALL_TABLES WHERE OWNER = %1 "
                                           "AND %2 ORDER BY TABLE_NAME")
                                .arg(sqlLiteral(owner), likeOrEqual(QStringLiteral("TABLE_NAME"), pattern)));
            // Tested before the filter is applied, so a table that exists but is filtered out
            // gives no warning.
            if (rows.isEmpty()) {
                log_.warning(
                    job.dataPump
                        ? QStringLiteral("ORA-39166: Object %1.%2 was not found.").arg(owner, pattern)
                        : QStringLiteral("EXP-00011: %1.%2 does not exist").arg(owner, pattern));
                continue;
            }
            // Entries of one owner are gathered at the place of his first mention. SCOTT.EMP,
            // HR.JOBS, SCOTT.DEPT becomes SCOTT with EMP and DEPT, then HR with JOBS. Each owner
            // thus gets one CONNECT record, and his foreign keys follow all of his chosen tables.
            qsizetype at = -1;
            for (qsizetype i = 0; i < schemas.size(); ++i)
                if (schemas[i].first == owner) at = i;
            if (at < 0) {
                schemas.append({owner, {}});
                at = schemas.size() - 1;
            }
            // Patterns may overlap: EMP together with E% finds EMP twice, and without the contains
            // test its definition and rows would be written twice.
            for (const QStringList& r : rows)
                if (!schemas[at].second.contains(r[0]) && job.filter.wanted(QStringLiteral("TABLE"), r[0]))
                    schemas[at].second << r[0];
        }
    } else {
        const QStringList owners = job.mode == ExportJob::Full ? fullExportUsers() : job.owners;
        if (job.mode == ExportJob::Full && job.metadata) exportDatabaseDefinitions(owners);
        for (const QString& owner : owners) {
            if (catalogValue(QStringLiteral("SELECT COUNT(*) FROM ALL_USERS WHERE USERNAME = %1")
                                 .arg(sqlLiteral(owner))) == QLatin1String("0")) {
                log_.warning(job.dataPump
                                 ? QStringLiteral("ORA-39165: Schema %1 was not found.").arg(owner)
                                 : QStringLiteral("EXP-00010: %1 is not a valid username").arg(owner));
                continue;
            }
            // Names that begin with BIN$ are dropped tables still held in the recycle bin; they
            // must not come back as ordinary tables.
            QStringList tables;
            for (const QStringList& r :
                 catalogRows(QStringLiteral("SELECT TABLE_NAME FROM ALL_TABLES WHERE "
                                            "OWNER = %1 AND TABLE_NAME NOT LIKE 'BIN$%' "
                                            "ORDER BY TABLE_NAME")
                                 .arg(sqlLiteral(owner))))
                if (job.filter.wanted(QStringLiteral("TABLE"), r[0])) tables << r[0];
            schemas.append({owner, tables});
        }
    }
    // Table mode passes false for the whole schema, which keeps the owner's sequences, synonyms,
    // views and stored code out of the export.
    for (const auto& [owner, tables] : schemas) {
        if (job.dataPump && job.mode == ExportJob::Users && job.metadata && catalog_) exportSchemaUser(owner);
        exportSchema(owner, tables, job.mode != ExportJob::Tables);
    }
    if (job.mode == ExportJob::Full && job.metadata) exportPublicDefinitions();
}

// The order is meant for a reader that runs the records from first to last. Sequences come before
// the tables, foreign keys after all tables of the schema with their keys, and views and code
// after the tables they read. Triggers come last, so that they do not exist yet, and cannot fire,
// while the rows are inserted.
void ExportRunner::exportSchema(const QString& owner, const QStringList& tables, bool wholeSchema)
{
    // The statements that follow name the schema's own objects without an owner, so they depend on
    // this record to say whose they are.
    out_->writeLine(QStringLiteral("CONNECT ") + owner);
    if (wholeSchema) {
        section(QStringLiteral(". exporting object type definitions for user %1").arg(owner), QString());
        if (job_.metadata) exportSequences(owner);
        section(QStringLiteral(". about to export %1's tables via Conventional Path ...").arg(owner),
                QString());
    } else {
        section(QStringLiteral("Current user changed to %1").arg(owner), QString());
    }
    for (const QString& table : tables)
        exportTable(owner, table);
    // A second pass over the tables, because a foreign key may point to a table that comes later
    // in the list, and two tables may even point at each other. Written along with its own table,
    // such a key would find no target.
    if (job_.metadata && job_.constraints) {
        section(QStringLiteral(". exporting referential integrity constraints"), QString());
        for (const QString& table : tables)
            exportConstraints(owner, table, true);
    }
    if (wholeSchema && job_.metadata) {
        // The three headings are printed together because exportStoredObjects mixes these kinds in
        // the order of their creation and has no separate phase for each.
        section(QStringLiteral(". exporting synonyms\n. exporting views\n. exporting stored procedures"),
                QString());
        exportStoredObjects(owner);
    }
    if (job_.metadata && job_.triggers) {
        section(QStringLiteral(". exporting triggers"), QString());
        for (const QString& table : tables)
            exportTriggers(owner, table);
    }
}

// START WITH takes LAST_NUMBER, which for a cached sequence lies beyond the numbers in the cache.
// A sequence from 1 with CACHE 20 that has handed out 5 shows 21, so the new one goes on at 21: it
// skips some numbers but repeats none.
void ExportRunner::exportSequences(const QString& owner)
{
    // The server turns the numbers into text, because a MAXVALUE can have more digits than a
    // 64-bit integer or a double holds exactly.
    const auto rows = catalogRows(
        QStringLiteral("SELECT SEQUENCE_NAME, TO_CHAR(MIN_VALUE), TO_CHAR(MAX_VALUE), TO_CHAR(INCREMENT_BY), "
                       "CYCLE_FLAG, ORDER_FLAG, TO_CHAR(CACHE_SIZE), TO_CHAR(LAST_NUMBER) FROM ALL_SEQUENCES "
                       "WHERE SEQUENCE_OWNER = %1 ORDER BY SEQUENCE_NAME")
            .arg(sqlLiteral(owner)));
    for (const QStringList& s : rows) {
        if (!job_.filter.wanted(QStringLiteral("SEQUENCE"), s[0])) continue;
        QString sql =
            QStringLiteral("CREATE SEQUENCE %1 MINVALUE %2 MAXVALUE %3 INCREMENT BY %4 START WITH %5")
                .arg(quotedName(s[0]), s[1], s[2], s[3], s[7]);
        // The dictionary shows NOCACHE as a cache size of 0, and CACHE 0 is not valid SQL.
        sql += s[6] == QLatin1String("0") ? QStringLiteral(" NOCACHE") : QStringLiteral(" CACHE ") + s[6];
        sql += s[4] == QLatin1String("Y") ? QStringLiteral(" CYCLE") : QStringLiteral(" NOCYCLE");
        sql += s[5] == QLatin1String("Y") ? QStringLiteral(" ORDER") : QStringLiteral(" NOORDER");
        tagged(QStringLiteral("SEQUENCE"), s[0], sql);
        if (job_.grants) exportGrants(owner, s[0]);
    }
}

// Writes the TABLE record, the CREATE TABLE, the rows and then what hangs on the table. Indexes
// and keys follow the rows so that a load need not maintain them row by row. Foreign keys and
// triggers are not written here, since exportSchema leaves them until all its tables are done.
// Without metadata only the TABLE record and the rows remain.
void ExportRunner::exportTable(const QString& owner, const QString& table)
{
    ++tables_;
    out_->writeLine(QStringLiteral("TABLE ") + quotedName(table));
    if (job_.metadata) {
        // columnType and the loop below read these columns by position, so a change to the select
        // list has to be made in all three places.
        const auto columns = catalogRows(
            QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, TO_CHAR(DATA_LENGTH), TO_CHAR(DATA_PRECISION), "
                           "TO_CHAR(DATA_SCALE), NULLABLE, DATA_DEFAULT, TO_CHAR(CHAR_LENGTH), CHAR_USED "
                           "FROM ALL_TAB_COLUMNS WHERE OWNER = %1 AND TABLE_NAME = %2 ORDER BY COLUMN_ID")
                .arg(sqlLiteral(owner), sqlLiteral(table)));
        // A column that is not nullable through its primary key alone gets no NOT NULL of its
        // own: the import would add a check that the table never had.
        const QHash<QString, QString> notNull = notNullConstraints(owner, table);
        QStringList keyColumns;
        for (const QStringList& r : catalogRows(
                 QStringLiteral("SELECT CC.COLUMN_NAME FROM ALL_CONSTRAINTS C, ALL_CONS_COLUMNS CC "
                                "WHERE C.OWNER = %1 AND C.TABLE_NAME = %2 AND C.CONSTRAINT_TYPE = 'P' "
                                "AND CC.OWNER = C.OWNER AND CC.CONSTRAINT_NAME = C.CONSTRAINT_NAME")
                     .arg(sqlLiteral(owner), sqlLiteral(table))))
            keyColumns << r[0];
        // Matches a constraint name made up by the server, such as SYS_C0011234. A name like that
        // is not carried over, and the NOT NULL is written without one.
        static const QRegularExpression generated(QStringLiteral("^SYS_C\\d+$"));
        QStringList defs;
        for (const QStringList& c : columns) {
            QString def = quotedName(c[0]) + u' ' + columnType(c);
            // The default's text as kept, blanks included: what follows it adds none.
            const bool defaultBlank = !c[6].isEmpty() && c[6].back().isSpace();
            // A kept default of "0 " with its trailing blank gives "DEFAULT 0 NOT NULL": the blank
            // is already there, and defaultBlank prevents a second one.
            if (!c[6].trimmed().isEmpty()) def += QStringLiteral(" DEFAULT ") + c[6];
            // A column with a NOT NULL constraint of its own gets the clause even when it is in
            // the primary key. A key column without one gets nothing, as the key will make it
            // mandatory. Any other column marked N gets the clause, unnamed if no constraint was
            // found for it.
            if (c[5] == QLatin1String("N") && (notNull.contains(c[0]) || !keyColumns.contains(c[0]))) {
                if (!defaultBlank) def += u' ';
                const QString name = notNull.value(c[0]);
                if (!name.isEmpty() && !generated.match(name).hasMatch())
                    def += QStringLiteral("CONSTRAINT %1 ").arg(quotedName(name));
                def += QStringLiteral("NOT NULL");
            }
            defs << def;
        }
        const auto temp =
            catalogRows(QStringLiteral("SELECT TEMPORARY, DURATION FROM ALL_TABLES WHERE OWNER = "
                                       "%1 AND TABLE_NAME = %2")
                            .arg(sqlLiteral(owner), sqlLiteral(table)));
        // No row counts as an ordinary table. That also guards the reads of temp[0] below, which
        // happen only when temporary is true.
        const bool temporary = !temp.isEmpty() && temp[0][0] == QLatin1String("Y");
        QString sql =
            (temporary ? QStringLiteral("CREATE GLOBAL TEMPORARY TABLE ") : QStringLiteral("CREATE TABLE ")) +
            quotedName(table) + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + u')';
        if (temporary)
            sql += temp[0][1] == QLatin1String("SYS$SESSION") ? QStringLiteral(" ON COMMIT PRESERVE ROWS")
                                                              : QStringLiteral(" ON COMMIT DELETE ROWS");
        out_->writeLine(sql);
    }
    // With rows, exportRows prints the progress line itself because it knows the count. Without
    // them the classic tool still names the table, and a data-pump job prints nothing.
    if (job_.rows)
        exportRows(owner, table);
    else if (!job_.dataPump)
        log_.line(QStringLiteral(". . exporting table %1").arg(table.rightJustified(30)));
    if (!job_.metadata) return;
    if (job_.indexes) exportIndexes(owner, table);
    if (job_.constraints) exportConstraints(owner, table, false);
    if (job_.comments) exportComments(owner, table);
    if (job_.grants) exportGrants(owner, table);
}

// Writes a COLUMNS record with one kind letter for each value, the INSERT that takes the values,
// and then the rows. The letters, the bind numbers and the values of a row must keep the same
// order: first the table's columns, then one mark for each LOB column.
void ExportRunner::exportRows(const QString& owner, const QString& table)
{
    zelvar::oci::Statement st(&db_);
    // the QUERY that names the table most closely: owner and table, the table, the owner, any
    QString clause;
    int best = -1;
    for (const ExportJob::RowQuery& q : job_.queries) {
        if ((!q.owner.isEmpty() && q.owner != owner) || (!q.table.isEmpty() && q.table != table)) continue;
        // A table counts 2 and an owner 1, so both together give 3, the table alone 2, the owner
        // alone 1 and neither 0. Starting from -1 lets even a query for all tables be taken. The
        // test below is strict, so of two equal ranks the first one given wins.
        const int rank = int(!q.table.isEmpty()) * 2 + int(!q.owner.isEmpty());
        if (rank > best) {
            best = rank;
            clause = q.clause;
        }
    }
    // The clause is appended as it stands, so it must bring its own keyword, such as WHERE or
    // ORDER BY.
    st.prepare(QStringLiteral("SELECT * FROM %1.%2").arg(quotedName(owner), quotedName(table)) +
               (clause.isEmpty() ? QString() : u' ' + clause));
    st.execute();
    // Names, kinds and bind positions come from the running statement and not from the dictionary,
    // so they agree by position with the cells that are fetched.
    const auto columns = st.describe();
    QString kinds;
    QStringList names, marks;
    // An empty LOB is no NULL, but its empty value binds as one: each LOB column travels with
    // a value of its own after the row's columns, "1" for an empty LOB, which the INSERT turns
    // into EMPTY_CLOB() or EMPTY_BLOB().
    std::vector<int> lobs;
    for (size_t i = 0; i < columns.size(); ++i) {
        kinds += QLatin1Char(valueKind(columns[i]));
        names << columns[i].name;
        marks << QStringLiteral(":C%1").arg(i + 1);
        if (columns[i].oracleType == zelvar::oci::otClob || columns[i].oracleType == zelvar::oci::otBlob)
            lobs.push_back(int(i));
    }
    // For a NUMBER and a CLOB column the kinds become TTT and the values :C1 and DECODE(:C3, '1',
    // EMPTY_CLOB(), :C2): two columns and the first LOB make the mark number 3. The marks entry of
    // the LOB column is replaced in place, so the column list and the value list keep the same
    // length.
    for (size_t k = 0; k < lobs.size(); ++k) {
        const int i = lobs[k];
        kinds += u'T';
        marks[i] =
            QStringLiteral("DECODE(:C%1, '1', %2, :C%3)")
                .arg(columns.size() + k + 1)
                .arg(columns[size_t(i)].oracleType == zelvar::oci::otClob ? QStringLiteral("EMPTY_CLOB()")
                                                                          : QStringLiteral("EMPTY_BLOB()"))
                .arg(i + 1);
    }
    out_->writeLine(QStringLiteral("COLUMNS ") + kinds);
    out_->writeLine(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(quotedName(table), quotedList(names), marks.join(QStringLiteral(", "))));
    st.define(columns, 500, {});
    // Taken after the COLUMNS and INSERT lines, so the size reported for the table leaves them
    // out.
    const qint64 start = out_->bytesWritten();
    out_->beginRows();
    qint64 count = 0;
    const int width = int(columns.size());
    // Each fetch delivers a batch of n rows, and r counts within that batch; the loop ends when a
    // fetch brings none.
    for (int n; (n = st.fetch()) > 0;) {
        for (int r = 0; r < n; ++r) {
            out_->beginRow();
            for (int c = 0; c < width; ++c) {
                const auto cell = st.cell(r, c);
                if (cell.null)
                    out_->writeNull();
                else
                    out_->writeValue(cell.data, size_t(cell.size));
            }
            // Only an empty LOB, not null but of size 0, gets the mark "1". A NULL LOB and a
            // filled one both get a null mark, and the DECODE then passes on the column's own
            // value.
            for (const int c : lobs) {
                const auto cell = st.cell(r, c);
                if (!cell.null && cell.size == 0)
                    out_->writeValue("1", 1);
                else
                    out_->writeNull();
            }
        }
        count += n;
    }
    out_->endRows();
    st.release();
    if (job_.dataPump) {
        // A KB is 1024 bytes here, so 1536 bytes print as 1.500.
        const double kb = double(out_->bytesWritten() - start) / 1024.0;
        log_.line(QStringLiteral(". . exported %1 %2 KB %3 rows")
                      .arg((quotedName(owner) + u'.' + quotedName(table)).leftJustified(40),
                           QString::number(kb, 'f', 3).rightJustified(10),
                           QString::number(count).rightJustified(8)));
    } else {
        log_.line(QStringLiteral(". . exporting table %1%2 rows exported")
                      .arg(table.rightJustified(30), QString::number(count).rightJustified(10)));
    }
}

// Writes the indexes that the table's owner holds on it himself. The statement gives no owner for
// the index, so an index of another user would end up in the wrong schema.
void ExportRunner::exportIndexes(const QString& owner, const QString& table)
{
    // Indexes that back a constraint come back with it.
    const auto backing =
        catalogRows(QStringLiteral("SELECT CONSTRAINT_NAME, INDEX_NAME FROM ALL_CONSTRAINTS WHERE "
                                   "OWNER = %1 AND TABLE_NAME = %2 AND CONSTRAINT_TYPE IN ('P','U')")
                        .arg(sqlLiteral(owner), sqlLiteral(table)));
    // A key created on an existing index has a name of its own, such as PK_EMP on the index
    // EMP_IX. Both names are therefore kept, and an index that bears either of them is left to its
    // constraint.
    QStringList skip;
    for (const QStringList& b : backing)
        skip << b[0] << b[1];
    const auto indexes =
        catalogRows(QStringLiteral("SELECT INDEX_NAME, INDEX_TYPE, UNIQUENESS FROM ALL_INDEXES "
                                   "WHERE OWNER = %1 AND TABLE_OWNER = %1 AND TABLE_NAME = %2 "
                                   "ORDER BY INDEX_NAME")
                        .arg(sqlLiteral(owner), sqlLiteral(table)));
    for (const QStringList& ix : indexes) {
        // LOB and IOT indexes come into being with the table's own storage and cannot be made by a
        // CREATE INDEX. A CLUSTER index belongs to a cluster and not to one table.
        if (skip.contains(ix[0]) || ix[1] == QLatin1String("LOB") || ix[1].startsWith(QLatin1String("IOT")) ||
            ix[1] == QLatin1String("CLUSTER") || !job_.filter.dependentWanted(QStringLiteral("INDEX"), ix[0]))
            continue;
        // The outer join is needed because plain columns have no expression row. For an expression
        // column the dictionary gives a generated name such as SYS_NC00005$, which means nothing
        // in a new table, so the expression is written instead. A descending column is kept as an
        // expression too, and gets its DESC from the DESCEND column.
        const auto cols =
            catalogRows(QStringLiteral("SELECT C.COLUMN_NAME, C.DESCEND, E.COLUMN_EXPRESSION FROM "
                                       "ALL_IND_COLUMNS C LEFT JOIN ALL_IND_EXPRESSIONS E ON "
                                       "E.INDEX_OWNER = C.INDEX_OWNER AND E.INDEX_NAME = "
                                       "C.INDEX_NAME AND E.COLUMN_POSITION = C.COLUMN_POSITION "
                                       "WHERE C.INDEX_OWNER = %1 AND C.INDEX_NAME = %2 ORDER BY "
                                       "C.COLUMN_POSITION")
                            .arg(sqlLiteral(owner), sqlLiteral(ix[0])));
        QStringList parts;
        for (const QStringList& c : cols) {
            QString part = c[2].isEmpty() ? quotedName(c[0]) : c[2];
            if (c[1] == QLatin1String("DESC")) part += QStringLiteral(" DESC");
            parts << part;
        }
        const QString kind = ix[2] == QLatin1String("UNIQUE")   ? QStringLiteral("UNIQUE INDEX")
                             : ix[1] == QLatin1String("BITMAP") ? QStringLiteral("BITMAP INDEX")
                                                                : QStringLiteral("INDEX");
        tagged(QStringLiteral("INDEX"), table,
               QStringLiteral("CREATE %1 %2 ON %3 (%4)")
                   .arg(kind, quotedName(ix[0]), quotedName(table), parts.join(QStringLiteral(", "))));
    }
}

// Called twice for a table: with foreign false from exportTable, for primary, unique and check
// constraints, and with foreign true from exportSchema once all tables are written. The flag also
// selects the filter name and the record kind.
void ExportRunner::exportConstraints(const QString& owner, const QString& table, bool foreign)
{
    const auto rows = catalogRows(
        QStringLiteral(
            "SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE, SEARCH_CONDITION, R_OWNER, R_CONSTRAINT_NAME, "
            "DELETE_RULE, STATUS FROM ALL_CONSTRAINTS WHERE OWNER = %1 AND TABLE_NAME = %2 AND "
            "CONSTRAINT_TYPE %3 ORDER BY CONSTRAINT_TYPE, CONSTRAINT_NAME")
            .arg(sqlLiteral(owner), sqlLiteral(table),
                 foreign ? QStringLiteral("= 'R'") : QStringLiteral("IN ('P','U','C')")));
    const QHash<QString, QString> notNull =
        foreign ? QHash<QString, QString>() : notNullConstraints(owner, table);
    // The order by position matters for keys of several columns: FOREIGN KEY (A, B) REFERENCES T
    // (X, Y) ties A to X and B to Y. The owner is a parameter because the key referred to may lie
    // in another schema.
    auto columnsOf = [this](const QString& o, const QString& name) {
        QStringList cols;
        for (const QStringList& r :
             catalogRows(QStringLiteral("SELECT COLUMN_NAME FROM ALL_CONS_COLUMNS WHERE "
                                        "OWNER = %1 AND CONSTRAINT_NAME = %2 ORDER BY "
                                        "POSITION")
                             .arg(sqlLiteral(o), sqlLiteral(name))))
            cols << r[0];
        return cols;
    };
    for (const QStringList& c : rows) {
        if (!job_.filter.dependentWanted(
                foreign ? QStringLiteral("REF_CONSTRAINT") : QStringLiteral("CONSTRAINT"), c[0]))
            continue;
        QString body;
        const QString type = c[1];
        if (type == QLatin1String("C")) {
            // a column's NOT NULL is part of the column's definition
            bool columnNotNull = false;
            // Compared by constraint name, since notNull holds one constraint for each column. A
            // second check with the same condition has another name and is still written as a
            // CHECK.
            for (auto it = notNull.cbegin(); it != notNull.cend(); ++it)
                if (it.value() == c[0]) columnNotNull = true;
            if (columnNotNull) continue;
            body = QStringLiteral("CHECK (%1)").arg(c[2]);
        } else if (type == QLatin1String("P") || type == QLatin1String("U")) {
            body = QStringLiteral("%1 (%2)").arg(type == QLatin1String("P") ? QStringLiteral("PRIMARY KEY")
                                                                            : QStringLiteral("UNIQUE"),
                                                 quotedList(columnsOf(owner, c[0])));
        } else {
            // The constraint's row names the key it refers to but not that key's table, hence
            // another lookup. If the session cannot see that key, this one constraint is dropped
            // with a warning and the loop goes on.
            const auto ref =
                catalogRows(QStringLiteral("SELECT TABLE_NAME FROM ALL_CONSTRAINTS WHERE OWNER = %1 "
                                           "AND CONSTRAINT_NAME = %2")
                                .arg(sqlLiteral(c[3]), sqlLiteral(c[4])));
            if (ref.isEmpty()) {
                log_.warning(
                    QStringLiteral("EXP-00056: constraint %1 refers to a key that cannot be read").arg(c[0]));
                continue;
            }
            // The owner is written only when the target lies in another schema; otherwise the
            // reference stays within the schema where the statement runs.
            const QString target =
                (c[3] == owner ? QString() : quotedName(c[3]) + u'.') + quotedName(ref[0][0]);
            body = QStringLiteral("FOREIGN KEY (%1) REFERENCES %2 (%3)")
                       .arg(quotedList(columnsOf(owner, c[0])), target, quotedList(columnsOf(c[3], c[4])));
            // Any other rule is the default, NO ACTION, for which SQL has no clause to write.
            if (c[5] == QLatin1String("CASCADE")) body += QStringLiteral(" ON DELETE CASCADE");
            if (c[5] == QLatin1String("SET NULL")) body += QStringLiteral(" ON DELETE SET NULL");
        }
        // A name the server made up is made anew by the import: the number it carries may be
        // taken there already.
        static const QRegularExpression generated(QStringLiteral("^SYS_C\\d+$"));
        QString sql = generated.match(c[0]).hasMatch()
                          ? QStringLiteral("ALTER TABLE %1 ADD %2").arg(quotedName(table), body)
                          : QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3")
                                .arg(quotedName(table), quotedName(c[0]), body);
        // A disabled constraint may have rows that break it. Added as disabled in the same
        // statement, it is not checked against the rows already loaded.
        if (c[6] == QLatin1String("DISABLED")) sql += QStringLiteral(" DISABLE");
        tagged(foreign ? QStringLiteral("REFCONSTRAINT") : QStringLiteral("CONSTRAINT"), table, sql);
    }
}

// Maps a column to the check constraint behind its NOT NULL, for exportTable to take the name from
// and exportConstraints to leave the constraint out. The query pairs each check constraint of the
// table with each of its NOT NULL columns, and the loop keeps the pairs that belong together.
// SEARCH_CONDITION is a LONG, which a WHERE clause cannot compare, so the match has to be made
// here.
QHash<QString, QString> ExportRunner::notNullConstraints(const QString& owner, const QString& table)
{
    // Anchored at both ends, so a longer condition that only begins with such a test stays an
    // ordinary check. A check with just this text on a column that still counts as nullable is
    // kept out by the NULLABLE test in the query.
    static const QRegularExpression columnNotNull(QStringLiteral("^\"([^\"]+)\" IS NOT NULL$"));
    QHash<QString, QString> found;
    for (const QStringList& r :
         catalogRows(QStringLiteral("SELECT C.CONSTRAINT_NAME, C.SEARCH_CONDITION, T.COLUMN_NAME FROM "
                                    "ALL_CONSTRAINTS C, ALL_TAB_COLUMNS T WHERE C.OWNER = %1 AND "
                                    "C.TABLE_NAME = %2 AND C.CONSTRAINT_TYPE = 'C' AND T.OWNER = C.OWNER AND "
                                    "T.TABLE_NAME = C.TABLE_NAME AND T.NULLABLE = 'N'")
                         .arg(sqlLiteral(owner), sqlLiteral(table)))) {
        const QRegularExpressionMatch m = columnNotNull.match(r[1]);
        if (m.hasMatch() && m.captured(1) == r[2] && !found.contains(r[2])) found.insert(r[2], r[0]);
    }
    return found;
}

// Serves tables and views alike, as COMMENT ON TABLE applies to both. The filter is asked with the
// name of the table, so its own comment and those of its columns are taken or left together.
void ExportRunner::exportComments(const QString& owner, const QString& table)
{
    if (!job_.filter.dependentWanted(QStringLiteral("COMMENT"), table)) return;
    const QString comment =
        catalogValue(QStringLiteral("SELECT COMMENTS FROM ALL_TAB_COMMENTS WHERE OWNER = %1 AND "
                                    "TABLE_NAME = %2")
                         .arg(sqlLiteral(owner), sqlLiteral(table)));
    if (!comment.isEmpty())
        tagged(QStringLiteral("COMMENT"), table,
               QStringLiteral("COMMENT ON TABLE %1 IS %2").arg(quotedName(table), sqlLiteral(comment)));
    for (const QStringList& c :
         catalogRows(QStringLiteral("SELECT COLUMN_NAME, COMMENTS FROM ALL_COL_COMMENTS WHERE "
                                    "OWNER = %1 AND TABLE_NAME = %2 AND COMMENTS IS NOT NULL")
                         .arg(sqlLiteral(owner), sqlLiteral(table))))
        tagged(QStringLiteral("COMMENT"), table,
               QStringLiteral("COMMENT ON COLUMN %1.%2 IS %3")
                   .arg(quotedName(table), quotedName(c[0]), sqlLiteral(c[1])));
}

void ExportRunner::exportGrants(const QString& owner, const QString& object)
{
    // An exporter that reads the whole dictionary takes every grant on the object, whoever made
    // it; any other exporter the owner's own. A grant made by another user than the owner is
    // preceded by a GRANTOR record naming him, and comes after the grant that gave him the
    // privilege with the grant option, so that the import can make it again in his name.
    if (!job_.filter.dependentWanted(QStringLiteral("GRANT"), object)) return;
    // catalogRows leaves the name ALL_TAB_PRIVS as it is, so the column TABLE_SCHEMA is right with
    // either set of views.
    QList<QStringList> pending = catalogRows(
        QStringLiteral("SELECT PRIVILEGE, GRANTEE, GRANTABLE, GRANTOR FROM ALL_TAB_PRIVS "
                       "WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2%3 "
                       "ORDER BY GRANTEE, PRIVILEGE")
            .arg(sqlLiteral(owner), sqlLiteral(object),
                 catalog_ ? QString() : QStringLiteral(" AND GRANTOR = %1").arg(sqlLiteral(owner))));
    QSet<QString> grantable; // "privilege\ngrantee" written WITH GRANT OPTION
    auto write = [&](const QStringList& g) {
        if (g[3] != owner) out_->writeLine(QStringLiteral("GRANTOR ") + quotedName(g[3]));
        // PUBLIC stands for all users and is not the name of one, so it is written bare.
        const QString grantee = g[1] == QLatin1String("PUBLIC") ? g[1] : quotedName(g[1]);
        QString sql = QStringLiteral("GRANT %1 ON %2 TO %3").arg(g[0], quotedName(object), grantee);
        if (g[2] == QLatin1String("YES")) {
            sql += QStringLiteral(" WITH GRANT OPTION");
            grantable.insert(g[0] + u'\n' + g[1]);
        }
        tagged(QStringLiteral("GRANT"), object, sql);
    };
    // the owner's grants, then in rounds those whose grantor has been given the privilege to pass on
    while (!pending.isEmpty()) {
        // Suppose the owner grants SELECT to X with the grant option, and X grants it to B. Sorted
        // by grantee, B's entry comes first and is passed over, as X has nothing to pass on yet;
        // X's grant is written, and the next round writes B's. A round that writes nothing shows
        // that no further one would, and ends the loop.
        const qsizetype before = pending.size();
        for (qsizetype i = 0; i < pending.size();) {
            const QStringList& g = pending[i];
            if (g[3] == owner || grantable.contains(g[0] + u'\n' + g[3])) {
                // The grant is written before it is removed, because g refers to the list's own
                // entry. The index stays put, as the next entry moves into its place.
                write(g);
                pending.removeAt(i);
            } else {
                ++i;
            }
        }
        if (pending.size() == before) {
            // a grantor who holds the privilege otherwise (GRANT ANY OBJECT PRIVILEGE)
            for (const QStringList& g : std::as_const(pending))
                write(g);
            break;
        }
    }
}

void ExportRunner::exportStoredObjects(const QString& owner)
{
    // Synonyms, views and stored code in the order they were made, so that each finds
    // what it uses.
    const auto objects = catalogRows(
        QStringLiteral(
            "SELECT OBJECT_NAME, OBJECT_TYPE FROM ALL_OBJECTS WHERE OWNER = %1 AND OBJECT_TYPE IN "
            "('SYNONYM','VIEW','FUNCTION','PROCEDURE','PACKAGE','PACKAGE BODY','TYPE','TYPE BODY') "
            "ORDER BY OBJECT_ID")
            .arg(sqlLiteral(owner)));
    for (const QStringList& o : objects) {
        const QString& name = o[0];
        const QString& type = o[1];
        // A body is judged by the first word of its type, PACKAGE or TYPE, so a filter takes the
        // specification and its body together.
        if (!job_.filter.wanted(type.section(u' ', 0, 0), name)) continue;
        if (type == QLatin1String("SYNONYM")) {
            const auto s =
                catalogRows(QStringLiteral("SELECT TABLE_OWNER, TABLE_NAME, DB_LINK FROM ALL_SYNONYMS "
                                           "WHERE OWNER = %1 AND SYNONYM_NAME = %2")
                                .arg(sqlLiteral(owner), sqlLiteral(name)));
            if (s.isEmpty()) continue;
            // An empty owner can occur with a synonym that points through a database link, and the
            // synonym's own schema needs no naming.
            QString target =
                (s[0][0].isEmpty() || s[0][0] == owner ? QString() : quotedName(s[0][0]) + u'.') +
                quotedName(s[0][1]);
            // A link name may carry a domain with dots, so it is appended as the dictionary gives
            // it and not quoted as one name.
            if (!s[0][2].isEmpty()) target += u'@' + s[0][2];
            tagged(QStringLiteral("SYNONYM"), name,
                   QStringLiteral("CREATE SYNONYM %1 FOR %2").arg(quotedName(name), target));
        } else if (type == QLatin1String("VIEW")) {
            const QString text =
                catalogValue(QStringLiteral("SELECT TEXT FROM ALL_VIEWS WHERE OWNER = %1 AND "
                                            "VIEW_NAME = %2")
                                 .arg(sqlLiteral(owner), sqlLiteral(name)));
            // the view's own column names, which its query alone may not give
            QStringList viewColumns;
            for (const QStringList& c :
                 catalogRows(QStringLiteral("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER = %1 AND "
                                            "TABLE_NAME = %2 ORDER BY COLUMN_ID")
                                 .arg(sqlLiteral(owner), sqlLiteral(name))))
                viewColumns << c[0];
            // For a view made as V (TOTAL) AS SELECT A + B FROM T the dictionary keeps only the
            // query as text. Without the column list the unnamed expression would be refused.
            tagged(QStringLiteral("VIEW"), name,
                   viewColumns.isEmpty() ? QStringLiteral("CREATE VIEW %1 AS %2").arg(quotedName(name), text)
                                         : QStringLiteral("CREATE VIEW %1 (%2) AS %3")
                                               .arg(quotedName(name), quotedList(viewColumns), text));
            if (job_.comments) exportComments(owner, name);
        } else {
            QString text;
            // The dictionary holds the source by lines, each with its own line break, so they are
            // joined without a separator. The text begins with the type word, as in PROCEDURE P,
            // and needs only CREATE before it. When no source is found, nothing is written for the
            // object, its grants included.
            for (const QStringList& l :
                 catalogRows(QStringLiteral("SELECT TEXT FROM ALL_SOURCE WHERE OWNER = %1 "
                                            "AND NAME = %2 AND TYPE = %3 ORDER BY LINE")
                                 .arg(sqlLiteral(owner), sqlLiteral(name), sqlLiteral(type))))
                text += l[0];
            if (text.isEmpty()) continue;
            tagged(QStringLiteral("CODE"), name, QStringLiteral("CREATE ") + text);
        }
        if (job_.grants) exportGrants(owner, name);
    }
}

// Puts the statement together from the dictionary's parts in the order SQL requires: name, event,
// REFERENCING, FOR EACH ROW, WHEN and body. Only the owner's triggers on his own tables are taken.
void ExportRunner::exportTriggers(const QString& owner, const QString& table)
{
    const auto rows = catalogRows(
        QStringLiteral(
            "SELECT TRIGGER_NAME, DESCRIPTION, REFERENCING_NAMES, WHEN_CLAUSE, TRIGGER_BODY, STATUS "
            "FROM ALL_TRIGGERS WHERE OWNER = %1 AND TABLE_OWNER = %1 AND TABLE_NAME = %2 ORDER BY "
            "TRIGGER_NAME")
            .arg(sqlLiteral(owner), sqlLiteral(table)));
    for (const QStringList& t : rows) {
        if (!job_.filter.dependentWanted(QStringLiteral("TRIGGER"), t[0])) continue;
        // DESCRIPTION: "OWNER.NAME", "<timing> <events> ON OWNER.TABLE", ["FOR EACH ROW"]
        QStringList lines = t[1].split(u'\n');
        if (lines.size() < 2) continue;
        QString event = lines[1];
        const QString qualified = QStringLiteral(" ON ") + owner + u'.' + table;
        // With owner HR and table EMP, "BEFORE INSERT ON HR.EMP" loses its last part and ends in
        // the quoted table name alone, so the trigger goes with the schema it is created in. A
        // line that ends otherwise is kept as it is.
        if (event.endsWith(qualified))
            event = event.left(event.size() - qualified.size()) + QStringLiteral(" ON ") + quotedName(table);
        QString sql = QStringLiteral("CREATE TRIGGER %1\n%2").arg(quotedName(t[0]), event);
        // The default names need no clause. Any others must stand before FOR EACH ROW, so they are
        // added ahead of the remaining description lines.
        if (!t[2].isEmpty() && t[2] != QLatin1String("REFERENCING NEW AS NEW OLD AS OLD"))
            sql += u'\n' + t[2];
        for (qsizetype i = 2; i < lines.size(); ++i)
            sql += u'\n' + lines[i];
        if (!t[3].isEmpty()) sql += QStringLiteral("\nWHEN (%1)").arg(t[3]);
        sql += u'\n' + t[4];
        tagged(QStringLiteral("TRIGGER"), table, sql);
        // CREATE TRIGGER as written above leaves the trigger enabled, so the disabled state needs
        // a second record right after it.
        if (t[5] == QLatin1String("DISABLED"))
            tagged(QStringLiteral("TRIGGER"), table,
                   QStringLiteral("ALTER TRIGGER %1 DISABLE").arg(quotedName(t[0])));
    }
}

} // namespace zelvar::tools
