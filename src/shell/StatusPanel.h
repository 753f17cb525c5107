#pragma once
// The main window's status panel 2: the owner-drawn panel between the status text and
// the link buttons. The task bar's tabs sit in it when they are kept in the status bar;
// its own text, when it has one, is drawn bold red 5 pixels in from its top left corner.
#include <QWidget>

class TStatusPanel : public QWidget {
public:
    explicit TStatusPanel(QWidget* parent = nullptr);
    QString text() const { return FText; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FText;
};
