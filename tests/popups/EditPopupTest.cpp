// The edit pop-up through the built library's exports, opened by a host window that
// records the messages it receives.
#include "LayoutCheck.h"
#include "components/Kalu32Loader.h"
#include "popups/EditForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLibrary>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Opens the edit pop-up through the functions exported by the library and checks what its host
// sees: the messages received, the text handed back and the state of the window.
// EditPopupTestShown shows the host first, passes its handle with the text and a TEditInfo, then
// looks up the form and its memo. Keys go to the focus widget, and the host collects message
// numbers in order of arrival, so tests clear that list before the step they examine. The pop-up
// is closed in the destructor body, while host and library still exist.
class EditPopupTestHost : public QWidget {
public:
    QList<unsigned> received;

protected:
    bool event(QEvent* e) override
    {
        if (auto* m = zelvar::platform::MessageEvent::from(e)) {
            received << m->msg;
            return true;
        }
        return QWidget::event(e);
    }
};

struct EditPopupTestLibrary {
    QLibrary library{QStringLiteral(ZELVAR_BIN_DIR "/libKalu32.so")};
    TShowEditForm show = nullptr;
    TGetRetText getRetText = nullptr;
    TCloseEditForm close = nullptr;
    // When the library fails to load, the pointers stay null. The pop-up is then never opened and
    // the memo stays null, so each test has to assert the memo before it calls an export.
    EditPopupTestLibrary()
    {
        if (!library.load()) return;
        show = kalu32Export<TShowEditForm>(library, "ShowEditForm");
        getRetText = kalu32Export<TGetRetText>(library, "GetRetText");
        close = kalu32Export<TCloseEditForm>(library, "CloseEditForm");
    }
    // The text is copied up to its terminating zero, so a result does not change with later edits
    // in the pop-up.
    QString retText() { return QString::fromUtf16(getRetText()); }
};

TEditInfo defaultInfo()
{
    // Zeroes the fields not set below; with EditCharCase and EditMaxLength at 0, typed text keeps
    // its case and is not cut.
    TEditInfo info{};
    info.EditColor = 0xFF000005; // the window colour
    info.EditTop = 100;
    info.EditLeft = 50;
    info.EditWidth = 200;
    info.FontColor = 0x000000FF; // red
    info.FontHeight = -12;
    info.FontName = u"ＭＳ Ｐゴシック";
    info.FontSize = 9;
    return info;
}

// The pop-up window that is shown now. The library carries its own copy of the
// class, so the window is known by its class name and its memo by its name.
QWidget* shownForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String("TEditForm"))
            return w;
    return nullptr;
}

void editPopupTestKey(int k, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* w = QApplication::focusWidget();
    // A fatal assertion leaves only this helper, so the calling test carries on after the failure.
    ASSERT_NE(w, nullptr);
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
    QApplication::processEvents();
}

struct EditPopupTestShown {
    EditPopupTestLibrary lib;
    EditPopupTestHost host;
    QWidget* form = nullptr;
    QPlainTextEdit* memo = nullptr;
    explicit EditPopupTestShown(const char16_t* text, TEditInfo info = defaultInfo())
    {
        host.show();
        host.activateWindow();
        QApplication::processEvents();
        if (!lib.show) return;
        lib.show(zelvar::platform::handleOf(&host), text, &info);
        QApplication::processEvents();
        form = shownForm();
        if (form) memo = form->findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
    }
    ~EditPopupTestShown()
    {
        if (lib.close) lib.close();
    }
};

