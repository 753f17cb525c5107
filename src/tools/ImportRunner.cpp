#include "tools/ImportRunner.h"

#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"
#include "tools/DumpFormat.h"
#include "tools/ToolLog.h"
#include "tools/ToolQueries.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>
#include <utility>
#include <vector>

namespace zelvar::tools {

namespace {

using namespace zelvar::oci;

// Batch errors of an array insert: every row is tried, each failure kept with its row.
constexpr ub4 kBatchErrors = 0x80;
constexpr ub4 kAttrNumDmlErrors = 73;
constexpr ub4 kAttrDmlRowOffset = 74;
constexpr int kArrayRows = 2000;
constexpr qsizetype kMaxColumns = 1000; // the most columns a table has

// The statement tags of a dump, each followed by its statement.
const QStringList kTags = {QStringLiteral("SEQUENCE"),   QStringLiteral("INDEX"),
                           QStringLiteral("CONSTRAINT"), QStringLiteral("REFCONSTRAINT"),
                           QStringLiteral("COMMENT"),    QStringLiteral("GRANT"),
                           QStringLiteral("SYNONYM"),    QStringLiteral("VIEW"),
                           QStringLiteral("CODE"),       QStringLiteral("TRIGGER")};
// The tags of a full export's definitions ahead of the schemas, replayed by a full import.
// The public synonyms and links come after the schemas.
const QStringList kDatabaseTags = {
    QStringLiteral("TABLESPACE"), QStringLiteral("PROFILE"),    QStringLiteral("USER"),
    QStringLiteral("ROLE"),       QStringLiteral("SYSGRANT"),   QStringLiteral("DIRECTORY"),
    QStringLiteral("DIRGRANT"),   QStringLiteral("PUBSYNONYM"), QStringLiteral("PUBLINK")};
// Tags of grants, replayed only with GRANTS=Y.
const QStringList kGrantTags = {QStringLiteral("GRANT"), QStringLiteral("SYSGRANT"),
                                QStringLiteral("DIRGRANT")};
// Tags whose name is the table the statement belongs to.
const QStringList kTableTags = {QStringLiteral("INDEX"),         QStringLiteral("CONSTRAINT"),
                                QStringLiteral("REFCONSTRAINT"), QStringLiteral("COMMENT"),
                                QStringLiteral("TRIGGER"),       QStringLiteral("GRANT")};

// The errors that mean the object is there already.
bool alreadyExists(int code)
{
    switch (code) {
    case 955:  // name is already used by an existing object
    case 1408: // such column list already indexed
    case 1430: // column being added already exists
    case 2260: // table can have only one primary key
    case 2261: // such unique or primary key already exists
    case 2264: // name already used by an existing constraint
    case 2275: // such a referential constraint already exists
    case 4081: // trigger already exists
    case 1920: // user name conflicts
    case 1921: // role name conflicts
    case 1543: // tablespace already exists
    case 2379: // profile already exists
    case 2011: // duplicate database link name
        return true;
    default:
        return false;
    }
}

QString unquoteName(const QString& text)
{
    QString t = text.trimmed();
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"')) t = t.mid(1, t.size() - 2);
    t.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return t;
}

// The kind of object a data-pump message names for a tag (stored code by its statement's kind:
// PACKAGE, PACKAGE_BODY, FUNCTION, ...).
QString objectType(const QString& tag, const QString& sql = QString())
{
    if (tag == QLatin1String("CODE")) {
        static const QRegularExpression kind(
            QStringLiteral("^\\s*CREATE\\s+(?:OR\\s+REPLACE\\s+)?(PACKAGE\\s+BODY|TYPE\\s+BODY|PACKAGE|TYPE|"
                           "FUNCTION|PROCEDURE)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = kind.match(sql);
        return m.hasMatch() ? m.captured(1).toUpper().simplified().replace(u' ', u'_')
                            : QStringLiteral("PROCEDURE");
    }
    if (tag == QLatin1String("CONSTRAINT")) return QStringLiteral("CONSTRAINT");
    if (tag == QLatin1String("REFCONSTRAINT")) return QStringLiteral("REF_CONSTRAINT");
    if (tag == QLatin1String("GRANT")) return QStringLiteral("OBJECT_GRANT");
    if (tag == QLatin1String("SYSGRANT")) return QStringLiteral("SYSTEM_GRANT");
    if (tag == QLatin1String("DIRGRANT")) return QStringLiteral("OBJECT_GRANT");
    if (tag == QLatin1String("PUBSYNONYM")) return QStringLiteral("SYNONYM");
    if (tag == QLatin1String("PUBLINK")) return QStringLiteral("DB_LINK");
    return tag;
}

// The name of the object a statement of a table's dependents makes (its index, constraint or
// trigger); the table's name when the statement names none (a constraint named by the server).
QString dependentName(const QString& tag, const QString& table, const QString& sql)
{
    if (!kTableTags.contains(tag)) return table;
    static const QRegularExpression named(QStringLiteral(
        "^(?:CREATE (?:UNIQUE |BITMAP )?(?:INDEX|TRIGGER) |ALTER TABLE (?:\"(?:[^\"]|\"\")*\"|\\S+) "
        "ADD CONSTRAINT )(\"(?:[^\"]|\"\")*\"|[^\\s(]+)"));
    const QRegularExpressionMatch m = named.match(sql);
    return m.hasMatch() ? unquoteName(m.captured(1)) : table;
}

// The words of a statement as far as its names go: names upper case (quoted ones as written),
// one character of punctuation each; literals and comments left out.
struct Word {
    QString text;
    bool name = false;
};

QList<Word> statementWords(const QString& sql)
{
    QList<Word> words;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"') {
            QString text;
            qsizetype k = i + 1;
            for (; k < n; ++k) {
                if (sql[k] == c) {
                    if (k + 1 < n && sql[k + 1] == c) {
                        text += c;
                        ++k;
                        continue;
                    }
                    break;
                }
                text += sql[k];
            }
            if (c == u'"') words.append({text, true});
            i = k + 1;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c.unicode() >= 0x80) {
            qsizetype k = i;
            while (k < n && (sql[k].isLetterOrNumber() || sql[k] == u'_' || sql[k] == u'$' ||
                             sql[k] == u'#' || sql[k].unicode() >= 0x80))
                ++k;
            words.append({sql.mid(i, k - i).toUpper(), true});
            i = k;
        } else {
            words.append({QString(c), false});
            ++i;
        }
    }
    return words;
}

// Whether the statement of a schema's part of a dump creates or changes only objects of the
// schema: CREATE of a table, index, sequence, private synonym, view, stored code or trigger,
// ALTER of such an object, COMMENT on its table or column, an object GRANT on it; the table
// of an index or trigger is the schema's too. Names qualified by another schema, and every
// other statement (users, roles, system privileges and roles granted, public synonyms, DML,
// blocks), are not.
bool confinedToSchema(const QString& sql, const QString& schema)
{
    const QList<Word> w = statementWords(sql);
    qsizetype i = 0;
    auto is = [&](qsizetype k, const char* word) {
        return k < w.size() && w[k].name && w[k].text == QLatin1String(word);
    };
    // a name, maybe qualified, at i: false when qualified by another schema
    auto ownName = [&](qsizetype& k) {
        if (k >= w.size() || !w[k].name) return false;
        if (k + 2 < w.size() && w[k + 1].text == QLatin1String(".") && !w[k + 1].name && w[k + 2].name) {
            const bool own = w[k].text == schema;
            k += 3;
            return own;
        }
        ++k;
        return true;
    };
    // the first ON outside parentheses from k on, or w.size()
    auto onAt = [&](qsizetype k) {
        for (int depth = 0; k < w.size(); ++k) {
            if (!w[k].name && w[k].text == QLatin1String("(")) ++depth;
            if (!w[k].name && w[k].text == QLatin1String(")")) --depth;
            if (depth == 0 && is(k, "ON")) return k;
        }
        return k;
    };
    if (is(0, "CREATE")) {
        i = 1;
        if (is(i, "OR") && is(i + 1, "REPLACE")) i += 2;
        while (is(i, "FORCE") || is(i, "NOFORCE") || is(i, "EDITIONABLE") || is(i, "NONEDITIONABLE") ||
               is(i, "UNIQUE") || is(i, "BITMAP") || is(i, "GLOBAL") || is(i, "TEMPORARY"))
            ++i;
        if (i >= w.size()) return false;
        const QString kind = w[i++].text;
        static const QStringList kinds = {QStringLiteral("TABLE"),    QStringLiteral("INDEX"),
                                          QStringLiteral("SEQUENCE"), QStringLiteral("SYNONYM"),
                                          QStringLiteral("VIEW"),     QStringLiteral("PROCEDURE"),
                                          QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE"),
                                          QStringLiteral("TYPE"),     QStringLiteral("TRIGGER")};
        if (!kinds.contains(kind)) return false;
        if ((kind == QLatin1String("PACKAGE") || kind == QLatin1String("TYPE")) && is(i, "BODY")) ++i;
        if (!ownName(i)) return false;
        if (kind != QLatin1String("INDEX") && kind != QLatin1String("TRIGGER")) return true;
        i = onAt(i) + 1;
        if (is(i, "DATABASE")) return false;
        return ownName(i);
    }
    if (is(0, "ALTER")) {
        if (!is(1, "TABLE") && !is(1, "TRIGGER") && !is(1, "INDEX") && !is(1, "SEQUENCE")) return false;
        i = 2;
        return ownName(i);
    }
    if (is(0, "COMMENT") && is(1, "ON") && (is(2, "TABLE") || is(2, "COLUMN"))) {
        // [schema.]table, [schema.]table.column
        QStringList parts;
        for (i = 3; i < w.size() && w[i].name; i += 2) {
            parts << w[i].text;
            if (i + 1 >= w.size() || w[i + 1].name || w[i + 1].text != QLatin1String(".")) break;
        }
        return parts.size() < (is(2, "COLUMN") ? 3 : 2) || parts.first() == schema;
    }
    if (is(0, "GRANT")) {
        i = onAt(1);
        if (i >= w.size() || is(i + 1, "DIRECTORY")) return false;
        ++i;
        return ownName(i);
    }
    return false;
}

} // namespace

bool dumpHoldsOthersSchemas(const QString& path, const QString& exporter)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    DumpReader in(&file);
    DumpHeader header;
    QString line;
    try {
        if (!in.readHeader(&header)) return false;
        while (in.readLine(&line)) {
            if (line.startsWith(QLatin1String("CONNECT ")) && line.mid(8) != exporter) return true;
            if (line.startsWith(QLatin1String("INSERT INTO ")) && in.atRows()) {
                in.readRowsStart();
                in.skipRows();
            }
        }
    } catch (const DumpError&) {
        // a damaged dump is the import's to report
    }
    return false;
}

