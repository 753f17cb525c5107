#pragma once
// The splitter bar: dragged with the mouse it shows a line where the edge of its
// target control will be and, on release, gives the target its new width or height
// within the size limits. The target's docking side (TAlign) decides the direction.
#include <QFrame>
#include <QPointer>
#include <functional>

class QRubberBand;

// The side a control is docked to. Stored on the widget as the "Align" property,
// since Qt widgets have no docking side of their own.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
TAlign ControlAlign(const QWidget* control);
void SetControlAlign(QWidget* control, TAlign align);

class TWinSplit : public QFrame {
    Q_OBJECT
public:
    explicit TWinSplit(QWidget* parent = nullptr);
    ~TWinSplit() override;

    QWidget* TargetControl() const { return target_; }
    // A target docked to none of the four sides is taken, but then never resized;
    // with DesignTime set it is refused with the message as error.
    void SetTargetControl(QWidget* value);
    unsigned MinTargetSize() const { return minTargetSize_; }
    void SetMinTargetSize(unsigned value);
    unsigned MaxTargetSize() const { return maxTargetSize_; }
    void SetMaxTargetSize(unsigned value);
    TAlign Align() const { return align_; }

    std::function<void(QObject*)> OnBeginSplit;
    std::function<void(QObject*)> OnMoveSplit;
    std::function<void(QObject*)> OnEndSplit;

    bool Vertical() const { return vertical_; }
    bool Splitting() const { return splitting_; }
    QPoint Offset() const { return offset_; }
    // The line shown during a drag (null outside one).
    QWidget* SplitLine() const;

    bool DesignTime = false;

protected:
    virtual int CalcTargetSize(bool& clamped) const;
    virtual void BeginSplit();
    virtual void MoveSplit(int x, int y);
    virtual void EndSplit();
    void DrawSplitLine();

    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPointer<QWidget> target_;
    unsigned minTargetSize_ = 0;
    unsigned maxTargetSize_ = 0;
    TAlign align_ = alNone;
    bool vertical_ = false;
    bool splitting_ = false;
    QPoint offset_;
    QRubberBand* line_ = nullptr;
};
