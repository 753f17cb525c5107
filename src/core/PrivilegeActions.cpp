/*
 * Turns requests on privileges, users, sessions and instance settings into single SQL statements,
 * runs them and records the outcome in the event log. Most functions go through runAction and
 * return false when it fails, writing a success event, where they have one, only afterwards. The
 * two revokes that use runReraised throw the database error instead, so their callers must catch
 * it. Names are quoted or checked here, but Privilege, Clause and Value enter the statement as
 * given and must already be valid SQL text.
 */
#include "core/PrivilegeActions.h"

#include "core/EventLog.h"
#include "core/ObjectActions.h"
#include "core/ObjectTypes.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"

#include <QRegularExpression>

using zelvar::core::actionName;
using zelvar::core::runAction;

namespace {

const QString privilegeActionsTagComment = QStringLiteral("/* Zelvar */ ");

// "ON owner.name" by the output schema setting, or "ON DIRECTORY name".
QString onObject(int TypeCode, const QString& Owner, const QString& Name)
{
    // A directory belongs to no schema, so Owner is not used for it.
    if (TypeCode == 36) return QStringLiteral(" ON DIRECTORY ") + actionName(Name);
    return QStringLiteral(" ON ") + QualifyObjectName(Owner, Name);
}

// A grantee as it goes into GRANT / REVOKE: a name typed plain is taken upper-case, and
// a name that is not a plain identifier (or comes in double quotes already) is quoted, so
// that no grantee text can change the statement.
QString granteeName(const QString& Grantee)
{
    // The length test keeps a lone double quote from counting as both the opening and the closing
    // one. A plain scott becomes SCOTT, while "scott" typed in quotes keeps its lower case.
    const bool quoted =
        Grantee.size() >= 2 && Grantee.startsWith(QLatin1Char('"')) && Grantee.endsWith(QLatin1Char('"'));
    return actionName(quoted ? Grantee : zelvar::core::upperAscii(Grantee));
}

// Works on its own copy of the text, so A"B gives "A""B" and the caller's string stays as it was.
// The case is kept too: the name must be spelled exactly as the dictionary holds it.
QString doubleQuoted(QString text)
{
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// For values that SQL takes as string literals, such as file names: O'X gives 'O''X'.
QString singleQuoted(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// A refused input: shown and logged like a failed statement, nothing sent.
bool refuse(const QString& tag, const QString& message)
{
    // Always returns false, so a caller can return this call directly as its own result.
    ShowMsg(message, 1);
    WriteEventLog(2, tag, message);
    return false;
}

// Runs a statement whose database error is logged and then raised again.
void runReraised(const QString& statement)
{
    // Parameter and macro checks are off so that a colon or macro character inside a quoted name
    // stays plain text. The query is released before the handler runs, and the bare throw passes
    // on the original exception. The log tag is fixed because both callers are revokes.
    try {
        std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
        q->SetParamCheck(false);
        q->SetMacroCheck(false);
        q->SQL.Assign(QStringList{statement});
        q->ExecSQL();
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("REVOKE"), e.Message());
        throw;
    }
}

// Oracle reuses a SID after a session ends, so the serial number is needed to name one particular
// session.
QString sessionPair(int Sid, int Serial)
{
    return QString::number(Sid) + QStringLiteral(", ") + QString::number(Serial);
}

} // namespace

bool GrantObjectPrivilege(int TypeCode, const QString& Owner, const QString& Name, const QString& Privilege,
                          const QString& Grantee, bool GrantOption)
{
    QString statement = QStringLiteral("GRANT ") + Privilege + onObject(TypeCode, Owner, Name) +
                        QStringLiteral(" TO ") + granteeName(Grantee);
    if (GrantOption) statement += QStringLiteral(" WITH GRANT OPTION");
    if (!runAction({statement}, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ権限付与(GRANT)"))) return false;
    // The four-argument form of arg fills all places in one pass, so a percent sign with a digit
    // inside a name is not taken for another placeholder.
    QString message =
        QStringLiteral("%1.%2に%3権限を付与しました。(%4)").arg(Owner, Name, Privilege, Grantee);
    if (GrantOption) message += QStringLiteral("/WITH GRANT OPTION");
    WriteEventLog(0, QStringLiteral("GRANT"), message);
    return true;
}

bool RevokeObjectPrivilege(int TypeCode, const QString& Owner, const QString& Name, const QString& Privilege,
                           const QString& Grantee, bool Cascade, bool Force)
{
    QString statement = QStringLiteral("REVOKE ") + Privilege + onObject(TypeCode, Owner, Name) +
                        QStringLiteral(" FROM ") + granteeName(Grantee);
    // CASCADE CONSTRAINTS also drops the foreign keys the grantee built on a revoked REFERENCES
    // privilege; FORCE revokes EXECUTE on a type that still has dependents. When both are set they
    // must stand in this order.
    if (Cascade) statement += QStringLiteral(" CASCADE CONSTRAINTS");
    if (Force) statement += QStringLiteral(" FORCE");
    if (!runAction({statement}, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ権限取消(REVOKE)"))) return false;
    WriteEventLog(0, QStringLiteral("REVOKE"),
                  QStringLiteral("%1.%2の%3権限を取り消しました。(%4)").arg(Owner, Name, Privilege, Grantee));
    return true;
}

bool RevokeAllObjectPrivileges(int TypeCode, const QString& Owner, const QString& Name,
                               const QString& Grantee)
{
    // Ends in true or an exception, never false. No success event is written here.
    runReraised(QStringLiteral("REVOKE ALL PRIVILEGES") + onObject(TypeCode, Owner, Name) +
                QStringLiteral(" FROM ") + granteeName(Grantee));
    return true;
}

bool RevokeSystemPrivilege(const QString& Privilege, const QString& Grantee)
{
    // The grantee is quoted without upper-casing, unlike in the object privilege functions, so a
    // user SCOTT must be passed as SCOTT.
    runReraised(privilegeActionsTagComment +
                QStringLiteral("REVOKE %1 FROM %2").arg(Privilege, doubleQuoted(Grantee)));
    WriteEventLog(0, QStringLiteral("REVOKE (%1/%2)").arg(Privilege, Grantee),
                  QStringLiteral("システム権限を取り消しました"));
    return true;
}

bool AlterUser(const QString& User, const QString& Clause)
{
    // No success event is written here; the result is simply that of runAction.
    return runAction({QStringLiteral("ALTER USER ") + actionName(User) + QLatin1Char(' ') + Clause},
                     QStringLiteral("ALTER USER"));
}

bool KillSession(bool Kill, int Sid, int Serial)
{
    // Oracle expects both numbers inside one literal, such as '12, 345'. Killing rolls the
    // session's open transaction back, while POST_TRANSACTION lets it finish first.
    const QString pair = QLatin1Char('\'') + sessionPair(Sid, Serial) + QLatin1Char('\'');
    const QString statement =
        Kill ? privilegeActionsTagComment + QStringLiteral("ALTER SYSTEM KILL SESSION ") + pair
             : privilegeActionsTagComment + QStringLiteral("ALTER SYSTEM DISCONNECT SESSION ") + pair +
                   QStringLiteral(" POST_TRANSACTION");
    const QString tag = QStringLiteral("ALTER SYSTEM");
    if (!runAction({statement}, tag)) return false;
    WriteEventLog(
        0, tag, QStringLiteral("セッションを切断しました。(") + sessionPair(Sid, Serial) + QLatin1Char(')'));
    return true;
}

bool SetSqlTrace(bool On, int Sid, int Serial)
{
    const QString tag = QStringLiteral("SET SQL TRACE");
    // The final semicolon belongs to the PL/SQL block and must stay, whereas the plain SQL
    // statements here are sent without one.
    if (!runAction({privilegeActionsTagComment +
                    QStringLiteral("BEGIN SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(%1, %2, %3); END;")
                        .arg(QString::number(Sid), QString::number(Serial),
                             On ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))},
                   tag))
        return false;
    WriteEventLog(
        0, tag,
        (On ? QStringLiteral("トレースを開始しました。(") : QStringLiteral("トレースを終了しました。(")) +
            sessionPair(Sid, Serial) + QLatin1Char(')'));
    return true;
}

bool AlterDatafile(const QString& FileName, const QString& Clause)
{
    const QString tag = QStringLiteral("ALTER DATABASE");
    if (!runAction(
            {QStringLiteral("ALTER DATABASE DATAFILE ") + singleQuoted(FileName) + QLatin1Char(' ') + Clause},
            tag))
        return false;
    WriteEventLog(0, tag,
                  QStringLiteral("データファイルを変更しました。(") + FileName + QStringLiteral(", ") +
                      Clause + QLatin1Char(')'));
    return true;
}

bool AlterTablespace(const QString& Tablespace, const QString& Clause)
{
    const QString tag = QStringLiteral("ALTER TABLESPACE");
    // A tablespace is an identifier and takes double quotes, unlike the data file name above,
    // which is a literal.
    if (!runAction(
            {QStringLiteral("ALTER TABLESPACE ") + doubleQuoted(Tablespace) + QLatin1Char(' ') + Clause},
            tag))
        return false;
    WriteEventLog(0, tag, QStringLiteral("表領域を変更しました。(%1, %2)").arg(Tablespace, Clause));
    return true;
}

bool AlterRollbackSegment(const QString& Segment, const QString& Clause)
{
    const QString tag = QStringLiteral("ALTER ROLLBACK SEGMENT");
    if (!runAction(
            {QStringLiteral("ALTER ROLLBACK SEGMENT ") + doubleQuoted(Segment) + QLatin1Char(' ') + Clause},
            tag))
        return false;
    WriteEventLog(0, tag,
                  QStringLiteral("ロールバック・セグメントを変更しました。(") + Segment +
                      QStringLiteral(", ") + Clause + QLatin1Char(')'));
    return true;
}

bool AlterParameter(const QString& Head, const QString& Parameter, const QString& Value)
{
    // Accepts a plain name such as open_cursors, or a quoted one with at least one character and
    // no inner quote. A name with a blank or an equals sign outside quotes is refused before
    // anything is sent.
    static const QRegularExpression identifier(QStringLiteral("^([A-Za-z_][A-Za-z0-9_$#]*|\"[^\"]+\")$"));
    if (!identifier.match(Parameter).hasMatch())
        return refuse(Head, QStringLiteral("パラメータ名が正しくありません。(%1)").arg(Parameter));
    // Head serves as both the start of the statement and the log tag. A text value must bring its
    // own single quotes.
    if (!runAction({Head + QStringLiteral(" SET ") + Parameter + QStringLiteral(" = ") + Value}, Head))
        return false;
    WriteEventLog(0, Head,
                  QStringLiteral("初期化パラメータを変更しました。(") + Parameter + QStringLiteral(" = ") +
                      Value + QLatin1Char(')'));
    return true;
}
