/*
 * Gathers completion names from an Oracle database and a function file on a worker thread. The
 * constructor copies the settings, run fills lists_ in up to ten numbered steps, and the finished
 * signal then brings endHandler to the creating thread, where OnTerminate can call InstallLists.
 * lists_ has no lock, so other threads may read it only after the run has ended. A cancelled query
 * moves on to the next step, while another database error in a query step ends the run and keeps
 * the rows read so far.
 */
#include "core/QueryThread.h"

#include "core/CompletionLists.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/LiteralHelpers.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"
#include "core/PrivilegeReaders.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>

using namespace zelvar::core;

QStringList RoleNameList;
QStringList FunctionNameList;

namespace {

const QString kEventTag = QStringLiteral("補完リスト取得(SELECT)");

// Read by step 4, which fills both the recognition list and the completion items from the same
// rows.
const QString kObjectsSql = QStringLiteral("/* Zelvar */ SELECT OBJECT_NAME,OBJECT_TYPE\r\n"
                                           "FROM ALL_OBJECTS\r\n"
                                           "WHERE OWNER=:OWNER AND\r\n"
                                           "((OBJECT_TYPE='TABLE') OR\r\n"
                                           " (OBJECT_TYPE='VIEW')  OR\r\n"
                                           " (OBJECT_TYPE='SYNONYM'))\r\n"
                                           "ORDER BY OBJECT_NAME");
// Ends with a line break because run appends the ORDER BY clause that columnSort_ selects.
const QString kColumnsSql = QStringLiteral("/* Zelvar */ SELECT OWNER,TABLE_NAME,COLUMN_NAME,\r\n"
                                           "COLUMN_ID,DATA_TYPE,DATA_LENGTH,DATA_PRECISION,DATA_SCALE\r\n"
                                           "FROM SYS.ALL_TAB_COLUMNS WHERE OWNER=:OWNER\r\n");
// Leaves out the tables and views that step 4 has read. Synonyms do come back here, which is why
// step 8 checks for names already offered.
const QString kOtherObjectsSql = QStringLiteral("/* Zelvar */ SELECT OBJECT_NAME,OBJECT_TYPE\r\n"
                                                "FROM ALL_OBJECTS\r\n"
                                                "WHERE OWNER=:OWNER AND NOT ((OBJECT_TYPE='TABLE') OR\r\n"
                                                "                            (OBJECT_TYPE='VIEW'))\r\n"
                                                "ORDER BY OWNER, OBJECT_NAME");
const QString kDictionarySql = QStringLiteral("/* Zelvar */ SELECT TABLE_NAME FROM DICTIONARY");
const QString kSynonymsSql = QStringLiteral("/* Zelvar */ SELECT SYNONYM_NAME,TABLE_OWNER,TABLE_NAME\r\n"
                                            "FROM ALL_SYNONYMS WHERE OWNER='PUBLIC'");

// The n-th switch of the object types (1 TABLE ... 14 TRIGGER) taken from a copy of
// CompObjectStr.
bool typeSwitchedOn(const QString& switches, const QString& typeName)
{
    // The position in this list is the position in the switch string, so the order must not
    // change. With the switches "110", TABLE and VIEW are on, SYNONYM is off, and SEQUENCE lies
    // past the end and counts as off, as does a type not listed.
    static const QStringList types = {
        QStringLiteral("TABLE"),         QStringLiteral("VIEW"),      QStringLiteral("SYNONYM"),
        QStringLiteral("SEQUENCE"),      QStringLiteral("PACKAGE"),   QStringLiteral("PACKAGE BODY"),
        QStringLiteral("FUNCTION"),      QStringLiteral("PROCEDURE"), QStringLiteral("INDEX"),
        QStringLiteral("TYPE"),          QStringLiteral("TYPE BODY"), QStringLiteral("JAVA CLASS"),
        QStringLiteral("JAVA RESOURCE"), QStringLiteral("TRIGGER"),
    };
    const qsizetype n = types.indexOf(typeName);
    return n >= 0 && n < switches.size() && switches[n] == u'1';
}

// Runs body on the GUI thread and waits for it (directly when already there).
void onGuiThread(const std::function<void()>& body)
{
    // The blocking call holds the loader until the GUI thread has run body. The GUI thread must
    // therefore not be waiting for the loader at that moment, or neither could go on.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, body, Qt::BlockingQueuedConnection);
    else
        body();
}

} // namespace

