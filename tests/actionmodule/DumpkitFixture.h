#pragma once
// The export wizard on a main window connected to the embedded server: the module's
// callback slots hold the host's own action-module callbacks, the message boxes are
// answered by rule and recorded, and temporary files go to the test's folder.
#include "ScopedEnv.h"
#include "shell/MainFormFixture.h"

#include "actionmodule/DumpkitHost.h"
#include "actionmodule/ExportParameters.h"
#include "actionmodule/ExportWizard.h"
#include "actionmodule/ModuleEntry.h"
#include "shell/HostCallbacks.h"

#include "platform/MessageBox.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace zelvar::test {

inline const QString kStandInExp = QStringLiteral(ZELVAR_STANDIN_EXP);

class DumpkitFixture : public MainFormFixture {
protected:
    // The tools read their files in the client character set: UTF-8 here, with LF line ends.
    ScopedEnv clientCharset_{"NLS_LANG", "JAPANESE_JAPAN.AL32UTF8"};
    void SetUp() override
    {
        MainFormFixture::SetUp();
        previousTmp_ = qgetenv("TMPDIR");
        QDir().mkpath(tmp.file("tmp"));
        qputenv("TMPDIR", QFile::encodeName(tmp.file("tmp")));
        qputenv("ZELVAR_STANDIN_RECORD", QFile::encodeName(tmp.file("record.txt")));
        ASSERT_TRUE(logon(appLogon(), QStringLiteral("DK")));
        dumpkit::moduleUnload();
        for (int32_t id : shell::callbackIds(shell::ModuleTable::Action))
            dumpkit::registerCallback(id, shell::hostCallback(shell::ModuleTable::Action, id));
        previousHandler_ = platform::setMessageHandler([this](const platform::MessageRequest& r) {
            shown << r.caption + QLatin1Char('|') + r.text;
            if (r.text.contains(QStringLiteral("既に存在します"))) return replaceAnswer;
            if (r.text.contains(QStringLiteral("実行してもいいですか"))) return runAnswer;
            if (r.text.contains(QStringLiteral("処理を中止しますか"))) {
                ++abortQuestions;
                return abortAnswer;
            }
            return int(platform::IDOK);
        });
        EventLogLines.clear();
    }
    void TearDown() override
    {
        platform::setMessageHandler(previousHandler_);
        dumpkit::moduleUnload();
        for (const char* v : {"ZELVAR_STANDIN_RECORD", "ZELVAR_STANDIN_WAIT", "ZELVAR_STANDIN_LINES",
                              "ZELVAR_STANDIN_SLEEP", "ZELVAR_STANDIN_EXIT"})
            qunsetenv(v);
        if (previousTmp_.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTmp_);
        MainFormFixture::TearDown();
    }

    // A wizard as OnMenuClick makes it, shown, with the stand-in tool as its program.
    std::unique_ptr<dumpkit::TfrmMainExp> openWizard()
    {
        auto w = std::make_unique<dumpkit::TfrmMainExp>();
        dumpkit::TfrmMainExp::instance() = w.get();
        w->InpProgram->setText(kStandInExp);
        w->show();
        return w;
    }
    // From page 1 to page 3 in the user mode with the users chosen.
    void chooseUsers(dumpkit::TfrmMainExp& w, const QStringList& users)
    {
        w.rbOwner->click();
        w.btnNext->click();
        ASSERT_EQ(w.currentPage(), 2);
        for (const QString& u : users) {
            const auto items = w.lbxAllObject->findItems(u, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << u.toStdString();
            items.first()->setSelected(true);
        }
        w.btnAddItem->click();
        w.btnNext->click();
        ASSERT_EQ(w.currentPage(), 3);
    }
    QStringList recorded() const { return QString::fromUtf8(readFile(tmp.file("record.txt"))).split('\n'); }
    // The files left in the temporary folder.
    QStringList tempFiles() const { return QDir(tmp.file("tmp")).entryList(QDir::Files); }
    QStringList eventLines() const { return EventLogLines; }

    template <class Cond> static bool waitUntil(Cond cond)
    {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return cond();
    }

    int replaceAnswer = platform::IDYES;
    int runAnswer = platform::IDYES;
    int abortAnswer = platform::IDYES;
    int abortQuestions = 0;
    QStringList shown;

private:
    platform::MessageHandler previousHandler_;
    QByteArray previousTmp_;
};

} // namespace zelvar::test
