// The query designer's dialogs inside the main window: the options reach every open SQL
// editor, the two stored-only choices warn, and the help buttons open their topics.
#include "shell/MainFormFixture.h"

#include "components/EditorEx.h"
#include "core/SettingsEditor.h"
#include "shell/MainServices.h"
#include "sqleditor/DesignerPreferences.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/QBTablesForm.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SQLEditor.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

using namespace zelvar::test;

namespace {

// Runs the designer's two dialogs through the real main form. The handler given to
// setDesignerDialogHandler receives each dialog, works its controls from code and returns the
// result the caller sees. Help requests go to a recorder that SetUp puts in place of
// HtmlHelpEntry, and messages collect in the base fixture. These hooks and the OptBuilder options
// are globals, so TearDown has to put them back.
class DesignerPreferencesMainTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        REQUIRE_SERVER();
        zelvar::sqleditor::registerSqlEditorWindow();
        registered << QStringLiteral("TfrmSQLEditor");
        savedHelp_ = HtmlHelpEntry;
        // Records a help call as "command/data": command 15 with data 56 becomes "15/56". The
        // lambda holds this, so it must be taken out before the fixture object goes.
        HtmlHelpEntry = [this](QWidget*, const QString&, int command, int data) {
            topics << QStringLiteral("%1/%2").arg(command).arg(data);
        };
        ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    }
    void TearDown() override
    {
        HtmlHelpEntry = savedHelp_;
        zelvar::sqleditor::setDesignerDialogHandler({});
        // Done while the form still has its windows. windowAs gives null for a window of another
        // kind, and that one is passed over.
        for (QMdiSubWindow* w : frmMain->ClientArea->subWindowList())
            if (auto* e = zelvar::shell::windowAs<TfrmSQLEditor>(w)) e->SQLText->setModified(false);
        MainFormFixture::TearDown();
        OptBuilderDiagramColor = zelvar::core::clSilver;
        OptBuilderArrangement = 0;
        OptBuilderAutoLink = false;
    }
    TfrmSQLEditor* newEditor()
    {
        return zelvar::shell::windowAs<TfrmSQLEditor>(form().NewSQLEditor(QString()));
    }
    QStringList shownTexts() const
    {
        QStringList t;
        for (const auto& m : messages.shown)
            t << m.text;
        return t;
    }
    QStringList topics;

private:
    std::function<void(QWidget*, const QString&, int, int)> savedHelp_;
};

TEST_F(DesignerPreferencesMainTest, OkAppliesToEveryEditorAndStoredOnlyChoicesWarn)
{
    form().show();
    TfrmSQLEditor* first = newEditor();
    TfrmSQLEditor* second = newEditor();
    ASSERT_TRUE(first && second);
    bool shown = false;
    zelvar::sqleditor::setDesignerDialogHandler([&](QDialog* d) {
        auto* dialog = qobject_cast<TfrmPreferences*>(d);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return int(QDialog::Rejected);
        EXPECT_EQ(frmPreferences, dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("オプション"));
        // Only the clicks below may count towards the warnings.
        messages.shown.clear();
        dialog->cbAutoLink->click();             // ticking warns
        dialog->cbAutoLink->click();             // unticking does not
        dialog->rgArrangement->Item(1)->click(); // "縦に並べる" warns
        dialog->rgArrangement->Item(0)->click(); // "横に並べる" does not
        dialog->rgArrangement->Item(1)->click();
        const QString warning = QStringLiteral("この機能は、現在のバージョンではご使用になれません！");
        // Five clicks give three warnings: ticking the box once and choosing Item(1) twice.
        EXPECT_EQ(shownTexts(), (QStringList{warning, warning, warning}));
        dialog->btnHelp->click();
        dialog->btnDiagramColor->ChooseColor(zelvar::core::clYellow);
        dialog->btnOK->click();
        shown = true;
        return dialog->result();
    });
    first->OptionQuery1Click();
    ASSERT_TRUE(shown);
    // The global pointer must be empty again once the dialog has closed, since it would otherwise
    // point to a dead dialog.
    EXPECT_EQ(frmPreferences, nullptr);
    EXPECT_EQ(OptBuilderArrangement, 1);
    // The options were opened from the first editor, so the second one's yellow canvas shows that
    // OK reaches beyond its caller.
    for (TfrmSQLEditor* e : {first, second})
        EXPECT_EQ(e->QBArea->Canvas()->palette().color(QPalette::Window), QColor(Qt::yellow));

    // The tables dialog's help.
    first->ShowDesignView(true);
    // Replaces the first handler, whose cast would fail on this dialog. Rejected is enough, as
    // only the help button matters here.
    zelvar::sqleditor::setDesignerDialogHandler([&](QDialog* d) {
        auto* tables = qobject_cast<TQBTablesForm*>(d);
        EXPECT_NE(tables, nullptr);
        if (tables) tables->btnHelp->click();
        return int(QDialog::Rejected);
    });
    first->AddTables1Click();
    EXPECT_EQ(topics, (QStringList{QStringLiteral("15/56"), QStringLiteral("15/902")}));
}

} // namespace
