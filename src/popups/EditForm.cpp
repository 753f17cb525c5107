/*
 * Fills a frameless memo from the host's record and reports back to the host through posted
 * messages. The constructor applies position, colours, case, length limit and font; showing the
 * form loads the initial text, after which the memo's change signal and key hook lead to post().
 * Typed and pasted text passes through fitted(), which applies case and limit. Hiding keeps the
 * edited text, so RetText() still works afterwards.
 */
#include "popups/EditForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QVBoxLayout>

using zelvar::platform::PostMessage;

QColor colorFromHost(std::uint32_t color)
{
    // The index sits in the low byte: 0xFF00000F gives 15, the button face. An index without a
    // case of its own gets the window colour.
    if ((color & 0xFF000000u) == 0xFF000000u) {
        const QPalette p = QApplication::palette();
        switch (color & 0xFFu) {
        case 4:
            return p.color(QPalette::Window); // menu
        case 5:
            return p.color(QPalette::Base); // window
        case 7:
            return p.color(QPalette::WindowText); // menu text
        case 8:
            return p.color(QPalette::Text); // window text
        case 13:
            return p.color(QPalette::Highlight); // highlight
        case 14:
            return p.color(QPalette::HighlightedText); // highlight text
        case 15:
            return p.color(QPalette::Button); // button face
        case 16:
            return p.color(QPalette::Dark); // button shadow
        case 17:
            return p.color(QPalette::Disabled, QPalette::Text); // grey text
        case 18:
            return p.color(QPalette::ButtonText); // button text
        case 20:
            return p.color(QPalette::Light); // button highlight
        case 21:
            return p.color(QPalette::Shadow); // dark shadow
        case 22:
            return p.color(QPalette::Midlight); // 3D light
        case 23:
            return p.color(QPalette::ToolTipText); // info text
        case 24:
            return p.color(QPalette::ToolTipBase); // info background
        default:
            return p.color(QPalette::Window);
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QString fontFamilyFromHost(const QString& face)
{
    static const QStringList windowsJapanese = {
        QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("ＭＳ ゴシック"), QStringLiteral("ＭＳ Ｐ明朝"),
        QStringLiteral("ＭＳ 明朝"),       QStringLiteral("MS UI Gothic"),  QStringLiteral("MS PGothic"),
        QStringLiteral("MS Gothic"),       QStringLiteral("MS Mincho"),     QStringLiteral("MS PMincho"),
        QStringLiteral("メイリオ"),        QStringLiteral("Meiryo"),        QStringLiteral("Meiryo UI"),
        QStringLiteral("Yu Gothic"),       QStringLiteral("Yu Gothic UI"),  QStringLiteral("游ゴシック"),
    };
    if (face.isEmpty() || windowsJapanese.contains(face)) return QStringLiteral("Noto Sans CJK JP");
    return face;
}

// ---- TEditMemo ----

QString TEditMemo::fitted(QString text) const
{
    // The case is changed before the cut because upper-casing can lengthen a text: "ß" becomes
    // "SS".
    if (CharCase == 1) text = text.toUpper();
    if (CharCase == 2) text = text.toLower();
    if (MaxLength > 0) {
        // Selected characters count as free because the insertion replaces them: limit 10 with 8
        // characters, 3 of them selected, leaves room for 5. A text already over the limit makes
        // room negative, and left() would then return the whole string, hence the floor of 0.
        const int room = MaxLength - int(toPlainText().size()) + int(textCursor().selectedText().size());
        text = text.left(std::max(0, room));
    }
    return text;
}

void TEditMemo::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown && OnKeyDown(event)) return;
    QString typed = event->text();
    // Return carries "\r" as its text, which the test below would reject as a control character.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) typed = QStringLiteral("\n");
    // Backspace, Tab and Ctrl or Alt combinations fall through to the base class; a pasting
    // shortcut comes back through insertFromMimeData().
    if (!typed.isEmpty() && (typed[0] >= u' ' || typed[0] == u'\n') &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString text = fitted(typed);
        if (!text.isEmpty()) insertPlainText(text);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TEditMemo::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText()) insertPlainText(fitted(source->text()));
}

// ---- TEditForm ----

TEditForm::TEditForm(QObject* owner, const QString& text, const TEditInfo& info)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint), owner_(owner), initialText_(text)
{
    // Closing must only hide the form, since its text may be read after that.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    QFont formFont(QStringLiteral("Noto Sans CJK JP"));
    formFont.setPixelSize(12);
    setFont(formFont);
    Memo = new TEditMemo(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setFrameStyle(QFrame::NoFrame);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(Memo);
    resize(121 + 2, 100 + 2);

    // The record, in its order; the size set after the height decides the font.
    resize(info.EditWidth, height());
    move(info.EditLeft, info.EditTop);
    Memo->CharCase = info.EditCharCase;
    QPalette p = Memo->palette();
    p.setColor(QPalette::Base, colorFromHost(info.EditColor));
    p.setColor(QPalette::Text, colorFromHost(info.FontColor));
    Memo->setPalette(p);
    Memo->MaxLength = std::max(0, info.EditMaxLength);
    // The last size set wins: FontHeight -16 gives 16 pixels, but a FontSize of 12 then replaces
    // that with 12 points.
    QFont f = font();
    if (info.FontHeight != 0) f.setPixelSize(std::abs(info.FontHeight));
    f.setFamily(fontFamilyFromHost(info.FontName ? QString::fromUtf16(info.FontName) : QString()));
    if (info.FontPitch == 2) f.setFixedPitch(true);
    if (info.FontSize > 0) f.setPointSize(info.FontSize);
    f.setBold(info.FontStyle & 1);
    f.setItalic(info.FontStyle & 2);
    f.setUnderline(info.FontStyle & 4);
    f.setStrikeOut(info.FontStyle & 8);
    Memo->setFont(f);

    Memo->OnKeyDown = [this](QKeyEvent* e) { return MemoKeyDown(e); };
    connect(Memo, &QPlainTextEdit::textChanged, this, &TEditForm::MemoChange);
}

void TEditForm::post(unsigned msg)
{
    // The QPointer turns null when the owner is destroyed, so a late message is dropped.
    if (owner_) PostMessage(owner_, msg);
}

void TEditForm::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    FormShow();
}

