/*
 * Turns a request on a schema object into one statement or package call, runs it and logs the
 * outcome. Most actions pass their text to runAction, which relies on ExecuteStatements;
 * recompiling and statistics use runDirect, which executes on a query of its own and turns a
 * database error into an event and false. Both runners refill the shared ActionStatements list, so
 * one action's text replaces that of the action before. Success events are written by the actions
 * themselves after the runner has returned true. The shared-pool calls bypass the list and go
 * through a package wrapper.
 */
#include "core/ObjectActions.h"

#include "core/Constraints.h"
#include "core/DataModule.h"
#include "core/DbPackages.h"
#include "core/EventLog.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/MessageBox.h"

#include <QRegularExpression>

// Working storage shared by runDirect, runAction and DestroyRefreshGroup. Each clears it before
// filling it, since leftover lines would become part of the next statement.
QStringList ActionStatements;

namespace zelvar::core {

// EMP and "emp" with its quotes come back unchanged, emp becomes "emp", and A"B becomes "A""B". An
// unquoted lower-case name is thus taken as case-sensitive and not folded to upper case as Oracle
// would do.
QString actionName(const QString& Name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    if (plain.match(Name).hasMatch()) return Name;
    // The minimum length of two keeps a name that is one single quote character from passing as
    // already quoted.
    if (Name.size() >= 2 && Name.startsWith(QLatin1Char('"')) && Name.endsWith(QLatin1Char('"'))) return Name;
    QString inner = Name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString actionQualified(const QString& Owner, const QString& Name)
{
    return actionName(Owner) + QLatin1Char('.') + actionName(Name);
}

bool runDirect(const QStringList& Lines, const QString& Tag)
{
    // Lines arrives by reference and must not be ActionStatements itself, because this clear would
    // empty it before it is copied.
    ActionStatements.clear();
    ActionStatements << Lines;
    try {
        std::unique_ptr<TOCIQuery> q = newSessionQuery();
        // Both checks are off so that the text is sent as it stands; a quoted name such as "A:B"
        // must not have its :B taken for a parameter.
        q->SetParamCheck(false);
        q->SetMacroCheck(false);
        q->SQL.Assign(ActionStatements);
        q->ExecSQL();
        return true;
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, Tag, e.Message());
        return false;
    }
}

bool runAction(const QStringList& Lines, const QString& Tag)
{
    ActionStatements.clear();
    ActionStatements << Lines;
    return ExecuteStatements(ActionStatements, Tag, 2);
}

} // namespace zelvar::core

using zelvar::core::actionName;
using zelvar::core::actionQualified;
using zelvar::core::runAction;
using zelvar::core::runDirect;