TQueryThread::TQueryThread(const QString& owner, QObject* parent)
    : QThread(parent), owner_(owner), objectSwitches_(OptCompObjectStr), dbaUser_(IsDbaUser),
      compComma_(OptCompComma), compCtrlSpace_(OptCompCtrlSpace), compCtrlT_(OptCompCtrlT),
      compKeyword_(OptCompKeyword), compFunction_(OptCompFunction), compDic_(OptCompDic),
      compSynonym_(OptCompSynonym), columnSort_(OptCompColumnSort), keywords_(ReservedWords),
      functionFile_(BaseFolder + QStringLiteral("TELO.FUC"))
{
    // The signal is emitted on the loader's thread, whereas this object lives on the creating
    // thread. The queued connection moves the call there, so that thread needs a running event
    // loop.
    connect(this, &QThread::finished, this, &TQueryThread::endHandler, Qt::QueuedConnection);
}

// FreeOnTerminate is tested after the handler has run, so the handler can clear it to keep the
// object. The handler must not delete the object itself, since the member is still read
// afterwards.
void TQueryThread::endHandler()
{
    if (OnTerminate) OnTerminate(this);
    if (FreeOnTerminate) deleteLater();
}

// User names and recognised objects replace the global lists, but completion items and function
// items are appended to what is already there. A caller that wants only the new ones empties those
// two lists first, and calling this twice adds the items twice.
void TQueryThread::InstallLists() const
{
    UserNameList = lists_.UserNames;
    if (lists_.HasRoleNames) RoleNameList = lists_.RoleNames;
    TableViewSynonymList = lists_.TableViewSynonyms;
    ComplementItemList.append(lists_.ComplementItems);
    if (lists_.HasFunctionNames) FunctionNameList = lists_.FunctionNames;
    FunctionItemList.append(lists_.FunctionItems);
}

void TQueryThread::readFunctionFile()
{
    // Set before the file is opened, so a failed read still counts as a step that ran and
    // InstallLists then installs an empty name list.
    lists_.HasFunctionNames = true;
    lists_.FunctionNames.clear();
    QFile file(functionFile_);
    QByteArray bytes;
    bool ok = zelvar::platform::openRegularFile(file);
    if (ok) {
        bytes = file.readAll();
        // readAll returns whatever it could read, so only the error state tells a broken read from
        // a complete one.
        ok = file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        const QString text = functionFile_ + QStringLiteral(" が開けません！");
        // The loader waits here until ShowMsg has returned on the GUI thread.
        onGuiThread([text] { ShowMsg(text, 1); });
        return;
    }
    const QString text = zelvar::platform::fromSjis(bytes);
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        // Empty lines and lines that start with a semicolon are skipped.
        if (line.isEmpty() || line.startsWith(u';')) continue;
        const QStringList fields = line.split(u'#');
        // Fields are separated by "#", and value() gives empty text for a missing one: "ABS#n"
        // yields "ABS", "n" and an empty third field.
        TFunctionItem item{fields.value(0), fields.value(1), fields.value(2)};
        lists_.FunctionNames.append(item.FunctionName);
        lists_.FunctionItems.append(item);
    }
    // These words go into the names alone and get no entry in FunctionItems. An unreadable file
    // returns earlier and leaves them out too.
    lists_.FunctionNames << QStringLiteral("IN") << QStringLiteral("NOT") << QStringLiteral("BETWEEN");
}

