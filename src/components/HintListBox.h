#pragma once
// TCustomExHintListBox: a list box that shows the full text of an item cut by the list's
// width as a hint laid exactly over the item, in the list's font, for as long as the
// mouse stays inside the item.
#include <QLabel>
#include <QListWidget>
#include <functional>

// Where and how long a hint shows.
struct THintInfo {
    QPoint HintPos;   // screen position of the hint window
    QRect CursorRect; // the hint stays while the mouse is inside (list coordinates)
    QFont HintFont;
};

using TExHLBExShowHintEvent =
    std::function<void(QObject* sender, int itemIndex, QString& hintStr, bool& canShow, THintInfo& hintInfo)>;

// The hint window: measured and drawn with the font it is given.
class TExHintWindow : public QLabel {
public:
    explicit TExHintWindow(QWidget* parent = nullptr);
    void ActivateHint(const QPoint& at, const QString& text, const QFont& font);
};

class TCustomExHintListBox : public QListWidget {
public:
    explicit TCustomExHintListBox(QWidget* parent = nullptr);
    ~TCustomExHintListBox() override;

    bool ExShowHint() const { return exShowHint_; }
    void SetExShowHint(bool value);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool value);
    TExHLBExShowHintEvent OnExShowHint;

    // The hint window while a hint shows, else null.
    TExHintWindow* HintWindow() const;
    // Shows the hint for the item under a point of the viewport, as the mouse resting
    // there does; false when no hint shows.
    bool ShowHintAt(const QPoint& viewportPos);
    void HideHint();

protected:
    bool viewportEvent(QEvent* event) override;

private:
    bool exShowHint_ = true;
    bool showHint_ = true;
    TExHintWindow* hint_ = nullptr;
    QRect hintRect_;
};
