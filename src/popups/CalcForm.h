#pragma once
// The calculator pop-up: a small frameless four-function calculator that a number
// input opens below itself. It starts from the input's value, computes left to
// right with the mouse or the keyboard, and tells its owner when the user takes the
// result with End; Esc, a click on its background or losing activation cancel it.
#include "popups/InputNumber.h"

#include <QFrame>
#include <QPointer>
#include <QToolButton>

// The calculator's two messages in the user's interface language: Japanese for a
// Japanese interface, English otherwise.
QString CalcErrorCaption();
QString CalcOverflowText();
QString CalcDivideByZeroText();

class TCalcForm : public QFrame {
    Q_OBJECT
public:
    // Decimals keeps its low 16 bits; the display clamps them to 0..9.
    TCalcForm(QObject* owner, int decimals, double value);

    double ACC = 0;  // the accumulator
    QChar OP = u'+'; // the pending operator: + - * /
    bool AsDecimals = false;
    int DecimalCount = 0;
    bool AsNegative = false;

    QFrame* pnlBASE;
    QFrame* pnlTop;
    TInpNumber* CalcValue;

    void ClearProc();
    // The result as the display can take it, rounded to the display's decimals;
    // 0 after the overflow message when its whole part has 14 characters or more.
    double GetNumValue(double Value);
    // Runs one accepted character; others are ignored.
    void FormKeyPress(QChar key);
    void KeyClick(QToolButton* button);
    // Esc, a click on the background: the display reads 0 and the form closes.
    void Cancel();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void showError(const QString& text);
    QToolButton* addButton(const char* name, int x, int y, int tag, const QString& caption,
                           const QColor& color, int pixels, const QString& hint);

    QPointer<QObject> owner_;
    double initialValue_;
    bool shown_ = false;
    bool inMessage_ = false; // a message box of the form has the activation
};
