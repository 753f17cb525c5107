// The editing windows of the SQL editor shown for real: the completion list over the
// editor after "SELECT * FROM EMP E WHERE E." on the demo schema, the find-and-replace
// dialog on its replace tab, the replace window and the go-to-line dialog. Each is saved
// as a screenshot and read for clipped texts.
#include "sqleditor/SQLEditorFixture.h"

#include "LayoutCheck.h"

#include "components/PopupListBox.h"
#include "core/QueryThread.h"
#include "core/SettingsEditor.h"
#include "sqleditor/Completion.h"
#include "components/FindReplace.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QTabBar>

using namespace zelvar::test;
using namespace zelvar::sqleditor;
using namespace zelvar::components;

namespace {

// Drives the editor's completion list and its search dialogs with real key events and dialogs that
// are really shown. The fixture adds the steps the tests share: letting pending events run, and
// saving a window while checking it for clipped texts. Completion needs the dictionary lists, so a
// query thread is run to its end before anything is typed. The dialogs go through one modal runner
// that tells them apart by type and gives each its answer.
class EditingLayout : public SQLEditorFixture {
protected:
    // The runner is emptied before the base class tears down, since the one a test sets refers to
    // that test's locals.
    void TearDown() override
    {
        setModalRunner({});
        SQLEditorFixture::TearDown();
    }
    void check(QWidget* w, const QString& name)
    {
        saveScreenshot(w, name);
        const QList<ClippedText> clipped = findClippedTexts(w);
        EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << "\n" << describe(clipped).toStdString();
    }
    // Runs several rounds, because handling one event can post others, such as a layout and then a
    // repaint.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
};

} // namespace

TEST_F(EditingLayout, CompletionListOverTheEditor)
{
    OptCompComma = true;
    bool ended = false;
    auto* t = new TQueryThread(owner());
    // Set before Resume, so the end of the thread cannot be missed. The lists are installed first
    // and the flag set last, so the wait below ends with the lists in place.
    t->OnTerminate = [&](TQueryThread* th) {
        th->InstallLists();
        ended = true;
    };
    t->Resume();
    QElapsedTimer timer;
    timer.start();
    while (!ended && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);

    editor->activateWindow();
    editor->SQLText->setFocus();
    settle();
    for (QChar ch : QStringLiteral("SELECT * FROM EMP E WHERE E.")) {
        // Qt's codes for these keys equal the upper-case character, so 'S' gives 83, which is
        // Key_S; the text of the event carries the character as typed.
        QKeyEvent press(QEvent::KeyPress,
                        ch == QLatin1Char('.') ? int(Qt::Key_Period) : int(ch.toUpper().unicode()),
                        Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(editor->SQLText, &press);
    }
    settle();
    TExPopupListBox* list = editor->Completion->plbxEditor;
    ASSERT_TRUE(list->isVisible());
    QPixmap shot = editor->grab();
    QPainter p(&shot);
    // The list is not taken from the editor's grab but painted over it, at its global position
    // mapped back into the editor.
    p.drawPixmap(editor->mapFromGlobal(list->mapToGlobal(QPoint(0, 0))), list->grab());
    p.end();
    const QString dir = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    shot.save(dir + QStringLiteral("/editing-completion.png"));
    // Every name and type fits its row.
    QFontMetrics fm(list->font());
    for (const TCandidate& c : editor->Completion->ShownCandidates())
        EXPECT_LE(fm.horizontalAdvance(c.Name), editor->Completion->TextWidth()) << c.Name.toStdString();
}

TEST_F(EditingLayout, ReplaceFindAndJumpDialogs)
{
    editor->SQLText->setText(QStringLiteral("SELECT ENAME FROM EMP\nWHERE ENAME = 'KING'\n"));
    editor->SQLText->setCursorPosition(0, 0);
    editor->activateWindow();
    settle();
    int dialogs = 0;
    setModalRunner([&](QDialog& d) {
        d.show();
        settle();
        ++dialogs;
        if (auto* schrep = dynamic_cast<TfrmSchRep*>(&d)) {
            schrep->cmbSearchValue->setEditText(QStringLiteral("ENAME"));
            schrep->cmbReplaceValue->setEditText(QStringLiteral("EMP_NAME"));
            settle();
            check(&d, QStringLiteral("editing-find-replace"));
            // Called twice: the first click folds the options away for the second picture, the
            // next one brings them back before the search starts.
            schrep->btnOptionClick();
            settle();
            check(&d, QStringLiteral("editing-find-replace-closed"));
            schrep->btnOptionClick();
            schrep->btnNextClick();
            // btnNextClick has set the result by now, and it decides how the search goes on.
            return schrep->ModalResult;
        }
        if (dynamic_cast<TfrmReplace*>(&d)) {
            check(&d, QStringLiteral("editing-replace"));
            // Answers for all matches at once, so the second ENAME brings up no further window.
            return int(mrAll);
        }
        // Whatever is neither of the two types above is taken for the go-to-line dialog, and it is
        // cancelled.
        check(&d, QStringLiteral("editing-jump-row"));
        return int(mrCancel);
    });
    editor->Find1Click(1);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT EMP_NAME FROM EMP\nWHERE EMP_NAME = 'KING'\n"));
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("2 個の置換を行いました｡"));
    editor->JumpRow1Click();
    // One find dialog, one replace window for both matches and one go-to-line dialog make 3.
    EXPECT_EQ(dialogs, 3);
}
