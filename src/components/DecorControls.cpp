/*
 * Draws and drives four small widgets: a gradient box with a caption, a bevelled caption panel, a
 * label that reacts to the mouse and opens a target, and a button that pops up a menu. The box and
 * the panel keep their look in fields, and their setters store a value and ask for a repaint. The
 * label instead pushes its look into its own palette and font on each mouse event. Events reach
 * the owner through optional On... callbacks, which are tested before they are called.
 */
#include "components/DecorControls.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <cmath>

// --- TGradBox ----------------------------------------------------------------------

TGradBox::TGradBox(QWidget* parent) : QWidget(parent)
{
    resize(200, 100);
    // The setters rebuild the table only when a value changes, so the initial values need this
    // first build.
    BuildPalette();
}

void TGradBox::SetTopColor(const QColor& v)
{
    if (topColor_ == v) return;
    topColor_ = v;
    BuildPalette();
    update();
}

void TGradBox::SetLastColor(const QColor& v)
{
    if (lastColor_ == v) return;
    lastColor_ = v;
    BuildPalette();
    update();
}

void TGradBox::SetGradStyle(TGradStyle v)
{
    if (gradStyle_ == v) return;
    gradStyle_ = v;
    BuildPalette();
    update();
}

void TGradBox::SetOutLineColor(const QColor& v)
{
    if (outLineColor_ == v) return;
    outLineColor_ = v;
    // The outline colour is not part of the gradient table, so no rebuild is needed, and a repaint
    // matters only while the outline is drawn.
    if (drawOutLine_) update();
}

void TGradBox::SetFontDepth(int v)
{
    if (fontDepth_ == v) return;
    fontDepth_ = v;
    if (font3D_) update();
}

void TGradBox::SetBackFont(const QColor& v)
{
    if (backFont_ == v) return;
    backFont_ = v;
    if (font3D_) update();
}

void TGradBox::BuildPalette()
{
    // The table may go stale while the style is gsNone, which is harmless because paintEvent does
    // not read it then and leaving gsNone through SetGradStyle rebuilds it.
    if (gradStyle_ == gsNone) return;
    // The reversed styles swap the end colours here, so painting can run through the table from 0
    // to 255 in every direction.
    const bool forward = gradStyle_ == gsTopBottom || gradStyle_ == gsLeftRight;
    const QColor first = forward ? topColor_ : lastColor_;
    const QColor last = forward ? lastColor_ : topColor_;
    // Linear blend of one colour channel, computed in double so that the division loses nothing
    // before rounding. From 200 to 50, entry 51 gives 200 - 150 * 51 / 255 = 170; entries 0 and
    // 255 give the end values exactly.
    auto part = [](int a, int b, int i) { return int(std::lround(a + (b - a) * double(i) / 255.0)); };
    for (int i = 0; i < 256; ++i)
        palette_[i] = qRgb(part(first.red(), last.red(), i), part(first.green(), last.green(), i),
                           part(first.blue(), last.blue(), i));
}

void TGradBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    // Each row (or column) takes the palette entry of its place, so the first row
    // shows the first colour and the last row the last one at any size.
    if (gradStyle_ == gsTopBottom || gradStyle_ == gsBottomTop) {
        // With a height of 100, row 50 takes entry 129 (128.8 rounded) and row 99 takes entry 255.
        // A height of 1 would divide by zero, so it takes entry 0.
        for (int y = 0; y < h; ++y)
            p.fillRect(0, y, w, 1, QColor(palette_[h > 1 ? std::lround(y * 255.0 / (h - 1)) : 0]));
    } else if (gradStyle_ != gsNone) {
        for (int x = 0; x < w; ++x)
            p.fillRect(x, 0, 1, h, QColor(palette_[w > 1 ? std::lround(x * 255.0 / (w - 1)) : 0]));
    }
    if (drawOutLine_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(outLineColor_, 1, Qt::SolidLine));
        // A one-pixel pen draws the right and bottom edges at x + width and y + height, so the
        // full size would put them outside the widget.
        p.drawRect(0, 0, w - 1, h - 1);
    }
    DrawCaption(p);
    if (OnPaint) OnPaint(this);
}