namespace {

// An ordinary SQL comment that marks some of the statements as coming from this program; it has no
// effect on what they do.
const QString tagComment = QStringLiteral("/* Zelvar */ ");

// The analyze word of a table, index or cluster; empty for other codes.
QString analyzeWord(int TypeCode)
{
    switch (TypeCode) {
    case 0:
        return QStringLiteral("ANALYZE TABLE");
    case 1:
        return QStringLiteral("ANALYZE INDEX");
    case 14:
        return QStringLiteral("ANALYZE CLUSTER");
    default:
        return QString();
    }
}

// Compares exactly, so the owner has to come in upper case, as the dictionary stores it.
bool isSys(const QString& Owner)
{
    return Owner == QLatin1String("SYS");
}

// The ANALYZE word chosen by the type code doubles as the event tag: code 1 runs and logs under
// ANALYZE INDEX. Message must contain %1, which takes owner.name without any quoting.
bool runStatistics(int TypeCode, const QString& Owner, const QString& Name, const QString& Statement,
                   const QString& Message)
{
    const QString word = analyzeWord(TypeCode);
    if (!runDirect({Statement}, word)) return false;
    WriteEventLog(0, word, Message.arg(Owner + QLatin1Char('.') + Name));
    return true;
}

// The shared-pool package on the program's session.
template <typename Call> bool sharedPoolCall(Call call)
{
    try {
        TOCISysDbmsSharedPool pool;
        // dmMain may be null, in which case the fixed database name DB is used. The wrapper is a
        // local of the try block, so it is destroyed on success and on failure alike.
        pool.SetDatabaseName(dmMain ? dmMain->DB->DatabaseName() : QStringLiteral("DB"));
        call(pool);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// The source names and the new owner are always quoted, so they must be the exact stored names
// without quotes of their own. Only NewName goes through actionName, which also accepts a name
// already in quotes. CREATE TABLE AS SELECT does not bring along indexes, triggers or primary and
// foreign keys.
bool CopyTable(const QString& SrcOwner, const QString& SrcTable, const QString& NewOwner,
               const QString& NewName, int WithData)
{
    // Takes its string by value because replace changes it in place.
    auto quoted = [](QString s) {
        return QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    };
    QStringList lines{tagComment + QStringLiteral("CREATE TABLE ") + quoted(NewOwner) + QLatin1Char('.') +
                      actionName(NewName) + QStringLiteral(" AS SELECT * FROM ") + quoted(SrcOwner) +
                      QLatin1Char('.') + quoted(SrcTable)};
    // ROWNUM starts at 1, so this condition matches no row and the new table gets the columns
    // only. Any non-zero WithData copies the rows too.
    if (WithData == 0) lines << QStringLiteral("WHERE ROWNUM = 0");
    const QString tag = QStringLiteral("CREATE TABLE");
    if (!runAction(lines, tag)) return false;
    WriteEventLog(0, tag,
                  QStringLiteral("テーブルをコピーしました。(%1.%2 --> %3.%4)")
                      .arg(SrcOwner, SrcTable, NewOwner, NewName));
    return true;
}

// Flag is handed to the package unchanged. An event is written only on success, so a caller that
// wants to report a failure has to do so itself.
bool KeepInSharedPool(const QString& Name, const QString& Flag)
{
    if (!sharedPoolCall([&](TOCISysDbmsSharedPool& p) { p.Keep(Name, Flag); })) return false;
    WriteEventLog(0, QStringLiteral("DBMS_SHARED_POOL.KEEP"),
                  QStringLiteral("共有プールに、オブジェクト (%1) を固定しました！").arg(Name));
    return true;
}

bool UnkeepFromSharedPool(const QString& Name, const QString& Flag)
{
    if (!sharedPoolCall([&](TOCISysDbmsSharedPool& p) { p.Unkeep(Name, Flag); })) return false;
    WriteEventLog(0, QStringLiteral("DBMS_SHARED_POOL.UNKEEP"),
                  QStringLiteral("共有プールから、オブジェクト (%1) を解放しました！").arg(Name));
    return true;
}

// Builds ALTER kind name COMPILE debug part. For a package body (9) with Debug set the kind is
// PACKAGE and the tail reads COMPILE DEBUG BODY, as the body is compiled through its package and
// not under a kind of its own. Codes outside the switch give false with nothing run or logged.
bool CompileObject(const QString& Owner, const QString& Name, int TypeCode, bool Debug)
{
    QString kind, part;
    bool debugAllowed = true;
    switch (TypeCode) {
    case 2:
        kind = QStringLiteral("VIEW");
        debugAllowed = false;
        break;
    case 6:
        kind = QStringLiteral("PROCEDURE");
        break;
    case 7:
        kind = QStringLiteral("FUNCTION");
        break;
    case 8:
        // Kind and part are the same word here: COMPILE PACKAGE makes Oracle recompile the
        // specification together with the body.
        kind = part = QStringLiteral("PACKAGE");
        break;
    case 9:
        kind = QStringLiteral("PACKAGE");
        part = QStringLiteral("BODY");
        break;
    case 10:
        kind = QStringLiteral("TYPE");
        break;
    case 11:
        kind = QStringLiteral("TYPE");
        part = QStringLiteral("BODY");
        break;
    case 12:
        kind = QStringLiteral("TRIGGER");
        debugAllowed = false;
        break;
    default:
        return false;
    }
    // For views and triggers the Debug request is dropped without notice and the plain compile
    // still runs.
    const QString debug = Debug && debugAllowed ? QStringLiteral("DEBUG") : QString();
    const QString name = QuoteQualifiedName(Owner, Name);
    // The four values are filled in by a single arg call, so a percent sign inside a name is not
    // taken for a placeholder. Empty debug or part only leaves extra spaces, which Oracle ignores.
    const QString statement =
        tagComment + QStringLiteral("ALTER %1 %2 COMPILE %3 %4").arg(kind, name, debug, part);
    if (!runDirect({statement}, QStringLiteral("再ｺﾝﾊﾟｲﾙ(ALTER)"))) return false;
    WriteEventLog(0, QStringLiteral("ALTER ") + kind,
                  QStringLiteral("再コンパイルしました。(") + name + QStringLiteral(") ") + debug);
    return true;
}

// ONLINE lets other sessions keep changing the table's rows while the index is being rebuilt.
bool RebuildIndexOnline(const QString& Owner, const QString& Index)
{
    const QString tag = QStringLiteral("ALTER INDEX");
    if (!runAction({QStringLiteral("ALTER INDEX ") + QuoteQualifiedName(Owner, Index) +
                    QStringLiteral(" REBUILD ONLINE")},
                   tag))
        return false;
    WriteEventLog(0, tag,
                  QStringLiteral("ｲﾝﾃﾞｯｸｽ(") + Owner + QLatin1Char('.') + Index +
                      QStringLiteral(")を再構築しました"));
    return true;
}

// Switches Oracle's recording of whether the index gets used. It changes neither the index nor how
// queries may use it.
bool SetIndexMonitoring(const QString& Owner, const QString& Index, bool On)
{
    const QString tag = QStringLiteral("ALTER INDEX");
    const QString word = On ? QStringLiteral("MONITORING") : QStringLiteral("NOMONITORING");
    if (!runAction({QStringLiteral("ALTER INDEX ") + QuoteQualifiedName(Owner, Index) + QLatin1Char(' ') +
                    word + QStringLiteral(" USAGE")},
                   tag))
        return false;
    WriteEventLog(
        0, tag,
        QStringLiteral("ｲﾝﾃﾞｯｸｽ(") + Owner + QLatin1Char('.') + Index +
            (On ? QStringLiteral(")を監視を開始しました") : QStringLiteral(")を監視を終了しました")));
    return true;
}

// Both names go into the statement as given, so the caller has to quote them where needed and put
// the owner before OldName. Oracle takes the new name without an owner.
bool RenameIndex(const QString& OldName, const QString& NewName)
{
    const QString tag = QStringLiteral("ALTER INDEX");
    if (!runAction({QStringLiteral("ALTER INDEX ") + OldName + QStringLiteral(" RENAME TO ") + NewName}, tag))
        return false;
    WriteEventLog(0, tag,
                  QStringLiteral("正常終了 (%1)").arg(OldName + QStringLiteral(" RENAME TO ") + NewName));
    return true;
}

// The question comes first because TRUNCATE is DDL: it commits at once and cannot be rolled back.
// A refusal and a failed statement both return false, so the caller cannot tell them apart by the
// result.
bool TruncateTable(const QString& Owner, const QString& Table)
{
    const QString question =
        QStringLiteral("テーブルの全てのレコードを、削除します。\n\n"
                       "[はい]をクリックすると、削除したレコードを元に戻すことはできません｡    \n"
                       "これらのレコードを削除してもよろしいですか？");
    if (zelvar::platform::messageBox(question, QStringLiteral("確認"),
                                     zelvar::platform::MB_YESNO | zelvar::platform::MB_ICONWARNING) !=
        zelvar::platform::IDYES)
        return false;
    if (!runAction({tagComment + QStringLiteral("TRUNCATE TABLE ") + actionQualified(Owner, Table)},
                   QStringLiteral("全ﾚｺｰﾄﾞ削除(TRUNCATE TABLE)")))
        return false;
    WriteEventLog(0, QStringLiteral("TRUNCATE TABLE"),
                  QStringLiteral("正常終了 (") + Owner + QLatin1Char('.') + Table + QLatin1Char(')'));
    return true;
}

// Action becomes a keyword of the statement and a word of the event. With DISABLE, HR, EMP and
// EMP_PK the text is ALTER TABLE HR.EMP DISABLE CONSTRAINT EMP_PK.
bool AlterConstraintState(const QString& Owner, const QString& Table, const QString& Constraint,
                          const QString& Action)
{
    const QString tag = QStringLiteral("ALTER TABLE");
    if (!runAction({QStringLiteral("ALTER TABLE ") + actionQualified(Owner, Table) + QLatin1Char(' ') +
                    Action + QStringLiteral(" CONSTRAINT ") + actionName(Constraint)},
                   tag))
        return false;
    WriteEventLog(0, tag,
                  QStringLiteral("制約(") + Constraint + QStringLiteral(")を") + Action +
                      QStringLiteral("しました"));
    return true;
}

// Action ends the statement as a bare keyword, so it has to be one that ALTER TRIGGER accepts.
bool AlterTriggerState(const QString& Owner, const QString& Trigger, const QString& Action)
{
    const QString tag = QStringLiteral("ALTER TRIGGER");
    if (!runAction({QStringLiteral("ALTER TRIGGER ") + QuoteQualifiedName(Owner, Trigger) + QLatin1Char(' ') +
                    Action},
                   tag))
        return false;
    WriteEventLog(0, tag, QStringLiteral("トリガー(%1)を %2 しました").arg(Trigger, Action));
    return true;
}

// The type code selects the verb and the meaning of the flags: Cascade adds CASCADE CONSTRAINTS to
// a table, FORCE to a type and INCLUDING TABLES to a cluster, and other codes ignore it. Purge
// counts for tables only. Verb is set before the statement runs, so the caller can use it in a
// message after a failure too.
bool DropObject(int TypeCode, const QString& Owner, const QString& Name, bool Cascade, bool ClusterCascade,
                bool Purge, QString& Verb)
{
    const bool isPublic = Owner == QLatin1String("PUBLIC");
    QString target = actionQualified(Owner, Name);
    QString options;
    switch (TypeCode) {
    case 0:
        Verb = QStringLiteral("DROP TABLE");
        if (Cascade) options = QStringLiteral("CASCADE CONSTRAINTS");
        // The leading space separates it from CASCADE CONSTRAINTS; without Cascade it merely
        // doubles the space before PURGE.
        if (Purge) options += QStringLiteral(" PURGE");
        break;
    case 1:
        Verb = QStringLiteral("DROP INDEX");
        break;
    case 2:
        Verb = QStringLiteral("DROP VIEW");
        break;
    case 3:
        Verb = QStringLiteral("DROP JAVA SOURCE");
        break;
    case 4:
        Verb = QStringLiteral("DROP JAVA CLASS");
        break;
    case 5:
        Verb = QStringLiteral("DROP JAVA RESOURCE");
        break;
    case 6:
        Verb = QStringLiteral("DROP PROCEDURE");
        break;
    case 7:
        Verb = QStringLiteral("DROP FUNCTION");
        break;
    case 8:
        Verb = QStringLiteral("DROP PACKAGE");
        break;
    case 9:
        Verb = QStringLiteral("DROP PACKAGE BODY");
        break;
    case 10:
        Verb = QStringLiteral("DROP TYPE");
        if (Cascade) options = QStringLiteral("FORCE");
        break;
    case 11:
        Verb = QStringLiteral("DROP TYPE BODY");
        break;
    case 12:
        Verb = QStringLiteral("DROP TRIGGER");
        break;
    case 13:
        Verb = QStringLiteral("DROP SEQUENCE");
        break;
    case 14:
        Verb = QStringLiteral("DROP CLUSTER");
        if (Cascade) options = QStringLiteral("INCLUDING TABLES");
        // In Oracle's syntax this extends INCLUDING TABLES, so ClusterCascade is meant to be set
        // together with Cascade.
        if (ClusterCascade) options += QStringLiteral(" CASCADE CONSTRAINTS");
        break;
    case 15:
        Verb = isPublic ? QStringLiteral("DROP PUBLIC SYNONYM") : QStringLiteral("DROP SYNONYM");
        // A public synonym belongs to no schema that could be named, so PUBLIC moves into the verb
        // and the target is the bare name.
        if (isPublic) target = actionName(Name);
        break;
    case 16:
        // SNAPSHOT is Oracle's older keyword for a materialized view.
        Verb = QStringLiteral("DROP SNAPSHOT");
        break;
    case 17:
        Verb = QStringLiteral("DROP SNAPSHOT LOG");
        break;
    case 19:
        // A link's name may hold dots of its domain: it goes in as given.
        Verb = isPublic ? QStringLiteral("DROP PUBLIC DATABASE LINK") : QStringLiteral("DROP DATABASE LINK");
        // The owner decides only between the public and the private verb. A private link is
        // dropped by its name alone, which Oracle looks up in the connected user's schema.
        target = Name;
        break;
    case 20:
        Verb = QStringLiteral("DROP LIBRARY");
        break;
    default:
        // Code 18 ends here as well; Verb and ActionStatements keep their former contents.
        return false;
    }
    if (!runAction({Verb + QLatin1Char(' ') + target + QLatin1Char(' ') + options}, Verb)) return false;
    WriteEventLog(0, Verb, QStringLiteral("%1 を削除しました").arg(target));
    return true;
}

// A primary key needs no name, as a table has only one: code 22 with Cascade on HR.EMP gives ALTER
// TABLE HR.EMP DROP PRIMARY KEY CASCADE, which also removes the foreign keys that refer to it. A
// unique key is named by its columns, which are looked up under the constraint's name. For other
// constraints Cascade is ignored.
bool DropConstraint(int TypeCode, const QString& Owner, const QString& Constraint, bool Cascade,
                    const QString& Table)
{
    QString clause;
    if (TypeCode == 22) {
        clause = QStringLiteral(" DROP PRIMARY KEY");
        if (Cascade) clause += QStringLiteral(" CASCADE");
    } else if (TypeCode == 25) {
        if (GetTableConstraints(Owner, Table)) {
            clause =
                QStringLiteral(" DROP UNIQUE (") + GetIndexColumnList(Owner, Constraint) + QLatin1Char(')');
            if (Cascade) clause += QStringLiteral(" CASCADE");
        }
    } else {
        clause = QStringLiteral(" DROP CONSTRAINT ") + actionName(Constraint);
    }
    if (!runAction({QStringLiteral("ALTER TABLE ") + actionQualified(Owner, Table) + clause},
                   QStringLiteral("制約削除(ALTER TABLE)")))
        return false;
    WriteEventLog(0, QStringLiteral("ALTER TABLE"),
                  QStringLiteral("制約を削除しました｡ (%1)").arg(Constraint));
    return true;
}

// Runs a PL/SQL block instead of DDL, with the group name bound as a plain owner.name text. Unlike
// runDirect it shows the database error in a message as well as logging it.
bool DestroyRefreshGroup(const QString& Owner, const QString& Name)
{
    const QString failTag = QStringLiteral("ﾘﾌﾚｯｼｭ･ｸﾞﾙｰﾌﾟ削除(DESTROY REFRESH GROUP)");
    const QString group = Owner + QLatin1Char('.') + Name;
    ActionStatements.clear();
    // The block commits by itself, and that commit covers whatever transaction is open on the
    // session.
    ActionStatements << tagComment + QStringLiteral("BEGIN")
                     << QStringLiteral("  SYS.DBMS_REFRESH.DESTROY(:NAME);") << QStringLiteral("  COMMIT;")
                     << QStringLiteral("END;");
    try {
        std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
        // Only the macro check is switched off: parameter checking has to stay on for :NAME to be
        // found and bound below.
        q->SetMacroCheck(false);
        q->SQL.Assign(ActionStatements);
        q->ParamByName(QStringLiteral("NAME"))->SetAsString(group);
        q->ExecSQL();
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
        WriteEventLog(2, failTag, e.Message());
        return false;
    }
    WriteEventLog(0, QStringLiteral("DESTROY REFRESH GROUP"), QStringLiteral("%1 を削除しました").arg(group));
    return true;
}

// Both names are used as given. Oracle's RENAME works on objects of the connected user's own
// schema and takes no owner prefix, so quoting is left to the caller.
bool RenameObject(const QString& OldName, const QString& NewName)
{
    const QString tag = QStringLiteral("RENAME");
    if (!runAction({QStringLiteral("RENAME ") + OldName + QStringLiteral(" TO ") + NewName}, tag))
        return false;
    WriteEventLog(0, tag, QStringLiteral("正常終了 (%1)").arg(OldName + QStringLiteral(" TO ") + NewName));
    return true;
}

// Name is put in quotes here because recycle-bin names hold characters such as = that a plain
// identifier may not have; pass it without quotes. An empty NewName restores the table under its
// original name. No success event is written here.
bool FlashbackTable(const QString& Name, const QString& NewName)
{
    QString statement = QStringLiteral("FLASHBACK TABLE \"") + Name + QStringLiteral("\" TO BEFORE DROP");
    if (!NewName.isEmpty()) statement += QStringLiteral(" RENAME TO \"") + NewName + QLatin1Char('"');
    return runAction({statement}, QStringLiteral("FLASHBACK TABLE"));
}

// Without further words the statement empties the connected user's recycle bin, not that of other
// users.
bool PurgeRecycleBin()
{
    return runAction({QStringLiteral("PURGE RECYCLEBIN")}, QStringLiteral("PURGE RECYCLEBIN"));
}

// KindWord is the bare object keyword: TABLE and EMP give PURGE TABLE "EMP", logged under PURGE
// TABLE. Name must come without quotes.
bool PurgeObject(const QString& Name, const QString& KindWord)
{
    return runAction({QStringLiteral("PURGE %1 \"%2\"").arg(KindWord, Name)},
                     QStringLiteral("PURGE ") + KindWord);
}

// Reads the whole object, which can take long on a large table. For SYS the false result comes
// without any event, unlike a database error, which is logged.
bool ComputeStatistics(int TypeCode, const QString& Owner, const QString& Name)
{
    if (isSys(Owner)) return false;
    return runStatistics(TypeCode, Owner, Name,
                         analyzeWord(TypeCode) + QLatin1Char(' ') + QuoteQualifiedName(Owner, Name) +
                             QStringLiteral(" COMPUTE STATISTICS"),
                         QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ(%1)の統計情報を収集しました"));
}

// SampleSize 20 with Unit 1 ends in SAMPLE 20 PERCENT; any other Unit gives SAMPLE 20 ROWS.
// SampleSize is not range-checked here.
bool EstimateStatistics(int TypeCode, const QString& Owner, const QString& Name, int SampleSize, int Unit)
{
    if (isSys(Owner)) return false;
    return runStatistics(TypeCode, Owner, Name,
                         analyzeWord(TypeCode) + QLatin1Char(' ') + actionQualified(Owner, Name) +
                             QStringLiteral(" ESTIMATE STATISTICS SAMPLE ") + QString::number(SampleSize) +
                             (Unit == 1 ? QStringLiteral(" PERCENT") : QStringLiteral(" ROWS")),
                         QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ(%1)の統計情報を収集しました"));
}

// Removes the stored statistics only; the object and its data stay as they are.
bool DeleteStatistics(int TypeCode, const QString& Owner, const QString& Name)
{
    if (isSys(Owner)) return false;
    return runStatistics(TypeCode, Owner, Name,
                         analyzeWord(TypeCode) + QLatin1Char(' ') + QuoteQualifiedName(Owner, Name) +
                             QStringLiteral(" DELETE STATISTICS"),
                         QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ(%1)の統計情報を削除しました"));
}
