#pragma once
// Helpers around windows: a panel shown as a frameless pop-up that closes when it
// loses activation or on Esc, and the size limits of an owner window.
#include <QFrame>
#include <QPointer>
#include <QSize>
#include <functional>

// A panel that pops up in a borderless window of its own.
class TPopupPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPopupPanel(QWidget* parent = nullptr);
    ~TPopupPanel() override;

    // Shows the panel at the screen position.
    void Popup(int x, int y);
    void ClosePopup();
    bool Shown() const { return shown_; }
    QWidget* HostForm() const { return host_; }

    std::function<void(QObject*)> OnPopup, OnPopDown, OnResize;

protected:
    virtual void DoPopup();
    virtual void DoPopDown();
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> host_;
    QPointer<QWidget> home_; // the parent the panel goes back to
    bool shown_ = false;
};

enum TMinMaxChange {
    mmMaximizedWidth = 0x1,
    mmMaximizedHeight = 0x2,
    mmMaximizedLeft = 0x4,
    mmMaximizedTop = 0x8,
    mmMinTrackWidth = 0x10,
    mmMinTrackHeight = 0x20,
    mmMaxTrackWidth = 0x40,
    mmMaxTrackHeight = 0x80,
};
using TMinMaxChanges = int;

// The sizes a window may take.
struct TMinMaxInfo {
    QSize maxSize;
    QPoint maxPosition;
    QSize minTrackSize;
    QSize maxTrackSize;
};

// Keeps its owner window within the tracking sizes of Changes and places it at the
// maximised rectangle when it is maximised.
class TMinMax : public QObject {
    Q_OBJECT
public:
    explicit TMinMax(QWidget* owner);

    bool Active() const { return active_; }
    void SetActive(bool v);
    TMinMaxChanges Changes() const { return changes_; }
    void SetChanges(TMinMaxChanges v);
    int MaximizedWidth, MaximizedHeight, MaximizedLeft, MaximizedTop;
    int MinTrackWidth, MinTrackHeight, MaxTrackWidth, MaxTrackHeight;

    std::function<void(QObject*, TMinMaxInfo&)> OnBeforeResize;

    // Applies the limits to the owner window now (after changing the values).
    void Apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMinMaxInfo info() const;
    QPointer<QWidget> owner_;
    bool active_ = true;
    TMinMaxChanges changes_ = 0;
    QSize originalMin_, originalMax_;
};