void TGradBox::DrawCaption(QPainter& p)
{
    // Wrapped at the box's own right edge, wherever the box lies in its parent.
    const QRect r(QPoint(captionLeft_, captionTop_), QPoint(width() - 1, height() - 1));
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
    p.setFont(font());
    // The disabled caption is a white copy one pixel down and right with a grey one over it, which
    // looks engraved; the 3D styles are skipped.
    if (!isEnabled()) {
        p.setPen(Qt::white);
        p.drawText(r.translated(1, 1), flags, caption_);
        p.setPen(Qt::gray);
        p.drawText(r, flags, caption_);
        return;
    }
    // The depth copies are drawn first in the back colour, so that the caption itself, drawn last,
    // lies on top of them.
    if (font3D_) {
        p.setPen(backFont_);
        const int d = fontDepth_;
        switch (style3D_) {
        case fsLowShadow:
            p.drawText(r.translated(d, d), flags, caption_);
            break;
        case fsRaiseShadow:
            p.drawText(r.translated(-d, -d), flags, caption_);
            break;
        // The 3D styles fill the whole depth where the shadow styles draw one displaced copy: a
        // depth of 3 draws copies at offsets 1, 2 and 3. A depth of 0 or less draws none.
        case fsLow3D:
            for (int i = 1; i <= d; ++i)
                p.drawText(r.translated(i, i), flags, caption_);
            break;
        case fsRaise3D:
            for (int i = 1; i <= d; ++i)
                p.drawText(r.translated(-i, -i), flags, caption_);
            break;
        }
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, flags, caption_);
}

void TGradBox::changeEvent(QEvent* e)
{
    // The caption is painted by hand from the font and the enabled state, so a change of either
    // has to trigger a repaint.
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) update();
    QWidget::changeEvent(e);
}

// --- TGraphicPanel -----------------------------------------------------------------

TGraphicPanel::TGraphicPanel(QWidget* parent) : QWidget(parent), color_(palette().color(QPalette::Base))
{
    resize(185, 41);
}

void TGraphicPanel::SetAlignment(Qt::Alignment v)
{
    alignment_ = v;
    repaint();
}

void TGraphicPanel::SetStyle(TBevelStyle v)
{
    if (style_ != v) {
        style_ = v;
        update();
    }
}

void TGraphicPanel::SetShape(TBevelShape v)
{
    if (shape_ != v) {
        shape_ = v;
        update();
    }
}

void TGraphicPanel::SetCaption(const QString& v)
{
    caption_ = v;
    repaint();
}

void TGraphicPanel::SetColor(const QColor& v)
{
    color_ = v;
    update();
}

void TGraphicPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width(), H = height();
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Mid);
    p.setPen(light);
    p.drawLine(0, H - 1, 0, 0);
    p.drawLine(0, 0, W - 1, 0);
    p.setPen(shadow);
    p.drawLine(W - 1, 0, W - 1, H - 1);
    p.drawLine(W - 1, H - 1, 0, H - 1);
    p.fillRect(1, 1, W - 2, H - 2, color_);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::WindowText : QPalette::PlaceholderText));
    // Only the horizontal part of the alignment is used; the caption is always centred vertically
    // on a single line.
    p.drawText(QRect(2, 1, W - 4, H - 2),
               int(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, caption_);
    // Swapping these two colours is all that separates a raised look from a lowered one: light on
    // the top and left edges reads as raised.
    const QColor a = style_ == bsRaised ? light : shadow;
    const QColor b = style_ == bsRaised ? shadow : light;
    if (shape_ == bsBox) {
        p.setPen(a);
        p.drawLine(0, H - 1, 0, 0);
        p.drawLine(0, 0, W - 1, 0);
        p.setPen(b);
        p.drawLine(W - 1, 0, W - 1, H - 1);
        p.drawLine(W - 1, H - 1, 0, H - 1);
    } else {
        // Shapes other than bsBox get two rectangles displaced by one pixel, which read as a ridge
        // or a groove. At a width of 185 their right edges fall on columns 183 and 182, inside the
        // frame line drawn earlier at 184. The second must come last, as it covers the first where
        // they cross.
        p.setBrush(Qt::NoBrush);
        p.setPen(b);
        p.drawRect(1, 1, W - 3, H - 3);
        p.setPen(a);
        p.drawRect(0, 0, W - 3, H - 3);
    }
}

