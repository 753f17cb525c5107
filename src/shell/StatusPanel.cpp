#include "StatusPanel.h"

#include <QPainter>

TStatusPanel::TStatusPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusPanel2"));
}

void TStatusPanel::setText(const QString& text)
{
    if (text == FText) return;
    FText = text;
    update();
}

void TStatusPanel::paintEvent(QPaintEvent*)
{
    if (FText.isEmpty()) return;
    QPainter p(this);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::red);
    p.drawText(rect().adjusted(5, 5, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FText);
}
