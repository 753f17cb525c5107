#pragma once
// A child panel with a 16-pixel title bar of its own at the top or at the left (the
// caption then rotated): moved by the bar, resized by its edges and corners, with a
// close and an expand button that light up under the mouse, collapsible to its bar.
// The bar and the frame lie outside the "client" area, whose origin all hit-test
// coordinates use.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class QMenu;

enum TTitleBarPosition { tbTop, tbLeft };

// Where a point of the window lies (the values of the platform's hit-test codes).
enum TFloatingHit {
    fhNowhere = 0,
    fhClient = 1,
    fhCaption = 2,
    fhMinButton = 8,
    fhLeft = 10,
    fhRight = 11,
    fhTop = 12,
    fhTopLeft = 13,
    fhTopRight = 14,
    fhBottom = 15,
    fhBottomLeft = 16,
    fhBottomRight = 17,
    fhClose = 20,
};

using TFloatingMouseEvent =
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;

class TFloatingWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int TitleSize = 16;

    explicit TFloatingWindow(QWidget* parent = nullptr);
    ~TFloatingWindow() override;

    bool Expanded() const { return expanded_; }
    void SetExpanded(bool value);
    bool Sizeable() const { return sizeable_; }
    void SetSizeable(bool value) { sizeable_ = value; }
    bool ShowButtons() const { return showButtons_; }
    void SetShowButtons(bool value);
    TTitleBarPosition TitleBarPosition() const { return titleBarPosition_; }
    void SetTitleBarPosition(TTitleBarPosition value);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool value);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& value);
    QColor Color() const;
    void SetColor(const QColor& value);
    QMenu* PopupMenu = nullptr;
    // Left and Top as loaded from a saved layout; position changes are reported
    // against it.
    void SetLoadedPos(QPoint pos) { loadedPos_ = pos; }

    std::function<void(QObject*)> OnActivate, OnChangePos, OnDeactivate, OnExpand, OnHide, OnTitleBarDblClick,
        OnTitleClick;
    TFloatingMouseEvent OnMouseDown;

    // The client area in window coordinates.
    QRect ClientRect() const { return contentsRect(); }
    // Where a point given in client coordinates lies.
    TFloatingHit HitTest(QPoint client) const;
    // The two buttons in client coordinates (empty without buttons).
    QRect CloseRect() const;
    QRect ExpandRect() const;
    bool CloseHot() const { return closeHot_; }
    bool ExpandHot() const { return expandHot_; }
    bool Active() const { return active_; }
    int RestoreSize() const { return restoreSize_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    int frameWidth() const { return ctl3D_ ? 2 : 1; }
    void updateLayout();
    void buttonRects(QRect& close, QRect& expand) const;
    void setHot(bool close, bool expand);
    void takeFocus();
    void focusChanged(QWidget* now);

    bool expanded_ = true;
    bool sizeable_ = true;
    bool showButtons_ = true;
    bool ctl3D_ = true;
    TTitleBarPosition titleBarPosition_ = tbTop;
    QString caption_;
    bool active_ = false;
    bool closeHot_ = false, expandHot_ = false;
    int restoreSize_ = 105;
    QPoint loadedPos_;

    // A drag by the bar or an edge in progress.
    TFloatingHit dragHit_ = fhNowhere;
    QPoint dragStart_;
    QRect dragGeometry_;
};
