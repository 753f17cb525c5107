#pragma once
// The edit pop-up: a frameless multi-line text box with a thin border that a host
// opens over or below a cell to edit a longer text. It reports every change of the
// text, Esc, Alt+End and the loss of activation by posting messages to its owner.
#include "components/Kalu32Loader.h"

#include <QColor>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPointer>

// A colour of the host's encoding: RGB with red lowest, or 0xFF000000 plus a
// system colour index (given as the matching palette colour).
QColor colorFromHost(std::uint32_t color);
// The family to use for a face name: Windows Japanese faces are Noto Sans CJK JP.
QString fontFamilyFromHost(const QString& face);

class TEditMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
    int MaxLength = 0;                         // 0: no limit
    int CharCase = 0;                          // 0 normal, 1 upper, 2 lower
    std::function<bool(QKeyEvent*)> OnKeyDown; // true: the key is consumed

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    QString fitted(QString text) const;
};

class TEditForm : public QFrame {
    Q_OBJECT
public:
    TEditForm(QObject* owner, const QString& text, const TEditInfo& info);

    TEditMemo* Memo;
    // The memo's text, lines separated by CR LF.
    QString RetText() const;

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void MemoChange();
    bool MemoKeyDown(QKeyEvent* event);
    void post(unsigned msg);

    QPointer<QObject> owner_;
    bool hiding_ = false; // hidden by its own or the host's close, not by another window
    QString initialText_;
};