void TGraphicPanel::mouseReleaseEvent(QMouseEvent* e)
{
    // Qt sends the release to the widget that took the press, so the position test drops a click
    // whose pointer was dragged off the panel.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick) OnClick(this);
    QWidget::mouseReleaseEvent(e);
}

// --- TLightLabel -------------------------------------------------------------------

TLightLabel::TLightLabel(QWidget* parent) : QLabel(parent)
{
    const QColor face = palette().color(QPalette::Button);
    LightColor = ClickColor = defaultColor_ = face;
    LightFont = font();
    LightFont.setUnderline(true);
    defaultFont_ = ClickFont = font();
    setCursor(Qt::PointingHandCursor);
    // Without this the Window colour that applyLook sets would not be painted behind the text.
    setAutoFillBackground(true);
    applyLook(defaultColor_, defaultFont_);
}

void TLightLabel::applyLook(const QColor& color, const QFont& f)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    // The red text of the pressed look is chosen by the address of the font, not its value.
    // Callers must pass the ClickFont member itself; a copy of it, or another font equal to it,
    // gives blue.
    p.setColor(QPalette::WindowText, &f == &ClickFont ? QColor(Qt::red) : QColor(Qt::blue));
    setPalette(p);
    setFont(f);
}

void TLightLabel::SetDefaultColor(const QColor& v)
{
    defaultColor_ = v;
    if (DefaultEnabled) applyLook(defaultColor_, defaultFont_);
}

void TLightLabel::SetDefaultFont(const QFont& v)
{
    defaultFont_ = v;
    if (DefaultEnabled) applyLook(defaultColor_, defaultFont_);
}

void TLightLabel::enterEvent(QEnterEvent* e)
{
    mouseOver_ = true;
    if (LightEnabled) applyLook(LightColor, LightFont);
    if (OnMouseEnter) OnMouseEnter(this);
    QLabel::enterEvent(e);
}

void TLightLabel::leaveEvent(QEvent* e)
{
    mouseOver_ = false;
    // With DefaultEnabled off, the look set on entering stays after the pointer has left.
    if (DefaultEnabled) applyLook(defaultColor_, defaultFont_);
    if (OnMouseLeave) OnMouseLeave(this);
    QLabel::leaveEvent(e);
}

void TLightLabel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        pressed_ = true;
        if (ClickEnabled) applyLook(ClickColor, ClickFont);
    }
    QLabel::mousePressEvent(e);
}

void TLightLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        if (mouseOver_)
            applyLook(LightColor, LightFont);
        else
            applyLook(defaultColor_, defaultFont_);
        if (rect().contains(e->position().toPoint())) {
            // The target is opened before OnClick runs, so a handler cannot change JumpTo for this
            // click.
            Jump();
            if (OnClick) OnClick(this);
        }
    }
    QLabel::mouseReleaseEvent(e);
}

QString TLightLabel::Jump()
{
    QString target;
    switch (JumpType) {
    case jtCust:
    case jtHome:
        target = JumpTo;
        break;
    case jtMail:
        if (!JumpTo.isEmpty()) target = QStringLiteral("mailto:") + JumpTo;
        break;
    case jtFile:
        if (!JumpTo.isEmpty()) target = QStringLiteral("file:///") + JumpTo;
        break;
    case jtCaption:
        target = text();
        break;
    case jtNone:
        break;
    }
    if (target.isEmpty()) return {};
    QDesktopServices::openUrl(QUrl::fromUserInput(target));
    return target;
}

// --- TPopupButton ------------------------------------------------------------------

TPopupButton::TPopupButton(QWidget* parent) : QToolButton(parent)
{
    setText(QStringLiteral("Popup Button"));
    setAutoRaise(true);
    resize(75, 25);
    connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

QPoint TPopupButton::PopupPoint() const
{
    // Converted to screen coordinates, which QMenu::popup expects. For a 75 by 25 button the local
    // point is (75, -1) beside it or (-1, 25) below it.
    return PopupPlace == ppRight ? mapToGlobal(QPoint(width(), -1)) : mapToGlobal(QPoint(-1, height()));
}

void TPopupButton::Click()
{
    // The callback runs first, so it can still fill or replace the menu that is about to open.
    // popup does not wait for a choice, so Click returns while the menu is showing.
    if (OnClick) OnClick(this);
    if (PopupMenu) PopupMenu->popup(PopupPoint());
}
