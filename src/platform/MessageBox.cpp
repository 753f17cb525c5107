#include "MessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace zelvar::platform {
namespace {

// A message box whose lines are not broken inside: the standard box wraps a text as
// soon as it is wider than a fixed share of the screen, and a Japanese line then breaks
// between any two characters ("か" / "？"). Lines that fit on the screen stay whole.
class WholeLineMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !label->wordWrap()) return;
        int widest = 0;
        for (const QString& line : text().split(u'\n'))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
        const int room = shown ? shown->availableGeometry().width() * 9 / 10 : 800;
        if (widest + 200 > room) return;
        label->setWordWrap(false);
        label->setMinimumWidth(widest + 2);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        setFixedSize(layout()->totalMinimumSize().expandedTo(size()));
    }
};

MessageHandler& handlerSlot()
{
    static MessageHandler handler;
    return handler;
}

QList<int> answersOf(unsigned buttons)
{
    switch (buttons) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

QMessageBox::ButtonRole roleOf(int answer)
{
    switch (answer) {
    case IDOK:
        return QMessageBox::AcceptRole;
    case IDYES:
        return QMessageBox::YesRole;
    case IDNO:
        return QMessageBox::NoRole;
    case IDCANCEL:
        return QMessageBox::RejectRole;
    default:
        return QMessageBox::ActionRole;
    }
}

} // namespace

int MessageRequest::escapeAnswer() const
{
    const QList<int> answers = answersOf(buttons());
    if (answers.contains(IDCANCEL)) return IDCANCEL;
    if (answers.contains(IDNO)) return IDNO;
    if (answers.contains(IDIGNORE)) return IDIGNORE;
    return answers.last();
}

QString buttonText(int answer)
{
    switch (answer) {
    case IDOK:
        return QStringLiteral("OK");
    case IDCANCEL:
        return QStringLiteral("キャンセル");
    case IDABORT:
        return QStringLiteral("中止(&A)");
    case IDRETRY:
        return QStringLiteral("再試行(&R)");
    case IDIGNORE:
        return QStringLiteral("無視(&I)");
    case IDYES:
        return QStringLiteral("はい(&Y)");
    case IDNO:
        return QStringLiteral("いいえ(&N)");
    default:
        return QString();
    }
}

MessageHandler setMessageHandler(MessageHandler handler)
{
    MessageHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

int messageBox(const QString& text, const QString& caption, unsigned flags, QWidget* owner)
{
    MessageRequest request{text, caption, flags, owner};
    if (handlerSlot()) return handlerSlot()(request);
    return showQMessageBox(request);
}

int showQMessageBox(const MessageRequest& request)
{
    QWidget* owner = request.owner ? request.owner : QApplication::activeWindow();
    // The box is its owner's child: when the owner is deleted while the box waits for its
    // answer (its window closed from elsewhere), the box goes with it. So it lives on the
    // heap and is deleted here only while it still exists.
    QPointer<WholeLineMessageBox> guarded = new WholeLineMessageBox(owner);
    WholeLineMessageBox& box = *guarded;
    box.setObjectName(QStringLiteral("MessageBox"));
    // A message box has a title and a close button only: the window manager is told to
    // draw no minimize or maximize button.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box.setWindowTitle(request.caption);
    QString text = request.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    switch (request.icon()) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    const QList<int> answers = answersOf(request.buttons());
    QList<QPushButton*> buttons;
    for (int answer : answers) {
        QPushButton* b = box.addButton(buttonText(answer), roleOf(answer));
        b->setProperty("answer", answer);
        buttons << b;
    }
    int def = 0;
    if (request.flags & MB_DEFBUTTON2) def = 1;
    if (request.flags & MB_DEFBUTTON3) def = 2;
    box.setDefaultButton(buttons.value(def, buttons.first()));
    const int escape = request.escapeAnswer();
    for (QPushButton* b : buttons)
        if (b->property("answer").toInt() == escape) box.setEscapeButton(b);
    // A short text makes a narrow box: keep it wide enough for its caption beside the
    // title bar's icon and buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(box.fontMetrics().horizontalAdvance(request.caption) + 120, 0,
                                      QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    if (!guarded) return escape;
    auto* clicked = qobject_cast<QPushButton*>(box.clickedButton());
    const int answer = clicked ? clicked->property("answer").toInt() : escape;
    delete guarded.data();
    return answer;
}

} // namespace zelvar::platform
