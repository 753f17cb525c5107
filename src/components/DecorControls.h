#pragma once
// Small controls for the looks of the windows: the gradient box with a shadowed or
// 3D caption, the bevelled caption panel, the link label and the button that drops
// its menu beside or below itself.
#include <QFont>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>

class QMenu;

enum TGradStyle { gsTopBottom, gsBottomTop, gsLeftRight, gsRightLeft, gsNone };
enum TFontStyle3D { fsLowShadow, fsRaiseShadow, fsLow3D, fsRaise3D };

// A 256-colour gradient from TopColor to LastColor with a caption.
class TGradBox : public QWidget {
    Q_OBJECT
public:
    explicit TGradBox(QWidget* parent = nullptr);

    int CaptionLeft() const { return captionLeft_; }
    void SetCaptionLeft(int v) { setAndRepaint(captionLeft_, v); }
    int CaptionTop() const { return captionTop_; }
    void SetCaptionTop(int v) { setAndRepaint(captionTop_, v); }
    QColor TopColor() const { return topColor_; }
    void SetTopColor(const QColor& v);
    QColor LastColor() const { return lastColor_; }
    void SetLastColor(const QColor& v);
    QColor OutLineColor() const { return outLineColor_; }
    void SetOutLineColor(const QColor& v);
    bool DrawOutLine() const { return drawOutLine_; }
    void SetDrawOutLine(bool v) { setAndRepaint(drawOutLine_, v); }
    TGradStyle GradStyle() const { return gradStyle_; }
    void SetGradStyle(TGradStyle v);
    bool Font3D() const { return font3D_; }
    void SetFont3D(bool v) { setAndRepaint(font3D_, v); }
    int FontDepth() const { return fontDepth_; }
    void SetFontDepth(int v);
    TFontStyle3D Style3D() const { return style3D_; }
    void SetStyle3D(TFontStyle3D v) { setAndRepaint(style3D_, v); }
    QColor BackFont() const { return backFont_; }
    void SetBackFont(const QColor& v);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& v) { setAndRepaint(caption_, v); }

    std::function<void(QObject*)> OnPaint;

    // The 256 colours from the first to the last colour of the style.
    const std::array<QRgb, 256>& Palette() const { return palette_; }

protected:
    void BuildPalette();
    void DrawCaption(class QPainter& p);
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    template <class T> void setAndRepaint(T& field, const T& v)
    {
        if (field == v) return;
        field = v;
        update();
    }

    int captionLeft_ = 10, captionTop_ = 10;
    QColor topColor_{0, 128, 0}, lastColor_{0, 255, 0}, outLineColor_{Qt::black};
    bool drawOutLine_ = false;
    TGradStyle gradStyle_ = gsTopBottom;
    bool font3D_ = false;
    int fontDepth_ = 1;
    TFontStyle3D style3D_ = fsRaise3D;
    QColor backFont_{255, 255, 0};
    QString caption_;
    std::array<QRgb, 256> palette_{};
};

enum TBevelStyle { bsLowered, bsRaised };
enum TBevelShape { bsBox, bsFrame };

// A bevelled panel with a one-line caption.
class TGraphicPanel : public QWidget {
    Q_OBJECT
public:
    explicit TGraphicPanel(QWidget* parent = nullptr);

    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment v);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle v);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape v);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& v);
    QColor Color() const { return color_; }
    void SetColor(const QColor& v);

    std::function<void(QObject*)> OnClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    TBevelStyle style_ = bsRaised;
    TBevelShape shape_ = bsBox;
    QString caption_;
    QColor color_;
};

enum TJumpType { jtNone, jtCust, jtHome, jtMail, jtFile, jtCaption };

// A label that lights up under the mouse and opens its link when clicked.
class TLightLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLightLabel(QWidget* parent = nullptr);

    QColor LightColor, ClickColor;
    QFont LightFont, ClickFont;
    bool LightEnabled = true, DefaultEnabled = true, ClickEnabled = true;
    QColor DefaultColor() const { return defaultColor_; }
    void SetDefaultColor(const QColor& v);
    QFont DefaultFont() const { return defaultFont_; }
    void SetDefaultFont(const QFont& v);
    TJumpType JumpType = jtCust;
    QString JumpTo;

    std::function<void(QObject*)> OnMouseEnter, OnMouseLeave, OnClick;

    bool MouseOver() const { return mouseOver_; }
    // Opens the link of JumpType and JumpTo; the URL handed to the desktop, if any.
    QString Jump();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void applyLook(const QColor& color, const QFont& font);
    QColor defaultColor_;
    QFont defaultFont_;
    bool mouseOver_ = false;
    bool pressed_ = false;
};

enum TPopupPlace { ppRight, ppDown };

// A flat button that opens its menu at its right edge or below itself.
class TPopupButton : public QToolButton {
    Q_OBJECT
public:
    explicit TPopupButton(QWidget* parent = nullptr);

    TPopupPlace PopupPlace = ppRight;
    bool DisableAutoPopup = false;
    QPointer<QMenu> PopupMenu;
    std::function<void(QObject*)> OnClick;

    // Where the menu opens, in screen coordinates.
    QPoint PopupPoint() const;
    void Click();
};
