// What a full export writes ahead of the schemas: the tablespaces with their files, the
// profiles, the users with their quotas (a password only in its stored form, DBA_USERS.PASSWORD, as CREATE
// USER ... IDENTIFIED BY VALUES takes it back), the roles, and the system privileges and roles granted to
// those users and roles, the directories with their grants. The database's own tablespaces, users and roles,
// which every database has, are left out. After the schemas come the public synonyms of their objects and the
// public database links.
#include "tools/DumpFormat.h"
#include "tools/ExportRunner.h"
#include "tools/ToolLog.h"
#include "tools/ToolQueries.h"

namespace zelvar::tools {

namespace {

// Reads the DBA_ catalog views and turns their rows into CREATE, ALTER and GRANT statements, each
// passed to tagged() with a kind and an object name. Rows arrive as lists of strings indexed by
// their place in the SELECT list, so a changed query needs its indexes changed too. The full
// export writes definitions before the statements that refer to them: tablespaces and profiles,
// then users, roles and directories, then grants. A separate path does the same for one schema's
// owner, asking the catalog by name, and public synonyms and links have a pass of their own.
const QStringList kOwnTablespaces = {QStringLiteral("SYSTEM"), QStringLiteral("SYSAUX")};
// Being listed here stops the CREATE ROLE and also the grants made to the role, because the grant
// pass accepts only exported roles and users. A grant of such a role to an exported user is still
// written, since the role granted is not checked.
const QStringList kOwnRoles = {QStringLiteral("DBA"),
                               QStringLiteral("CONNECT"),
                               QStringLiteral("RESOURCE"),
                               QStringLiteral("SELECT_CATALOG_ROLE"),
                               QStringLiteral("EXECUTE_CATALOG_ROLE"),
                               QStringLiteral("DELETE_CATALOG_ROLE"),
                               QStringLiteral("EXP_FULL_DATABASE"),
                               QStringLiteral("IMP_FULL_DATABASE"),
                               QStringLiteral("RECOVERY_CATALOG_OWNER"),
                               QStringLiteral("SCHEDULER_ADMIN"),
                               QStringLiteral("AQ_ADMINISTRATOR_ROLE"),
                               QStringLiteral("AQ_USER_ROLE"),
                               QStringLiteral("GATHER_SYSTEM_STATISTICS"),
                               QStringLiteral("LOGSTDBY_ADMINISTRATOR"),
                               QStringLiteral("OEM_MONITOR"),
                               QStringLiteral("HS_ADMIN_ROLE"),
                               QStringLiteral("JAVASYSPRIV"),
                               QStringLiteral("JAVAUSERPRIV"),
                               QStringLiteral("PUBLIC")};

// One file of a tablespace: 'name' SIZE n [AUTOEXTEND ON NEXT n MAXSIZE n] (n in bytes).
QString fileClause(const QStringList& f, const QString& blockSize)
{
    // FILE_NAME, BYTES, AUTOEXTENSIBLE, INCREMENT_BY (blocks), MAXBYTES
    QString clause = QStringLiteral("%1 SIZE %2").arg(sqlLiteral(f[0]), f[1]);
    // INCREMENT_BY counts blocks while NEXT takes bytes, hence the product: 1280 blocks of 8192
    // bytes give NEXT 10485760. The factors are 64-bit because a large increment in bytes can
    // exceed 32 bits. MAXBYTES is in bytes already and goes in as it is.
    if (f[2] == QLatin1String("YES"))
        clause += QStringLiteral(" AUTOEXTEND ON NEXT %1 MAXSIZE %2")
                      .arg(QString::number(f[3].toLongLong() * blockSize.toLongLong()), f[4]);
    return clause;
}

} // namespace

// The names in users must be spelled as the catalog spells them, since they are compared exactly.
// Tablespaces, profiles, roles and directories are written whatever users holds; it limits only
// the user definitions and the grants.
void ExportRunner::exportDatabaseDefinitions(const QStringList& users)
{
    section(QStringLiteral(". exporting tablespace definitions"),
            QStringLiteral("Processing object type DATABASE_EXPORT/TABLESPACE"));
    for (const QStringList& ts :
         catalogRows(QStringLiteral("SELECT TABLESPACE_NAME, CONTENTS, TO_CHAR(BLOCK_SIZE), LOGGING, "
                                    "EXTENT_MANAGEMENT, STATUS FROM DBA_TABLESPACES"))) {
        if (kOwnTablespaces.contains(ts[0])) continue;
        // This one flag picks the view the files are read from, the TEMPFILE or DATAFILE keyword,
        // and whether a logging clause may follow.
        const bool temporary = ts[1] == QLatin1String("TEMPORARY");
        QStringList files;
        // One query per tablespace; ordering by FILE_ID keeps the files in a stable order in the
        // clause.
        for (const QStringList& f : catalogRows(
                 QStringLiteral("SELECT FILE_NAME, TO_CHAR(BYTES), AUTOEXTENSIBLE, "
                                "TO_CHAR(INCREMENT_BY), TO_CHAR(MAXBYTES) FROM %1 WHERE "
                                "TABLESPACE_NAME = %2 ORDER BY FILE_ID")
                     .arg(temporary ? QStringLiteral("DBA_TEMP_FILES") : QStringLiteral("DBA_DATA_FILES"),
                          sqlLiteral(ts[0]))))
            files << fileClause(f, ts[2]);
        // Without a file row the statement would have an empty file list, so the tablespace is
        // passed over.
        if (files.isEmpty()) continue;
        // The values are filled in by a single arg() call, which replaces the markers in one pass:
        // a file name that itself contains "%2" stays as it is. Chained calls would take it for a
        // marker.
        QString sql =
            QStringLiteral("CREATE %1TABLESPACE %2 %3 %4 BLOCKSIZE %5")
                .arg(temporary                        ? QStringLiteral("TEMPORARY ")
                     : ts[1] == QLatin1String("UNDO") ? QStringLiteral("UNDO ")
                                                      : QString(),
                     quotedName(ts[0]), temporary ? QStringLiteral("TEMPFILE") : QStringLiteral("DATAFILE"),
                     files.join(QStringLiteral(", ")), ts[2]);
        // The column holds the clause itself, LOGGING or NOLOGGING. Temporary and undo tablespaces
        // take no such clause when created.
        if (!temporary && ts[1] != QLatin1String("UNDO")) sql += u' ' + ts[3];
        sql += QStringLiteral(" EXTENT MANAGEMENT ") + ts[4];
        if (ts[5] == QLatin1String("OFFLINE")) sql += QStringLiteral(" OFFLINE");
        tagged(QStringLiteral("TABLESPACE"), ts[0], sql);
        // CREATE TABLESPACE has no read-only clause, unlike OFFLINE above, so this state needs a
        // second statement after the first, under the same kind and name.
        if (ts[5] == QLatin1String("READ ONLY"))
            tagged(QStringLiteral("TABLESPACE"), ts[0],
                   QStringLiteral("ALTER TABLESPACE %1 READ ONLY").arg(quotedName(ts[0])));
    }

    section(QStringLiteral(". exporting profiles"),
            QStringLiteral("Processing object type DATABASE_EXPORT/PROFILE"));
    // The catalog gives one row per limit, but a profile is one statement. The name and limits of
    // the profile being gathered are held here until a row with another name arrives.
    QString profile;
    QStringList limits;
    auto writeProfile = [&] {
        // An empty name means nothing has been gathered yet: the case at the first row, and after
        // the loop when the query gave no rows.
        if (profile.isEmpty()) return;
        tagged(QStringLiteral("PROFILE"), profile,
               QStringLiteral("CREATE PROFILE %1 LIMIT %2").arg(quotedName(profile), limits.join(u' ')));
    };
    // The order by PROFILE is required, not cosmetic: rows of one profile must be adjacent, or it
    // would be written as several CREATE PROFILE statements. DEFAULT is left out because every
    // database has it.
    for (const QStringList& p :
         catalogRows(QStringLiteral("SELECT PROFILE, RESOURCE_NAME, LIMIT FROM DBA_PROFILES WHERE PROFILE "
                                    "<> 'DEFAULT' ORDER BY PROFILE, RESOURCE_NAME"))) {
        // For rows A, A, B the first finds nothing to write and starts A, the second only adds a
        // limit, and the third writes A with both limits before starting B. The write must come
        // before profile and limits are replaced.
        if (p[0] != profile) {
            writeProfile();
            profile = p[0];
            limits.clear();
        }
        // A resource name needs a value after it, so an empty limit is written as DEFAULT, which
        // defers to the DEFAULT profile.
        limits << p[1] + u' ' + (p[2].isEmpty() ? QStringLiteral("DEFAULT") : p[2]);
    }
    // No further change of name follows the last profile, so it is written here.
    writeProfile();

    section(QStringLiteral(". exporting user definitions"),
            QStringLiteral("Processing object type DATABASE_EXPORT/USER"));
    for (const QStringList& u :
         catalogRows(QStringLiteral("SELECT USERNAME, PASSWORD, DEFAULT_TABLESPACE, TEMPORARY_TABLESPACE, "
                                    "PROFILE, ACCOUNT_STATUS FROM DBA_USERS ORDER BY USER_ID, USERNAME"))) {
        if (!users.contains(u[0])) continue;
        // The stored form is the only way the password travels, so without it no CREATE USER can
        // be built. The continue also passes over the quotas, whose ALTER USER needs the user to
        // exist.
        if (u[1].isEmpty()) {
            log_.warning(
                QStringLiteral("Note: the password of user %1 cannot be read; the user is not exported")
                    .arg(u[0]));
            continue;
        }
        QString sql = QStringLiteral("CREATE USER %1 IDENTIFIED BY VALUES %2 DEFAULT TABLESPACE %3 "
                                     "TEMPORARY TABLESPACE %4")
                          .arg(quotedName(u[0]), sqlLiteral(u[1]), quotedName(u[2]), quotedName(u[3]));
        if (!u[4].isEmpty() && u[4] != QLatin1String("DEFAULT"))
            sql += QStringLiteral(" PROFILE ") + quotedName(u[4]);
        // The status can combine both states, as "EXPIRED & LOCKED" does, so each word is looked
        // for separately and both clauses may be added. Searching within the text also catches
        // variants such as "LOCKED(TIMED)".
        if (u[5].contains(QLatin1String("LOCKED"))) sql += QStringLiteral(" ACCOUNT LOCK");
        if (u[5].contains(QLatin1String("EXPIRED"))) sql += QStringLiteral(" PASSWORD EXPIRE");
        tagged(QStringLiteral("USER"), u[0], sql);
        // Quotas follow as ALTER USER statements, one per tablespace. A MAX_BYTES of -1 means no
        // limit and becomes UNLIMITED; any other value is a number of bytes, so 10485760 gives
        // QUOTA 10485760.
        for (const QStringList& q :
             catalogRows(QStringLiteral("SELECT TABLESPACE_NAME, TO_CHAR(MAX_BYTES) FROM DBA_TS_QUOTAS WHERE "
                                        "USERNAME = %1 ORDER BY TABLESPACE_NAME")
                             .arg(sqlLiteral(u[0]))))
            tagged(QStringLiteral("USER"), u[0],
                   QStringLiteral("ALTER USER %1 QUOTA %2 ON %3")
                       .arg(quotedName(u[0]),
                            q[1] == QLatin1String("-1") ? QStringLiteral("UNLIMITED") : q[1],
                            quotedName(q[0])));
    }

    section(QStringLiteral(". exporting roles"),
            QStringLiteral("Processing object type DATABASE_EXPORT/ROLE"));
    // Collects the roles written here; the grant pass below uses it to accept a grantee and to
    // tell roles from users.
    QStringList roles;
    for (const QStringList& r :
         catalogRows(QStringLiteral("SELECT ROLE, PASSWORD_REQUIRED FROM DBA_ROLES ORDER BY ROLE"))) {
        if (kOwnRoles.contains(r[0])) continue;
        roles << r[0];
        QString sql = QStringLiteral("CREATE ROLE ") + quotedName(r[0]);
        if (r[1] == QLatin1String("EXTERNAL")) sql += QStringLiteral(" IDENTIFIED EXTERNALLY");
        if (r[1] == QLatin1String("GLOBAL")) sql += QStringLiteral(" IDENTIFIED GLOBALLY");
        tagged(QStringLiteral("ROLE"), r[0], sql);
    }

    section(QStringLiteral(". exporting directory aliases"),
            QStringLiteral("Processing object type DATABASE_EXPORT/DIRECTORY/DIRECTORY"));
    const auto directories = catalogRows(
        QStringLiteral("SELECT DIRECTORY_NAME, DIRECTORY_PATH FROM DBA_DIRECTORIES ORDER BY DIRECTORY_NAME"));
    for (const QStringList& d : directories) {
        // every database has its own export folder, at a path of its own
        if (d[0] == QLatin1String("DATA_PUMP_DIR")) continue;
        tagged(QStringLiteral("DIRECTORY"), d[0],
               QStringLiteral("CREATE DIRECTORY %1 AS %2").arg(quotedName(d[0]), sqlLiteral(d[1])));
    }
    // This leaves the whole function, so the directory grants at the end are skipped too. Anything
    // added below depends on the grants option.
    if (!job_.grants) return;
    // The grants to the users and roles written above, the roles' own first (a user's grant
    // of a role may come with privileges the role passes on).
    auto grantee = [&](const QString& name) { return roles.contains(name) || users.contains(name); };
    // Both lists are read once up front, as the loop below goes over each of them twice.
    const auto systemPrivileges = catalogRows(QStringLiteral(
        "SELECT GRANTEE, PRIVILEGE, ADMIN_OPTION FROM DBA_SYS_PRIVS ORDER BY GRANTEE, PRIVILEGE"));
    const auto roleGrants = catalogRows(
        QStringLiteral("SELECT GRANTEE, GRANTED_ROLE, ADMIN_OPTION FROM DBA_ROLE_PRIVS ORDER BY GRANTEE, "
                       "GRANTED_ROLE"));
    // The resulting order is privileges to roles, roles to roles, privileges to users, roles to
    // users.
    for (const bool toRoles : {true, false})
        for (const auto* list : {&systemPrivileges, &roleGrants})
            for (const QStringList& g : *list) {
                // The second test keeps each accepted row to exactly one of the two passes, so no
                // grant is written twice.
                if (!grantee(g[0]) || roles.contains(g[0]) != toRoles) continue;
                // The list's address tells which kind of row this is. A role is a name and gets
                // quoted; a privilege such as CREATE SESSION is made of keywords and must stay
                // bare.
                const QString what = list == &roleGrants ? quotedName(g[1]) : g[1];
                QString sql = QStringLiteral("GRANT %1 TO %2").arg(what, quotedName(g[0]));
                if (g[2] == QLatin1String("YES")) sql += QStringLiteral(" WITH ADMIN OPTION");
                tagged(QStringLiteral("SYSGRANT"), g[0], sql);
            }
    // The directories' grants to the users and roles above, the export folder's among them.
    for (const QStringList& g : catalogRows(
             QStringLiteral("SELECT P.GRANTEE, P.TABLE_NAME, P.PRIVILEGE, P.GRANTABLE FROM DBA_TAB_PRIVS P "
                            "JOIN DBA_DIRECTORIES D ON D.DIRECTORY_NAME = P.TABLE_NAME WHERE P.OWNER = "
                            "'SYS' ORDER BY P.TABLE_NAME, P.GRANTEE, P.PRIVILEGE"))) {
        // PUBLIC is in kOwnRoles and so never enters roles; it has to be admitted by name for
        // directories open to everyone.
        if (!grantee(g[0]) && g[0] != QLatin1String("PUBLIC")) continue;
        QString sql =
            QStringLiteral("GRANT %1 ON DIRECTORY %2 TO %3").arg(g[2], quotedName(g[1]), quotedName(g[0]));
        // Directory privileges are object privileges, which are passed on WITH GRANT OPTION, not
        // the ADMIN OPTION of system privileges and roles.
        if (g[3] == QLatin1String("YES")) sql += QStringLiteral(" WITH GRANT OPTION");
        tagged(QStringLiteral("DIRGRANT"), g[1], sql);
    }
}

// Writes one owner's user definition, quotas, roles and system privileges, all under the kind
// SCHEMAUSER and the owner's name. The CREATE USER goes first because every later statement names
// that user.
void ExportRunner::exportSchemaUser(const QString& owner)
{
    const auto u =
        catalogRows(QStringLiteral("SELECT PASSWORD, DEFAULT_TABLESPACE, TEMPORARY_TABLESPACE, PROFILE, "
                                   "ACCOUNT_STATUS FROM DBA_USERS WHERE USERNAME = %1")
                        .arg(sqlLiteral(owner)));
    // The emptiness test must come first, as u[0] is valid only when a row was found. Returning
    // here also keeps quotas and grants from being written for a user that is not created.
    if (u.isEmpty() || u[0][0].isEmpty()) return;
    QString sql = QStringLiteral("CREATE USER %1 IDENTIFIED BY VALUES %2 DEFAULT TABLESPACE %3 "
                                 "TEMPORARY TABLESPACE %4")
                      .arg(quotedName(owner), sqlLiteral(u[0][0]), quotedName(u[0][1]), quotedName(u[0][2]));
    if (!u[0][3].isEmpty() && u[0][3] != QLatin1String("DEFAULT"))
        sql += QStringLiteral(" PROFILE ") + quotedName(u[0][3]);
    if (u[0][4].contains(QLatin1String("LOCKED"))) sql += QStringLiteral(" ACCOUNT LOCK");
    tagged(QStringLiteral("SCHEMAUSER"), owner, sql);
    for (const QStringList& q :
         catalogRows(QStringLiteral("SELECT TABLESPACE_NAME, TO_CHAR(MAX_BYTES) FROM DBA_TS_QUOTAS WHERE "
                                    "USERNAME = %1 ORDER BY TABLESPACE_NAME")
                         .arg(sqlLiteral(owner))))
        tagged(QStringLiteral("SCHEMAUSER"), owner,
               QStringLiteral("ALTER USER %1 QUOTA %2 ON %3")
                   .arg(quotedName(owner), q[1] == QLatin1String("-1") ? QStringLiteral("UNLIMITED") : q[1],
                        quotedName(q[0])));
    // Both queries give the same three columns, the last a constant marking roles 'R' and
    // privileges 'S', so one loop body serves both.
    for (const char* query : {"SELECT GRANTED_ROLE, ADMIN_OPTION, 'R' FROM DBA_ROLE_PRIVS WHERE GRANTEE = %1 "
                              "ORDER BY GRANTED_ROLE",
                              "SELECT PRIVILEGE, ADMIN_OPTION, 'S' FROM DBA_SYS_PRIVS WHERE GRANTEE = %1 "
                              "ORDER BY PRIVILEGE"})
        for (const QStringList& g : catalogRows(QString::fromLatin1(query).arg(sqlLiteral(owner)))) {
            // The marker decides the quoting: only a role is a name, while a privilege is written
            // as keywords.
            QString grant = QStringLiteral("GRANT %1 TO %2")
                                .arg(g[2] == QLatin1String("R") ? quotedName(g[0]) : g[0], quotedName(owner));
            if (g[1] == QLatin1String("YES")) grant += QStringLiteral(" WITH ADMIN OPTION");
            tagged(QStringLiteral("SCHEMAUSER"), owner, grant);
        }
}

void ExportRunner::exportPublicDefinitions()
{
    // The public synonyms of the exported users' objects (those of the database's own objects
    // come with every database), written after the schemas, as they name their objects.
    section(QStringLiteral(". exporting public synonyms"),
            QStringLiteral("Processing object type DATABASE_EXPORT/SCHEMA/PUBLIC_SYNONYM/SYNONYM"));
    const QStringList& own = databaseOwnUsers();
    for (const QStringList& s :
         catalogRows(QStringLiteral("SELECT SYNONYM_NAME, TABLE_OWNER, TABLE_NAME, DB_LINK FROM DBA_SYNONYMS "
                                    "WHERE OWNER = 'PUBLIC' ORDER BY SYNONYM_NAME"))) {
        // The owner is compared only when there is no link. With a link it names a user of the
        // remote database, so a synonym for SYS objects over a link is kept.
        if (s[3].isEmpty() && own.contains(s[1])) continue;
        // Builds owner.object@link from the parts present: owner A, object T and link L give
        // A.T@L, and without an owner T@L.
        QString target = (s[1].isEmpty() ? QString() : quotedName(s[1]) + u'.') + quotedName(s[2]);
        if (!s[3].isEmpty()) target += u'@' + s[3];
        tagged(QStringLiteral("PUBSYNONYM"), s[0],
               QStringLiteral("CREATE PUBLIC SYNONYM %1 FOR %2").arg(quotedName(s[0]), target));
    }
    section(QStringLiteral(". exporting public database links"),
            QStringLiteral("Processing object type DATABASE_EXPORT/SCHEMA/DB_LINK"));
    for (const QStringList& l :
         catalogRows(QStringLiteral("SELECT DB_LINK, USERNAME, HOST FROM DBA_DB_LINKS WHERE OWNER = 'PUBLIC' "
                                    "ORDER BY DB_LINK"))) {
        QString sql = QStringLiteral("CREATE PUBLIC DATABASE LINK ") + l[0];
        // The server keeps no password of a link, so there is none to carry: the link is
        // made again with the same user and an empty stored form.
        if (!l[1].isEmpty())
            sql += QStringLiteral(" CONNECT TO %1 IDENTIFIED BY VALUES ''").arg(quotedName(l[1]));
        // HOST is the connect string and goes in as a literal; when it is empty the whole USING
        // clause is left out.
        if (!l[2].isEmpty()) sql += QStringLiteral(" USING ") + sqlLiteral(l[2]);
        tagged(QStringLiteral("PUBLINK"), l[0], sql);
    }
}

} // namespace zelvar::tools