void TEditForm::FormShow()
{
    // Showing starts again from the initial text, so earlier edits are lost. Setting it fires
    // textChanged, and the owner gets a change message before anything is typed.
    QString text = initialText_;
    if (Memo->CharCase == 1) text = text.toUpper();
    if (Memo->CharCase == 2) text = text.toLower();
    Memo->setPlainText(text); // the whole text, also beyond the length limit
    Memo->moveCursor(QTextCursor::End);
    Memo->setFocus();
}

void TEditForm::MemoChange()
{
    post(WM_POPUP_EDIT_CHANGED);
}

bool TEditForm::MemoKeyDown(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The cancel message is posted before the done message. The form neither hides itself nor
    // restores the text here.
    if (event->key() == Qt::Key_Escape) {
        post(WM_POPUP_CANCELLED);
        post(WM_POPUP_EDIT_DONE);
        return true;
    }
    // The mask above leaves out the keypad modifier, so End on the keypad counts too.
    if (event->key() == Qt::Key_End && mods == Qt::AltModifier) {
        post(WM_POPUP_EDIT_DONE);
        return true;
    }
    return false;
}

bool TEditForm::event(QEvent* event)
{
    // A form hidden on purpose must not report a second end of editing: hiding_ covers a
    // deactivation during the hide, isVisible() one that comes after it.
    if (event->type() == QEvent::WindowDeactivate && isVisible() && !hiding_) {
        // Hides once the message loop runs; the owner hears that editing ended.
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
        post(WM_POPUP_EDIT_DONE);
    }
    return QFrame::event(event);
}

QString TEditForm::RetText() const
{
    return Memo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void TEditForm::setVisible(bool visible)
{
    // Hiding the active pop-up deactivates it; that is no loss of activation.
    hiding_ = !visible;
    // The queued hide() from event() also comes through here, so it sets the flag as well.
    QFrame::setVisible(visible);
    hiding_ = false;
}