TEST(EditPopup, OpeningReportsTheTextOnceAndPlacesTheCaretAtTheEnd)
{
    EditPopupTestShown s(u"一行目\r\n二行目");
    ASSERT_NE(s.memo, nullptr);
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_EDIT_CHANGED}));
    EXPECT_EQ(s.form->geometry().topLeft(), QPoint(50, 100));
    EXPECT_EQ(s.form->width(), 200);
    // The caret is compared with the memo's plain text, where a line break is one character, and
    // not with the exported text, where it is the two characters \r\n.
    EXPECT_EQ(s.memo->textCursor().position(), s.memo->toPlainText().size());
    EXPECT_FALSE(s.memo->textCursor().hasSelection());
    EXPECT_EQ(s.lib.retText(), QStringLiteral("一行目\r\n二行目"));
    EXPECT_EQ(s.memo->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(s.memo->font().family(), QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(s.memo->font().pointSize(), 9); // the size decides over the height
}

TEST(EditPopup, EscPostsCancelledThenDoneAndKeepsTheEditedText)
{
    EditPopupTestShown s(u"abc");
    ASSERT_NE(s.memo, nullptr);
    s.host.received.clear();
    s.memo->setFocus();
    editPopupTestKey(Qt::Key_D, QStringLiteral("d"));
    editPopupTestKey(Qt::Key_Return, QStringLiteral("\r"));
    editPopupTestKey(Qt::Key_E, QStringLiteral("e"));
    // Typing reports changes to the host as well; they are dropped here so that only the answer to
    // Esc is compared, including its order.
    s.host.received.clear();
    editPopupTestKey(Qt::Key_Escape);
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_CANCELLED, WM_POPUP_EDIT_DONE}));
    EXPECT_TRUE(s.form->isVisible()); // open until the host closes it
    EXPECT_EQ(s.lib.retText(), QStringLiteral("abcd\r\ne"));
    // The destructor closes the pop-up once more, so closing one that is already hidden has to be
    // harmless.
    s.lib.close();
    QApplication::processEvents();
    EXPECT_FALSE(s.form->isVisible());
    EXPECT_EQ(s.lib.retText(), QStringLiteral("abcd\r\ne")); // readable while hidden
    // The host's close is no loss of activation: nothing more is posted.
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_CANCELLED, WM_POPUP_EDIT_DONE}));
}

TEST(EditPopup, AltEndPostsDone)
{
    EditPopupTestShown s(u"x");
    ASSERT_NE(s.memo, nullptr);
    s.host.received.clear();
    s.memo->setFocus();
    editPopupTestKey(Qt::Key_End, QString(), Qt::AltModifier);
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_EDIT_DONE}));
    EXPECT_TRUE(s.form->isVisible());
}

TEST(EditPopup, LosingActivationPostsDoneOnceAndHides)
{
    EditPopupTestShown s(u"x");
    ASSERT_NE(s.memo, nullptr);
    s.host.received.clear();
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    // The second pass delivers what was posted while the first one handled the change of
    // activation.
    QApplication::processEvents();
    EXPECT_EQ(s.host.received, QList<unsigned>({WM_POPUP_EDIT_DONE}));
    EXPECT_FALSE(s.form->isVisible());
}

TEST(EditPopup, CaseAndLengthLimitTyping)
{
    TEditInfo info = defaultInfo();
    info.EditCharCase = 1;
    info.EditMaxLength = 5;
    EditPopupTestShown s(u"abcdefg", info);
    ASSERT_NE(s.memo, nullptr);
    EXPECT_EQ(s.lib.retText(), QStringLiteral("ABCDEFG")); // a longer text is shown whole
    s.memo->selectAll();
    editPopupTestKey(Qt::Key_X, QStringLiteral("x"));
    editPopupTestKey(Qt::Key_Y, QStringLiteral("y"));
    // X replaces the selected seven characters and Y makes two, so three of the five Z fit into
    // the limit of 5 and the last two are refused.
    for (int i = 0; i < 5; ++i)
        editPopupTestKey(Qt::Key_Z, QStringLiteral("z"));
    EXPECT_EQ(s.lib.retText(), QStringLiteral("XYZZZ"));
}

TEST(EditPopup, HostColoursAndFaces)
{
    // Host colours hold red in the lowest byte: 0x00336699 is red 0x99, green 0x66, blue 0x33.
    // With 0xFF in the top byte, the low byte picks a palette colour instead.
    EXPECT_EQ(colorFromHost(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(colorFromHost(0xFF000005), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(colorFromHost(0xFF00000D), QApplication::palette().color(QPalette::Highlight));
    EXPECT_EQ(fontFamilyFromHost(QStringLiteral("ＭＳ ゴシック")), QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(fontFamilyFromHost(QStringLiteral("DejaVu Sans")), QStringLiteral("DejaVu Sans"));
}

TEST(EditPopup, ScreenshotOfThePopup)
{
    EditPopupTestShown s(u"複数行のテキストを\r\nここで編集します。");
    ASSERT_NE(s.memo, nullptr);
    EXPECT_FALSE(zelvar::test::saveScreenshot(s.form, QStringLiteral("EditPopup")).isEmpty());
}

} // namespace