void TQueryThread::run()
{
    // One query object serves all the query steps, which is why each of them closes it before
    // preparing its own statement.
    std::unique_ptr<TOCIQuery> query = dmMain ? dmMain->CreateQuery() : newSessionQuery();
    auto& items = lists_.ComplementItems;
    auto step = [&](int n) {
        if (BeforeStep) BeforeStep(n);
    };
    // One query step: false when a database error other than a cancel ends the run.
    auto queryStep = [&](int n, const QString& sql, bool withOwner,
                         const std::function<void(TOCIQuery&)>& row) {
        step(n);
        try {
            query->Close();
            prepareReader(*query, sql, withOwner ? QStringList{QStringLiteral("OWNER")} : QStringList{},
                          withOwner ? QStringList{owner_} : QStringList{});
            query->Open();
            for (; !query->Eof(); query->Next())
                row(*query);
            query->Close();
            return true;
        } catch (const EDatabaseError& e) {
            // A second error from closing is swallowed so that the first one, e, is still the one
            // judged and logged below.
            try {
                query->Close();
            } catch (const EDatabaseError&) {
            }
            const auto* native = dynamic_cast<const EOCINativeError*>(&e);
            // Rows read before the cancel stay in the lists, and returning true lets the run
            // continue with the next step.
            if (native && native->ErrorCode() == zelvar::oci::kUserCancel) {
                cancelled_.append(n);
                return true;
            }
            WriteEventLog(2, kEventTag, QString::fromStdString(e.what()));
            stopped_ = true;
            return false;
        }
    };

    step(1);
    GetUserNames(lists_.UserNames);
    step(2);
    if (dbaUser_) {
        lists_.HasRoleNames = true;
        GetRoleNames(lists_.RoleNames);
    }
    step(3);
    lists_.TableViewSynonyms.clear();

    const bool ok4 = queryStep(4, kObjectsSql, true, [&](TOCIQuery& q) {
        const QString name = fieldText(q, QStringLiteral("OBJECT_NAME"));
        const QString type = fieldText(q, QStringLiteral("OBJECT_TYPE"));
        // The type switches limit only the completion items; the recognition list takes the row
        // whatever the switch says.
        if (!IsRecycleBinName(name)) lists_.TableViewSynonyms.append({name, ObjectTypeCodeOf(type)});
        if (typeSwitchedOn(objectSwitches_, type)) items.append({name, type, owner_, QString(), -1});
    });
    if (!ok4) return;

    if (compComma_ || compCtrlSpace_) {
        // A non-zero columnSort_ keeps the columns of a table together in their defined order;
        // zero sorts them by name across all tables.
        const QString sql = kColumnsSql + (columnSort_ != 0 ? QStringLiteral("ORDER BY TABLE_NAME,COLUMN_ID")
                                                            : QStringLiteral("ORDER BY COLUMN_NAME"));
        // The owner and the table repeat from row to row and a schema has few distinct data
        // types: the items share one copy of each such text instead of one each, so that
        // hundreds of thousands of columns cost one allocation each (their name).
        QString table;
        QStringList kinds;
        const auto share = [](QString& text, const QString& held) {
            // QString shares its buffer on assignment, so assigning an equal text releases the
            // separate copy.
            if (text == held) text = held;
        };
        const bool ok5 = queryStep(5, sql, true, [&](TOCIQuery& q) {
            TComplementItem item = CompletionColumnItem(q);
            share(item.Owner, owner_);
            // table holds the previous row's name, so sharing works best when the rows of one
            // table follow each other.
            share(item.TableName, table);
            table = item.TableName;
            qsizetype k = kinds.indexOf(item.Kind);
            // The limit of 16 keeps the linear search short. A further type finds no place, k
            // stays -1, and the item keeps its own text.
            if (k < 0 && kinds.size() < 16) {
                kinds.append(item.Kind);
                k = kinds.size() - 1;
            }
            if (k >= 0) item.Kind = kinds[k];
            items.append(std::move(item));
        });
        if (!ok5) return;
    }

    if (compKeyword_) {
        step(6);
        for (const QString& word : keywords_)
            items.append({word, QStringLiteral("KEYWORD"), QString(), QString(), 0});
    }
    // The function step also runs when only compCtrlSpace_ is set.
    if (compFunction_ || compCtrlSpace_) {
        step(7);
        readFunctionFile();
    }

    if (compCtrlSpace_ || compCtrlT_) {
        // A synonym that an earlier step already offered under the owner is not offered
        // twice. The names offered under the owner are gathered when the first synonym
        // comes (most schemas have none here), then kept up to date.
        QSet<QString> offered;
        bool gathered = false;
        const auto alreadyOffered = [&](const QString& name) {
            if (!gathered) {
                for (const TComplementItem& item : items)
                    if (item.Owner == owner_) offered.insert(item.Name);
                gathered = true;
            }
            return offered.contains(name);
        };
        const bool ok8 = queryStep(8, kOtherObjectsSql, true, [&](TOCIQuery& q) {
            const QString name = fieldText(q, QStringLiteral("OBJECT_NAME"));
            const QString type = fieldText(q, QStringLiteral("OBJECT_TYPE"));
            // Testing the switch first means that synonyms which are switched off never cause the
            // name set to be built.
            if (!typeSwitchedOn(objectSwitches_, type)) return;
            if (type == QStringLiteral("SYNONYM") && alreadyOffered(name)) return;
            items.append({name, type, owner_, QString(), 0});
            // Before the set exists nothing needs inserting, because the first lookup scans items
            // and finds the rows added so far.
            if (gathered) offered.insert(name);
        });
        if (!ok8) return;
    }

    if (compDic_) {
        const bool ok9 = queryStep(9, kDictionarySql, false, [&](TOCIQuery& q) {
            items.append({fieldText(q, QStringLiteral("TABLE_NAME")), QStringLiteral("DICTIONARY"), QString(),
                          QString(), 0});
        });
        if (!ok9) return;
    }

    // The result is not needed because no step follows; an error is still recorded in stopped_.
    if (compSynonym_)
        queryStep(10, kSynonymsSql, false, [&](TOCIQuery& q) {
            items.append({fieldText(q, QStringLiteral("SYNONYM_NAME")), QStringLiteral("PUBLIC SYNONYM"),
                          fieldText(q, QStringLiteral("TABLE_OWNER")),
                          fieldText(q, QStringLiteral("TABLE_NAME")), 0});
        });
}
