#pragma once
// The export of schemas, tables or the whole database into a dump file, shared by the
// classic export and the data-pump export. Definitions are rebuilt from the data
// dictionary as statements without a schema (the dump's "CONNECT" line names it), in
// the order an import replays them: sequences, then per table its definition, rows,
// indexes, its own constraints and comments, then the foreign keys, synonyms, views and
// stored code in the order they were made, the grants and last the triggers. A full
// export begins with the tablespaces, users, roles and their system privileges and roles.
#include "tools/ObjectFilter.h"

#include <QHash>
#include <QString>
#include <QStringList>

class TOCIDatabase;

namespace zelvar::tools {

class DumpWriter;
class ToolLog;

struct ExportJob {
    enum Mode { Users, Tables, Full };
    Mode mode = Users;
    QStringList owners; // Users mode
    QStringList tables; // Tables mode: "TABLE" or "OWNER.TABLE", "%" as a wildcard
    bool rows = true;
    bool metadata = true; // definitions (off: rows only)
    bool grants = true;
    bool indexes = true;
    bool constraints = true;
    bool triggers = true;
    bool comments = true;
    bool dataPump = false; // the data-pump export's messages
    ObjectFilter filter;   // data pump: EXCLUDE or INCLUDE
    // data pump: QUERY, a WHERE (or ORDER BY) clause for the rows of the table named (of any
    // owner when owner is empty; every table when both are empty)
    struct RowQuery {
        QString owner;
        QString table;
        QString clause;
    };
    QList<RowQuery> queries;
};

// The database's own users, never part of a full export.
const QStringList& databaseOwnUsers();

class ExportRunner {
public:
    ExportRunner(TOCIDatabase& db, ToolLog& log);
    // Writes the job's objects; a failure that ends the export throws (EOCINativeError,
    // DumpError). Objects that cannot be read are logged as warnings.
    void run(const ExportJob& job, DumpWriter& out);
    // The users a full export takes: all but the database's own.
    QStringList fullExportUsers();
    qint64 tablesExported() const { return tables_; }

private:
    void exportSchema(const QString& owner, const QStringList& tables, bool wholeSchema);
    void exportTable(const QString& owner, const QString& table);
    void exportRows(const QString& owner, const QString& table);
    void exportIndexes(const QString& owner, const QString& table);
    void exportConstraints(const QString& owner, const QString& table, bool foreign);
    // The NOT NULL constraints of the table's columns: column name -> constraint name. Only a
    // check the server made of a column's NOT NULL ('"COL" IS NOT NULL' on a column that is
    // not nullable) counts; any other check, "EXPR IS NOT NULL" included, is a check of its own.
    QHash<QString, QString> notNullConstraints(const QString& owner, const QString& table);
    void exportComments(const QString& owner, const QString& table);
    void exportGrants(const QString& owner, const QString& object);
    void exportTriggers(const QString& owner, const QString& table);
    void exportSequences(const QString& owner);
    void exportStoredObjects(const QString& owner);
    // A full export's definitions ahead of the schemas (ExportDatabase.cpp).
    void exportDatabaseDefinitions(const QStringList& users);
    // A data-pump schema export by a user who reads the whole dictionary: the schema's user
    // (its password as the stored form), its quotas and its system and role grants, so that
    // the import can make a dropped user again.
    void exportSchemaUser(const QString& owner);
    // A full export's public synonyms and links, after the schemas (ExportDatabase.cpp).
    void exportPublicDefinitions();
    void tagged(const QString& kind, const QString& name, const QString& statement);
    // Catalog queries: who may read the DBA_ views (a DBA, the export role) reads them in
    // place of the ALL_ views, which show only what the user may use.
    QList<QStringList> catalogRows(const QString& sql);
    QString catalogValue(const QString& sql);
    void section(const QString& classic, const QString& dataPump);

    TOCIDatabase& db_;
    ToolLog& log_;
    DumpWriter* out_ = nullptr;
    ExportJob job_;
    qint64 tables_ = 0;
    bool catalog_ = false;
};

} // namespace zelvar::tools
