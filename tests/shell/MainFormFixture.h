#pragma once
// A main window over a temporary program folder, the embedded server for logons,
// and stand-in windows registered under the class names the openers look for.
#include "oci/PackFixture.h"
#include "shell/Main.h"
#include "shell/MainHooks.h"
#include "shell/Splash.h"
#include "shell/Startup.h"
#include "shell/WindowOpeners.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/Settings.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace zelvar::test {

// A stand-in MDI window of a registered class: it shows the keys it was created with
// and records the operations called on it.
class FakeWindow : public QMdiSubWindow {
public:
    QString className;
    shell::WindowKeys keys;
    QStringList calls;
};

class MainFormFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        preparePackEnvironment();
        shell::mainWindowHooks() = {};
        shell::applicationEnd() = [] {};
        EventLogLines.clear();
        QDir().mkpath(tmp.file("prog"));
        zelvar::shell::initializeMainUnit(tmp.file("prog/Telo32"), {tmp.file("prog/Telo32")});
        process = std::make_unique<shell::MainProcess>();
    }
    void TearDown() override
    {
        for (const QString& name : registered)
            shell::unregisterWindowClass(name);
        if (dmMain && dmMain->DB->Connected()) dmMain->DB->Close();
        process.reset();
        shell::closeSplash();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shell::mainWindowHooks() = {};
        shell::applicationEnd() = [] { QCoreApplication::quit(); };
        qunsetenv("ZELVAR_SERVER_VERSION");
    }

    TfrmMain& form() { return process->mainForm(); }

    // Registers a stand-in MDI window class; created windows are counted in created.
    void registerFake(const QString& name)
    {
        registered << name;
        shell::WindowClass cls;
        cls.isInstance = [name](QWidget* w) {
            auto* f = shell::windowAs<FakeWindow>(w);
            return f && f->className == name;
        };
        cls.keysOf = [](QWidget* w) { return shell::windowAs<FakeWindow>(w)->keys; };
        cls.create = [this, name](const shell::WindowArgs& a) {
            auto* w = new FakeWindow;
            w->className = name;
            w->keys = {a.objectOwner, a.objectName, a.typeCode, a.mode};
            w->setWindowTitle(name);
            w->setAttribute(Qt::WA_DeleteOnClose);
            frmMain->ClientArea->addSubWindow(w);
            w->show();
            created << name;
            return static_cast<QWidget*>(w);
        };
        shell::registerWindowClass(name, cls);
    }
    // Adds a recording operation to a registered stand-in class.
    void addOperation(const QString& className, const QString& operation)
    {
        shell::WindowClass cls = *shell::findWindowClass(className);
        cls.operations[operation] = [operation](QWidget* w, const shell::WindowArgs& a) {
            shell::windowAs<FakeWindow>(w)->calls
                << operation + (a.text.isEmpty() ? QString() : ":" + a.text);
        };
        shell::registerWindowClass(className, cls);
    }
    // Registers a stand-in modal dialog that records its arguments and returns result.
    void registerModal(const QString& name, int result = 1)
    {
        registered << name;
        shell::WindowClass cls;
        cls.showModal = [this, name, result](const shell::WindowArgs& a) {
            modals << QStringLiteral("%1 %2.%3 %4").arg(name, a.objectOwner, a.objectName).arg(a.typeCode);
            return result;
        };
        shell::registerWindowClass(name, cls);
    }
    int childCount() const { return int(frmMain->ClientArea->subWindowList().size()); }

    // Connects the main window's session as the logon to a database of its own.
    bool logon(const DemoLogon& who, const QString& server)
    {
        CurrentUser = who.user;
        CurrentPassword = who.password;
        CurrentServer = server;
        createDatabaseOnFirstUse(server);
        CurrentConnectMode = QStringLiteral("Normal");
        return ConnectDatabase();
    }

    TempFolder tmp;
    MessageRecorder messages;
    std::unique_ptr<shell::MainProcess> process;
    QStringList registered;
    QStringList created;
    QStringList modals;
};

} // namespace zelvar::test
