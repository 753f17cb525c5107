/*
 * Gives each test a fresh table ED_T and one visible editor, and turns what a run leaves behind
 * into values that can be compared. The base session comes up first, because the table needs its
 * connection; global settings are then saved and redirected before the editor is built. A test
 * calls run, then reads the table, the message list, the event log or the recorded boxes. TearDown
 * removes the editor before it puts the handler and globals back and ends the session.
 */
#pragma once
// An SQL editor window on a data module connected to the embedded server, with
// message boxes recorded, the completion dialog answered, and the SQL history in a
// temporary folder.
#include "core/SessionFixture.h"

#include "components/EditorEx.h"
#include "core/RecordLists.h"
#include "core/SettingsOutput.h"
#include "sqleditor/SQLEditor.h"

#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace zelvar::test {

class SQLEditorFixture : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // Nothing is saved or created after this return, so TearDown has to check the editor and
        // the saved values before using them.
        if (IsSkipped() || HasFatalFailure()) return;
        savedSqlFolder_ = OptSqlFolder;
        savedConfig_ = ConfigFileName;
        configSet_ = true;
        ConfigFileName = folder.file(QStringLiteral("TELO.CFG"));
        OptSqlFolder = folder.file(QStringLiteral("SQL"));
        QDir().mkpath(OptSqlFolder);
        SqlHistoryList.clear();
        ReadOnlyLogon = false;
        ChangeStatementCount = 0;
        // True is returned only when the box offers its check box and the test wants it ticked.
        previousDone_ = zelvar::sqleditor::setDoneDialogHandler([this](QWidget*, int rows, bool offer) {
            doneDialogs << rows;
            return offer && tickDoneCheckBox;
        });
        execQuietly(dm->DB, QStringLiteral("DROP TABLE ED_T"));
        sql(QStringLiteral("CREATE TABLE ED_T (N NUMBER)"));
        editor = new TfrmSQLEditor();
        editor->resize(800, 600);
        editor->show();
        // Drops what building the editor reported, so tests see only their own runs.
        messages.shown.clear();
        EventLogLines.clear();
    }
    void TearDown() override
    {
        if (editor) {
            editor->SQLText->setModified(false);
            delete editor.data();
        }
        zelvar::sqleditor::setDoneDialogHandler(previousDone_);
        ReadOnlyLogon = false;
        SqlHistoryList.clear();
        if (!savedSqlFolder_.isNull()) OptSqlFolder = savedSqlFolder_;
        if (configSet_) ConfigFileName = savedConfig_;
        SessionFixture::TearDown();
    }

    // Puts the text into the editor and runs it.
    void run(const QString& text)
    {
        editor->SQLText->setText(text);
        editor->QueryGoExecute();
    }
    int count(const QString& where = QString())
    {
        auto q = dm->CreateQuery();
        // The argument is appended as it stands, so it must bring its own WHERE.
        q->SQL.SetText(QStringLiteral("SELECT COUNT(*) C FROM ED_T ") + where);
        q->Open();
        return q->FieldByName(QStringLiteral("C"))->AsInteger();
    }
    // The rows of the message list as "kind|line|column|text".
    QStringList outputRows() const
    {
        QStringList rows;
        for (int i = 0; i < editor->lvOutput->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = editor->lvOutput->topLevelItem(i);
            // The three texts go into one arg call, so a percent sign inside a message is not
            // taken for a placeholder.
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(item->data(0, Qt::UserRole).toInt())
                        .arg(item->text(1), item->text(2), item->text(3));
        }
        return rows;
    }
    // The DBMS_OUTPUT lines written to the event log, oldest first.
    static QStringList loggedOutput()
    {
        QStringList output;
        for (const QString& line : EventLogLines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            // New entries stand first in the log, hence prepend; value gives an empty string for a
            // line with too few fields.
            if (fields.value(2) == QStringLiteral("DBMS_OUTPUT")) output.prepend(fields.value(4));
        }
        return output;
    }
    // The texts of the boxes shown with a caption.
    QStringList shown(const QString& caption) const
    {
        QStringList texts;
        for (const auto& m : messages.shown)
            if (m.caption == caption) texts << m.text;
        return texts;
    }

    // Becomes null when a test deletes the window itself, which keeps TearDown from deleting it
    // twice.
    QPointer<TfrmSQLEditor> editor;
    QList<int> doneDialogs;
    bool tickDoneCheckBox = false;

private:
    QString savedSqlFolder_;
    QString savedConfig_;
    bool configSet_ = false;
    zelvar::sqleditor::DoneDialogHandler previousDone_;
};

} // namespace zelvar::test
