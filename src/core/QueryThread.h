#pragma once
// The background dictionary loader: reads the names that completion offers and that
// windows use to recognise owners and objects (users, roles, the owner's objects and
// columns, keywords, the functions of TELO.FUC, dictionary views, public synonyms)
// on a thread of its own, builds its lists apart, and leaves them for the GUI thread
// to install once it has ended.
#include "core/DictionaryRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>

// Every role name, read by the loader for a DBA logon.
extern QStringList RoleNameList;
// The function names of TELO.FUC followed by "IN", "NOT" and "BETWEEN".
extern QStringList FunctionNameList;

// The lists one run built.
struct TQueryThreadLists {
    QStringList UserNames;
    bool HasRoleNames = false; // read (DBA logon); otherwise RoleNameList stays
    QStringList RoleNames;
    QList<TTableViewSynonym> TableViewSynonyms;
    QList<TComplementItem> ComplementItems;
    bool HasFunctionNames = false; // the function step ran; otherwise FunctionNameList stays
    QStringList FunctionNames;
    QList<TFunctionItem> FunctionItems;
};

class TQueryThread : public QThread {
public:
    // Takes the owner and a copy of the switches and the keyword list now, on the
    // creating thread; the run reads nothing program-wide after that.
    explicit TQueryThread(const QString& owner, QObject* parent = nullptr);

    void Resume() { start(); }
    QString Owner() const { return owner_; }
    // What the run built; read by the end handler.
    const TQueryThreadLists& Lists() const { return lists_; }
    // Query steps (4, 5, 8, 9, 10) that the user cancelled (server error 1013).
    QList<int> CancelledSteps() const { return cancelled_; }
    // Set when another database error ended the run early.
    bool Stopped() const { return stopped_; }

    // Installs the lists as the program-wide ones; called on the GUI thread.
    void InstallLists() const;

    bool FreeOnTerminate = true;
    // The end handler, run on the creating thread after the run has ended.
    std::function<void(TQueryThread*)> OnTerminate;
    // Called on the loader's thread before each step (1 to 10).
    std::function<void(int)> BeforeStep;

protected:
    void run() override;

private:
    void endHandler();
    void readFunctionFile();

    QString owner_;
    QString objectSwitches_;
    bool dbaUser_;
    bool compComma_, compCtrlSpace_, compCtrlT_, compKeyword_, compFunction_, compDic_, compSynonym_;
    int columnSort_;
    QStringList keywords_;
    QString functionFile_;

    TQueryThreadLists lists_;
    QList<int> cancelled_;
    bool stopped_ = false;
};
