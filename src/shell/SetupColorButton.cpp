/*
 * Keeps a current and a default colour and shows the current one as a painted icon. The chooser
 * and the reset both go through SetColor before calling OnChange, so a handler already reads the
 * new colour.
 */
#include "SetupColorButton.h"

#include <QColorDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

TSetupColorButton::TSetupColorButton(const QString& name, int tag, TColor def, QWidget* parent)
    : QToolButton(parent), FColor(def), FDefault(def), FTag(tag)
{
    setObjectName(name);
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(40, 14));
    setMinimumWidth(64);
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("その他の色..."), this, [this] { ChooseColor(); });
    menu->addAction(QStringLiteral("既定値に戻す"), this, [this] { ResetToDefault(); });
    setMenu(menu);
    connect(this, &QToolButton::clicked, this, [this] { ChooseColor(); });
    Repaint();
}

void TSetupColorButton::SetColor(TColor color)
{
    FColor = color;
    Repaint();
}

void TSetupColorButton::ResetToDefault()
{
    SetColor(FDefault);
    if (OnChange) OnChange(this);
}

void TSetupColorButton::ChooseColor()
{
    const QColor chosen = QColorDialog::getColor(zelvar::core::toQColor(FColor), window());
    // An invalid colour means the chooser was cancelled.
    if (!chosen.isValid()) return;
    SetColor(zelvar::core::fromQColor(chosen));
    if (OnChange) OnChange(this);
}

void TSetupColorButton::Repaint()
{
    QPixmap swatch(iconSize());
    swatch.fill(zelvar::core::toQColor(FColor));
    QPainter p(&swatch);
    p.setPen(Qt::black);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so 40 by 14
    // is drawn as 39 by 13.
    p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    p.end();
    setIcon(QIcon(swatch));
}
