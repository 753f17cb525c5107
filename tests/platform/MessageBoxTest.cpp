/*
 * Checks the message box layer in two ways: through an installed handler that answers without a
 * dialog, and through real Qt boxes. showQMessageBox returns only once its box is answered, so
 * each dialog test first arms whenBoxShown, whose timer finds the visible box and runs the test's
 * action on it. The action reads what it needs, then presses Escape or clicks, which lets the call
 * return the answer.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelvar::platform;

namespace {

// Runs action on the message box once it is shown.
void whenBoxShown(std::function<void(QMessageBox*)> action)
{
    // A timer must do this because the test itself is held inside showQMessageBox; it fires from
    // the event loop that runs while the box is open.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                // Stopped before the action, so a later tick cannot run it twice. The timer is
                // deleted later, not here, because this lambda belongs to its connection.
                timer->stop();
                timer->deleteLater();
                action(box);
                return;
            }
        }
    });
    timer->start(10);
}

void pressEscape(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

QStringList buttonTexts(QMessageBox* box)
{
    QStringList out;
    for (QAbstractButton* b : box->buttons())
        out << b->text();
    // Sorted so the check does not depend on the button layout of the platform style: い (U+3044)
    // comes before は (U+306F).
    out.sort();
    return out;
}

} // namespace

TEST(MessageBox, HandlerAnswersInPlaceOfTheDialog)
{
    MessageRequest seen;
    MessageHandler previous = setMessageHandler([&](const MessageRequest& r) {
        seen = r;
        return IDNO;
    });
    // The flags go in as one value; buttons() and icon() must split it again into MB_YESNO and
    // MB_ICONQUESTION.
    EXPECT_EQ(messageBox("text", QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seen.caption, QStringLiteral("確認"));
    EXPECT_EQ(seen.buttons(), MB_YESNO);
    EXPECT_EQ(seen.icon(), MB_ICONQUESTION);
    setMessageHandler(previous);
}

TEST(MessageBox, YesNoBoxEscapeAnswersNo)
{
    QStringList texts;
    QString title;
    whenBoxShown([&](QMessageBox* box) {
        texts = buttonTexts(box);
        title = box->windowTitle();
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("はい(&Y)"));
        // title and close button only, as the program's dialogs
        const Qt::WindowFlags flags = box->windowFlags();
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        pressEscape(box);
    });
    int answer = showQMessageBox(
        {QStringLiteral("よろしいですか？"), QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION});
    // Escape counts as No here, though the box has no cancel button.
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(title, QStringLiteral("確認"));
    EXPECT_EQ(texts, QStringList({QStringLiteral("いいえ(&N)"), QStringLiteral("はい(&Y)")}));
}

TEST(MessageBox, ClickedButtonIsTheAnswer)
{
    whenBoxShown([](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("はい(&Y)")) b->click();
    });
    EXPECT_EQ(showQMessageBox({"q", "c", MB_YESNOCANCEL}), IDYES);
    whenBoxShown([](QMessageBox* box) {
        // The text was passed with \r\n; the box holds a plain \n.
        EXPECT_EQ(box->text(), "line1\nline2");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        pressEscape(box);
    });
    // With OK as the only button, Escape still answers IDOK.
    EXPECT_EQ(showQMessageBox({"line1\r\nline2", "c", MB_OK | MB_ICONWARNING}), IDOK);
}

TEST(MessageBox, AShortJapaneseLineIsNotBrokenInside)
{
    const QString first = QStringLiteral("トランザクションの実行中です！");
    const QString second = QStringLiteral("データを保存してから、Zelvar を終了しますか？");
    int labelWidth = 0, widest = 0, height = 0, lineSpacing = 0;
    whenBoxShown([&](QMessageBox* box) {
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        // Measured while the box is visible, when the layout has given the label its real size.
        labelWidth = label->width();
        widest = std::max(label->fontMetrics().horizontalAdvance(first),
                          label->fontMetrics().horizontalAdvance(second));
        height = label->height();
        lineSpacing = label->fontMetrics().lineSpacing();
        if (const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR"); !shots.isEmpty())
            box->grab().save(shots + QStringLiteral("/question-box.png"));
        pressEscape(box);
    });
    showQMessageBox(
        {first + QStringLiteral("\r\n") + second, QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION});
    EXPECT_GE(labelWidth, widest);
    // Two lines take about 2 line spacings; one wrapped line would make it 3 and fail.
    EXPECT_LT(height, 3 * lineSpacing); // two lines, none wrapped
}