struct ImportRunner::Table {
    QString name;
    QString kinds;
    QString insert;
    bool skip = false;
};

ImportRunner::ImportRunner(TOCIDatabase& db, ToolLog& log) : db_(db), log_(log) {}

bool ImportRunner::filterWanted(const QString& tag, const QString& name, const QString& sql) const
{
    if (job_.filter.isEmpty()) return true;
    if (kTableTags.contains(tag))
        return job_.filter.dependentWanted(
            tag == QLatin1String("REFCONSTRAINT") ? QStringLiteral("REF_CONSTRAINT") : tag,
            dependentName(tag, name, sql));
    if (tag == QLatin1String("CODE")) {
        // "CREATE [OR REPLACE] PROCEDURE|FUNCTION|PACKAGE [BODY]|TYPE [BODY] name ..."
        static const QRegularExpression kind(QStringLiteral("^CREATE\\s+(?:OR\\s+REPLACE\\s+)?(\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        return job_.filter.wanted(kind.match(sql).captured(1).toUpper(), name);
    }
    return job_.filter.wanted(tag, name);
}

bool ImportRunner::wantedTable(const QString& name) const
{
    return tableWanted(job_.tables, name);
}

bool ImportRunner::switchSchema(const QString& source)
{
    source_ = source;
    target_.clear();
    skippedTables_.clear();
    QString target;
    if (job_.dataPump) {
        if (!job_.fromUsers.isEmpty() && !job_.fromUsers.contains(source)) return false;
        target = job_.remap.value(source, source);
    } else if (!job_.fromUsers.isEmpty()) {
        const qsizetype at = job_.fromUsers.indexOf(source);
        if (at < 0) return false;
        target = at < job_.toUsers.size() ? job_.toUsers[at] : source;
    } else if (job_.full) {
        target = source;
    } else {
        // Without FULL or FROMUSER, the user's own objects only.
        if (source != self_) {
            skipped_ << source;
            return false;
        }
        target = source;
    }
    if (target != self_ && !mayImportOthers_) {
        if (job_.dataPump) {
            log_.line(QStringLiteral("ORA-31631: privileges are required"));
            ++errors_;
        } else {
            log_.warning(
                QStringLiteral("IMP-00007: must be a DBA to import objects to another user's account"));
        }
        return false;
    }
    if (job_.sqlFile) {
        // the file's statements go to the target schema, which need not exist here
        target_ = target;
        showStatement(QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = %1").arg(quotedName(target)));
        return true;
    }
    if (queryValue(db_, QStringLiteral("SELECT COUNT(*) FROM ALL_USERS WHERE USERNAME = %1")
                            .arg(sqlLiteral(target))) == QLatin1String("0")) {
        if (job_.dataPump) {
            log_.line(QStringLiteral("ORA-39083: Object type SCHEMA failed to create with error:\n"
                                     "ORA-01435: user does not exist\nSchema: %1")
                          .arg(target));
            ++errors_;
        } else {
            log_.warning(
                QStringLiteral("IMP-00003: ORACLE error 1435 encountered\nORA-01435: user does not exist"));
        }
        return false;
    }
    db_.ExecSQL(QStringLiteral("ALTER SESSION SET CURRENT_SCHEMA = %1").arg(quotedName(target)));
    target_ = target;
    if (!job_.dataPump) log_.line(QStringLiteral(". importing %1's objects into %2").arg(source, target));
    return true;
}

void ImportRunner::reportFailure(const QString& kind, const QString& name, const QString& sql, int code,
                                 const QString& message)
{
    ++errors_;
    if (job_.dataPump) {
        if (alreadyExists(code))
            log_.line(
                QStringLiteral("ORA-31684: Object type %1:%2 already exists")
                    .arg(objectType(kind, sql),
                         (target_.isEmpty() ? QString() : quotedName(target_) + u'.') + quotedName(dependentName(kind, name, sql))));
        else
            log_.line(QStringLiteral(
                          "ORA-39083: Object type %1 failed to create with error:\n%2\nFailing sql is:\n%3")
                          .arg(objectType(kind, sql), message, sql));
        return;
    }
    if (alreadyExists(code)) {
        log_.warning(QStringLiteral(
                         "IMP-00015: following statement failed because the object already exists:\n \"%1\"")
                         .arg(sql));
        return;
    }
    log_.warning(QStringLiteral("IMP-00017: following statement failed with ORACLE error %1:\n \"%2\"\n"
                                "IMP-00003: ORACLE error %1 encountered\n%3")
                     .arg(code)
                     .arg(sql, message));
}

void ImportRunner::importSchemaUser(const QString& source, const QString& sql)
{
    if (!job_.dataPump || !job_.metadata || !mayImportOthers_) return;
    if (!job_.fromUsers.isEmpty() && !job_.fromUsers.contains(source)) return;
    const QString target = job_.remap.value(source, source);
    const QString from = quotedName(source), to = quotedName(target);
    QString statement = sql;
    if (statement.startsWith(QStringLiteral("CREATE USER ") + from + u' ')) {
        if (queryValue(db_, QStringLiteral("SELECT COUNT(*) FROM ALL_USERS WHERE USERNAME = %1")
                                .arg(sqlLiteral(target))) != QLatin1String("0"))
            return; // there already: left as it is
        statement.replace(12, from.size(), to);
        if (execute(QStringLiteral("USER"), target, statement)) madeUsers_ << target;
        return;
    }
    if (!madeUsers_.contains(target)) return;
    // its quotas ("ALTER USER <user> QUOTA ...") and grants ("GRANT ... TO <user> [WITH ADMIN OPTION]")
    if (statement.startsWith(QStringLiteral("ALTER USER ") + from + u' ')) {
        statement.replace(11, from.size(), to);
    } else {
        // to this user alone: the grantee ends the statement, or only WITH ADMIN OPTION follows it
        const QString grantee = QStringLiteral(" TO ") + from;
        const qsizetype at = statement.lastIndexOf(grantee);
        if (!statement.startsWith(QLatin1String("GRANT ")) || at < 0) return;
        const QStringView rest = QStringView(statement).mid(at + grantee.size());
        if (!rest.isEmpty() && rest != QLatin1String(" WITH ADMIN OPTION")) return;
        statement.replace(at + 4, from.size(), to);
    }
    execute(statement.startsWith(QLatin1String("GRANT ")) ? QStringLiteral("SYSGRANT")
                                                          : QStringLiteral("USER"),
            target, statement);
}

void ImportRunner::showStatement(const QString& sql, const QString& kind)
{
    // stored code and triggers carry their own ';' and end, as a script runs them, on a '/' line
    const bool code = kind == QLatin1String("CODE") || kind == QLatin1String("TRIGGER");
    if (job_.sqlFile)
        job_.sqlFile->write((sql + (code ? QStringLiteral("\n/\n") : QStringLiteral(";\n"))).toUtf8());
    else
        log_.line(QStringLiteral(" \"%1\"").arg(sql));
}

bool ImportRunner::execute(const QString& kind, const QString& name, const QString& sql)
{
    if (job_.show) {
        showStatement(sql, kind);
        return true;
    }
    // a schema's statements make and change that schema's objects only
    if (!target_.isEmpty() && !confinedToSchema(sql, target_)) {
        reportFailure(kind, name, sql, 1031, QStringLiteral("ORA-01031: insufficient privileges"));
        return false;
    }
    try {
        db_.ExecSQL(sql);
    } catch (const EOCINativeError& e) {
        if (job_.ignore && alreadyExists(e.ErrorCode())) return true;
        reportFailure(kind, name, sql, e.ErrorCode(), e.Message());
        return false;
    }
    if (kind == QLatin1String("CODE") || kind == QLatin1String("VIEW")) {
        const QString status = queryValue(
            db_,
            QStringLiteral("SELECT MIN(STATUS) FROM ALL_OBJECTS WHERE OWNER = %1 AND OBJECT_NAME = %2 AND "
                           "OBJECT_TYPE NOT IN ('TABLE','INDEX')")
                .arg(sqlLiteral(target_), sqlLiteral(name)));
        if (status == QLatin1String("INVALID"))
            log_.warning(
                QStringLiteral("IMP-00041: Warning: object created with compilation warnings\n \"%1\"")
                    .arg(sql));
    }
    return true;
}

bool ImportRunner::executeGrant(const QString& name, const QString& sql, const QString& grantor)
{
    // A grant is made in its grantor's name, the owner's unless the dump names another (who
    // follows the schemas' mapping): the session acts as him for the statement, which the
    // server allows only an importer with BECOME USER and which gives the grant only if he
    // could make it.
    QString as = target_;
    if (!grantor.isEmpty()) {
        as = grantor;
        if (job_.dataPump) {
            as = job_.remap.value(grantor, grantor);
        } else {
            const qsizetype at = job_.fromUsers.indexOf(grantor);
            if (at >= 0 && at < job_.toUsers.size()) as = job_.toUsers[at];
        }
    }
    if (job_.show || as.isEmpty() || as == self_) return execute(QStringLiteral("GRANT"), name, sql);
    try {
        db_.ExecSQL(QStringLiteral("ALTER SESSION SET CURRENT_USER = %1").arg(quotedName(as)));
    } catch (const EOCINativeError& e) {
        reportFailure(QStringLiteral("GRANT"), name, sql, e.ErrorCode(), e.Message());
        return false;
    }
    const bool done = execute(QStringLiteral("GRANT"), name, sql);
    db_.ExecSQL(QStringLiteral("ALTER SESSION SET CURRENT_USER = %1").arg(quotedName(self_)));
    return done;
}

void ImportRunner::createTable(Table& t, const QString& sql)
{
    if (!job_.metadata) return;
    if (job_.show) {
        showStatement(sql);
        return;
    }
    if (job_.dataPump) {
        const bool exists =
            queryValue(db_, QStringLiteral("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = %1 AND "
                                           "TABLE_NAME = %2")
                                .arg(sqlLiteral(target_), sqlLiteral(t.name))) != QLatin1String("0");
        if (exists) {
            const QString action = job_.tableExists.isEmpty() ? QStringLiteral("SKIP") : job_.tableExists;
            const QString table = quotedName(target_) + u'.' + quotedName(t.name);
            if (action == QLatin1String("SKIP")) {
                ++errors_;
                log_.line(
                    QStringLiteral("ORA-39151: Table %1 exists. All dependent metadata and data will be "
                                   "skipped due to table_exists_action of skip")
                        .arg(table));
                t.skip = true;
                skippedTables_ << t.name;
                return;
            }
            if (action == QLatin1String("APPEND")) {
                log_.line(
                    QStringLiteral("Table %1 exists. Data will be appended to existing table "
                                   "but all dependent metadata will be skipped due to table_exists_action "
                                   "of append")
                        .arg(table));
                skippedTables_ << t.name;
                return;
            }
            if (action == QLatin1String("TRUNCATE")) {
                // a table another table's enabled foreign key references is not truncated
                // (ORA-02266): its rows and its data in the dump are left alone
                try {
                    db_.ExecSQL(QStringLiteral("TRUNCATE TABLE %1").arg(quotedName(t.name)));
                } catch (const EOCINativeError& e) {
                    ++errors_;
                    log_.line(QStringLiteral("ORA-39120: Table %1 can't be truncated, data will be skipped. "
                                             "Failing error is:\n%2")
                                  .arg(table, e.Message()));
                    t.skip = true;
                    skippedTables_ << t.name;
                    return;
                }
                log_.line(
                    QStringLiteral("Table %1 exists and has been truncated. Data will be loaded "
                                   "but all dependent metadata will be skipped due to table_exists_action "
                                   "of truncate")
                        .arg(table));
                skippedTables_ << t.name;
                return;
            }
            // REPLACE: the table goes for good (not into the recycle bin, where its triggers
            // would keep their names) and is made anew; the foreign keys of other tables on it
            // go, their rows stay
            try {
                db_.ExecSQL(
                    QStringLiteral("DROP TABLE %1 CASCADE CONSTRAINTS PURGE").arg(quotedName(t.name)));
            } catch (const EOCINativeError& e) {
                reportFailure(QStringLiteral("TABLE"), t.name, QStringLiteral("DROP TABLE ") + t.name,
                              e.ErrorCode(), e.Message());
                t.skip = true;
                return;
            }
        }
    }
    if (!confinedToSchema(sql, target_)) {
        reportFailure(QStringLiteral("TABLE"), t.name, sql, 1031,
                      QStringLiteral("ORA-01031: insufficient privileges"));
        t.skip = true;
        skippedTables_ << t.name;
        return;
    }
    try {
        db_.ExecSQL(sql);
    } catch (const EOCINativeError& e) {
        if (!job_.dataPump && job_.ignore && e.ErrorCode() == 955) return;
        reportFailure(QStringLiteral("TABLE"), t.name, sql, e.ErrorCode(), e.Message());
        t.skip = true;
        skippedTables_ << t.name;
    }
}

void ImportRunner::importRows(Table& t, DumpReader& in)
{
    in.readRowsStart();
    if (t.skip || !job_.rows || job_.show || target_.isEmpty() || t.insert.isEmpty()) {
        in.skipRows();
        return;
    }
    const int width = int(t.kinds.size());
    // A batch's values of a column as read, back to back, and the bind array made of them.
    struct Column {
        char kind;
        ByteArena arena;
        std::vector<size_t> offset;
        std::vector<ub4> length;
        std::vector<sb2> ind;
        std::vector<char> bind;
    };
    std::vector<Column> columns;
    columns.resize(size_t(width));
    for (int c = 0; c < width; ++c) {
        Column& col = columns[size_t(c)];
        col.kind = t.kinds[c].toLatin1();
        col.offset.resize(kArrayRows);
        col.length.resize(kArrayRows);
        col.ind.resize(kArrayRows);
    }

    const OciFunctions& f = db_.Api();
    auto lock = db_.Lock();
    OCIError* err = nullptr;
    OCIError* rowErr = nullptr;
    OCIStmt* stmt = nullptr;
    f.HandleAlloc(db_.Env(), reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    f.HandleAlloc(db_.Env(), reinterpret_cast<void**>(&rowErr), OCI_HTYPE_ERROR, 0, nullptr);
    f.HandleAlloc(db_.Env(), reinterpret_cast<void**>(&stmt), OCI_HTYPE_STMT, 0, nullptr);
    struct Free {
        const OciFunctions& f;
        OCIStmt* s;
        OCIError* e;
        OCIError* r;
        ~Free()
        {
            f.HandleFree(s, OCI_HTYPE_STMT);
            f.HandleFree(e, OCI_HTYPE_ERROR);
            f.HandleFree(r, OCI_HTYPE_ERROR);
        }
    } guard{f, stmt, err, rowErr};
    const QByteArray sql = t.insert.toUtf8();
    try {
        db_.Check(f.StmtPrepare(stmt, err, reinterpret_cast<const OraText*>(sql.constData()), ub4(sql.size()),
                                OCI_NTV_SYNTAX, OCI_DEFAULT),
                  err, stmt);
    } catch (const EOCINativeError& e) {
        reportFailure(QStringLiteral("TABLE_DATA"), t.name, t.insert, e.ErrorCode(), e.Message());
        in.skipRows();
        return;
    }

    qint64 imported = 0;
    int batch = 0;
    size_t batchBytes = 0;
    // The bind arrays of one execution hold each column's values in elements of its widest
    // value's size: rows go to the server in runs whose arrays stay within the buffer (a long
    // value goes in a run of its own), never sized as the widest value times the batch's rows.
    const size_t arrayLimit = size_t(std::max<qint64>(job_.arrayBytes, 64 * 1024));
    auto slotOf = [](const Column& col, size_t widest) {
        return col.kind == 'D' ? size_t(7) : 4 + widest + 1;
    };
    auto execute = [&](int first, int rows) {
        for (int c = 0; c < width; ++c) {
            Column& col = columns[size_t(c)];
            const bool date = col.kind == 'D';
            size_t widest = 0;
            for (int r = first; r < first + rows; ++r)
                widest = std::max<size_t>(widest, col.length[size_t(r)]);
            // a text or bytes value ends in a NUL inside its element: the server takes such a
            // text where it lies, without a copy
            const size_t slot = slotOf(col, widest);
            col.bind.resize(slot * size_t(rows));
            col.bind.shrink_to_fit();
            for (int r = 0; r < rows; ++r) {
                const size_t row = size_t(first + r);
                if (col.ind[row] < 0) continue;
                char* p = col.bind.data() + slot * size_t(r);
                const ub4 len = col.length[row];
                const char* value = col.arena.data() + col.offset[row];
                if (date) {
                    std::memcpy(p, value, std::min<size_t>(7, len));
                } else {
                    std::memcpy(p, &len, 4);
                    std::memcpy(p + 4, value, len);
                    p[4 + len] = 0;
                }
            }
            OCIBind* b = nullptr;
            const QByteArray name = QStringLiteral(":C%1").arg(c + 1).toLatin1();
            db_.Check(f.BindByName(stmt, &b, err, reinterpret_cast<const OraText*>(name.constData()),
                                   sb4(name.size()), col.bind.data(), sb4(slot),
                                   date              ? SQLT_DAT
                                   : col.kind == 'B' ? SQLT_LVB
                                                     : SQLT_LVC,
                                   col.ind.data() + first, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
                      err, stmt);
        }
        const sword rc = f.StmtExecute(db_.SvcCtx(), stmt, err, ub4(rows), 0, nullptr, nullptr, kBatchErrors);
        if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) db_.Check(rc, err, stmt);
        ub4 failed = 0;
        f.AttrGet(stmt, OCI_HTYPE_STMT, &failed, nullptr, kAttrNumDmlErrors, err);
        for (ub4 i = 0; i < failed; ++i) {
            void* handle = rowErr;
            if (f.ParamGet(err, OCI_HTYPE_ERROR, err, &handle, i) != OCI_SUCCESS) break;
            sb4 code = 0;
            char text[2048] = {};
            f.ErrorGet(handle, 1, nullptr, &code, reinterpret_cast<OraText*>(text), sizeof text - 1,
                       OCI_HTYPE_ERROR);
            QString message = QString::fromUtf8(text).trimmed();
            ++errors_;
            if (job_.dataPump)
                log_.line(
                    QStringLiteral("ORA-31693: Table data object %1.%2 failed to load/unload and is being "
                                   "skipped due to error:\n%3")
                        .arg(quotedName(target_), quotedName(t.name), message));
            else
                log_.warning(QStringLiteral("IMP-00019: row rejected due to ORACLE error %1\n"
                                            "IMP-00003: ORACLE error %1 encountered\n%2")
                                 .arg(code)
                                 .arg(message));
        }
        imported += rows - qint64(failed);
    };
    auto flush = [&] {
        if (batch == 0) return;
        std::vector<size_t> widest(static_cast<size_t>(width));
        for (int first = 0; first < batch;) {
            // the run grows while its arrays stay within the limit; a run has one row at least
            std::fill(widest.begin(), widest.end(), 0);
            int rows = 0;
            while (first + rows < batch) {
                size_t bytes = 0;
                for (int c = 0; c < width; ++c) {
                    const Column& col = columns[size_t(c)];
                    bytes +=
                        slotOf(col, std::max<size_t>(widest[size_t(c)], col.length[size_t(first + rows)])) *
                        size_t(rows + 1);
                }
                if (rows > 0 && bytes > arrayLimit) break;
                for (int c = 0; c < width; ++c)
                    widest[size_t(c)] =
                        std::max<size_t>(widest[size_t(c)], columns[size_t(c)].length[size_t(first + rows)]);
                ++rows;
            }
            execute(first, rows);
            first += rows;
        }
        if (job_.commit) db_.Check(f.TransCommit(db_.SvcCtx(), err, 0), err);
        for (Column& col : columns) {
            col.arena.clear();
            col.bind.clear();
        }
        batch = 0;
        batchBytes = 0;
    };

    QByteArray value;
    try {
        while (in.nextRow()) {
            const size_t row = size_t(batch);
            for (Column& col : columns) {
                const size_t at = col.arena.size();
                const bool present = in.readValue(&col.arena);
                const size_t size = col.arena.size() - at;
                col.offset[row] = at;
                col.length[row] = present ? ub4(size) : 0;
                col.ind[row] = present ? 0 : -1;
                batchBytes += size;
            }
            if (++batch >= kArrayRows || qint64(batchBytes) >= job_.arrayBytes) flush();
        }
        flush();
        db_.Check(f.TransCommit(db_.SvcCtx(), err, 0), err);
    } catch (const DumpError&) {
        // The rows not yet committed go; a row cut off was never inserted.
        f.TransRollback(db_.SvcCtx(), err, 0);
        throw;
    } catch (const EOCINativeError& e) {
        f.TransRollback(db_.SvcCtx(), err, 0);
        reportFailure(QStringLiteral("TABLE_DATA"), t.name, t.insert, e.ErrorCode(), e.Message());
        // The rest of this table's rows are passed over.
        try {
            while (in.nextRow())
                for (int c = 0; c < width; ++c)
                    in.readValue(&value);
        } catch (const DumpError&) {
            throw;
        }
        return;
    }
    if (job_.dataPump)
        log_.line(QStringLiteral(". . imported %1 %2 rows")
                      .arg((quotedName(target_) + u'.' + quotedName(t.name)).leftJustified(40),
                           QString::number(imported).rightJustified(10)));
    else
        log_.line(
            QStringLiteral(". . importing table %1%2 rows imported")
                .arg(quotedName(t.name).rightJustified(32), QString::number(imported).rightJustified(10)));
}

void ImportRunner::run(const ImportJob& job, DumpReader& in)
{
    job_ = job;
    self_ = sessionUser(db_);
    mayImportOthers_ = holdsRole(db_, {QStringLiteral("DBA"), QStringLiteral("IMP_FULL_DATABASE")});
    bool inSchema = false;
    Table table;
    QString line, pendingTag, pendingName, pendingGrantor;
    while (true) {
        if (!table.insert.isEmpty() && pendingTag.isEmpty() && in.atRows()) {
            importRows(table, in);
            table.insert.clear();
            continue;
        }
        if (!in.readLine(&line)) break;
        if (!pendingTag.isEmpty()) {
            const QString tag = pendingTag;
            pendingTag.clear();
            const QString grantor = std::exchange(pendingGrantor, QString());
            if (tag == QLatin1String("SCHEMAUSER")) {
                // a schema's user belongs to no schema (the one read before is not his)
                const QString schema = std::exchange(target_, QString());
                importSchemaUser(pendingName, line);
                target_ = schema;
                continue;
            }
            if (kDatabaseTags.contains(tag)) {
                if (job_.database && job_.metadata && mayImportOthers_ &&
                    (!kGrantTags.contains(tag) || job_.grants)) {
                    // database-wide objects belong to no schema
                    const QString schema = std::exchange(target_, QString());
                    execute(tag, pendingName, line);
                    target_ = schema;
                }
                continue;
            }
            if (!inSchema || !job_.metadata) continue;
            const bool tableTag = kTableTags.contains(tag);
            if (tableTag ? (!wantedTable(pendingName) || skippedTables_.contains(pendingName))
                         : !job_.tables.isEmpty())
                continue;
            if (!filterWanted(tag, pendingName, line)) {
                // an object left out takes its grants with it
                if (!tableTag) skippedTables_ << pendingName;
                continue;
            }
            if ((tag == QLatin1String("INDEX") && !job_.indexes) ||
                ((tag == QLatin1String("CONSTRAINT") || tag == QLatin1String("REFCONSTRAINT")) &&
                 !job_.constraints) ||
                (tag == QLatin1String("GRANT") && !job_.grants))
                continue;
            if (tag == QLatin1String("GRANT"))
                executeGrant(pendingName, line, grantor);
            else
                execute(tag, pendingName, line);
            continue;
        }
        if (line.startsWith(QLatin1String("GRANTOR \""))) {
            // who made the grant that follows, when not the object's owner
            pendingGrantor = unquoteName(line.mid(8));
            continue;
        }
        if (line.startsWith(QLatin1String("CONNECT "))) {
            inSchema = switchSchema(line.mid(8));
            table = Table();
            continue;
        }
        if (line.startsWith(QLatin1String("TABLE \""))) {
            table = Table();
            table.name = unquoteName(line.mid(6));
            table.skip = !inSchema || !wantedTable(table.name);
            if (inSchema && !job_.filter.wanted(QStringLiteral("TABLE"), table.name)) {
                table.skip = true;
                skippedTables_ << table.name;
            }
            continue;
        }
        if (line.startsWith(QLatin1String("COLUMNS "))) {
            // no table has more columns than this: a longer list is a damaged dump, refused
            // before anything is sized by it
            if (line.size() - 8 > kMaxColumns)
                throw DumpError("export file damaged: a table of more than 1000 columns");
            table.kinds = line.mid(8);
            continue;
        }
        if (line.startsWith(QLatin1String("INSERT INTO "))) {
            table.insert = line;
            continue;
        }
        if (line.startsWith(QLatin1String("CREATE TABLE ")) ||
            line.startsWith(QLatin1String("CREATE GLOBAL TEMPORARY TABLE "))) {
            if (!table.skip) createTable(table, line);
            continue;
        }
        const qsizetype space = line.indexOf(u' ');
        const QString tag = line.left(space);
        if (space > 0 &&
            (kTags.contains(tag) || kDatabaseTags.contains(tag) || tag == QLatin1String("SCHEMAUSER"))) {
            pendingTag = tag;
            pendingName = unquoteName(line.mid(space + 1));
            continue;
        }
        throw DumpError("export file damaged: unknown record");
    }
    if (!pendingTag.isEmpty()) throw DumpError("abnormal end of export file");
}

} // namespace zelvar::tools
