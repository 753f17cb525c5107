#pragma once
// The import of a dump file written by ExportRunner, shared by the classic import and
// the data-pump import: it replays the dump's statements in each chosen schema (the
// session's current schema switched to the target), inserts the rows in arrays, and
// reports each failed statement the way its tool does.
#include "tools/ObjectFilter.h"

#include <QMap>
#include <QString>
#include <QStringList>

class QIODevice;
class TOCIDatabase;

namespace zelvar::tools {

class DumpReader;
class ToolLog;

struct ImportJob {
    bool full = false;
    bool database = false;        // replay a full export's tablespaces, users, roles and their grants
    QStringList fromUsers;        // the dump's schemas to import (all when empty and full)
    QStringList toUsers;          // their targets by position (the same name when missing)
    QMap<QString, QString> remap; // data pump: source schema -> target schema
    QStringList tables;           // only these tables ("%" as a wildcard); empty: all
    bool rows = true;
    bool metadata = true;
    bool grants = true;
    bool indexes = true;
    bool constraints = true;
    bool ignore = false; // classic: an existing object is no error, rows go into it
    bool commit = false; // commit after every array (else after every table)
    bool show = false;   // list the statements only
    // data pump: with show, the statements go to this file, each ended by ';' (stored code by a
    // '/' line), in place of
    // the log; the target schemas are not looked up, as nothing is run in them
    QIODevice* sqlFile = nullptr;
    QString tableExists; // data pump: SKIP, APPEND, TRUNCATE or REPLACE
    qint64 arrayBytes = 4 << 20;
    bool dataPump = false;
    ObjectFilter filter; // data pump: EXCLUDE or INCLUDE
};

// Whether the dump at path holds a schema other than its exporter's: its exporter was privileged
// to export other users' schemas, and only a privileged importer may read it.
bool dumpHoldsOthersSchemas(const QString& path, const QString& exporter);

class ImportRunner {
public:
    ImportRunner(TOCIDatabase& db, ToolLog& log);
    // Replays the dump after its header. A damaged or cut-off dump throws DumpError
    // after the rows of the table at hand are rolled back (COMMIT=N) or the whole
    // arrays committed so far are kept (COMMIT=Y).
    void run(const ImportJob& job, DumpReader& in);
    // Statements that failed (data pump: the job's errors).
    int errors() const { return errors_; }
    // Schemas of the dump the job reached with no target to import into.
    QStringList skippedSchemas() const { return skipped_; }

private:
    struct Table;
    bool switchSchema(const QString& source);
    bool wantedTable(const QString& name) const;
    // Whether EXCLUDE/INCLUDE keep the tagged statement (a table's dependents by their own name).
    bool filterWanted(const QString& tag, const QString& name, const QString& sql) const;
    void createTable(Table& t, const QString& sql);
    void importRows(Table& t, DumpReader& in);
    // Runs a statement; false when it failed (reported).
    bool execute(const QString& kind, const QString& name, const QString& sql);
    // An object grant, made in the name of grantor (empty: the object's owner).
    bool executeGrant(const QString& name, const QString& sql, const QString& grantor);
    void reportFailure(const QString& kind, const QString& name, const QString& sql, int code,
                       const QString& message);
    // A schema export's user (SCHEMAUSER lines): made again under its target name when it is
    // missing and the importer may make users; its quotas and grants follow only then.
    void importSchemaUser(const QString& source, const QString& sql);
    // A statement listed in place of being run (show).
    void showStatement(const QString& sql, const QString& kind = QString());

    TOCIDatabase& db_;
    ToolLog& log_;
    ImportJob job_;
    QString target_; // the schema statements go to; empty while a schema is skipped
    QString source_;
    QStringList skipped_;
    QStringList skippedTables_; // of the schema at hand: their dependents are skipped too
    int errors_ = 0;
    bool mayImportOthers_ = false;
    QString self_;
    QStringList madeUsers_; // target users this import made
};

} // namespace zelvar::tools
