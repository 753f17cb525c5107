#pragma once
// The calendar's month selector: a floating list of seven months over the title,
// the calendar's month in the middle. Keys, presses on the list and a
// spring-loaded scroll bar step through the months; a release on the list takes
// the month. It never takes the activation; a press outside it and its calendar
// closes it without change.
#include "platform/DateTime.h"

#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <functional>

class TDCMSelScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit TDCMSelScrollBar(QWidget* parent);
};

class TPopupSelector : public QWidget {
    Q_OBJECT
public:
    // calendar: whose colours and font the list shows, and whose window together
    // with this one counts as inside.
    explicit TPopupSelector(QWidget* calendar);
    ~TPopupSelector() override;

    TDateTime Date() const { return FDate; }
    void SetDate(TDateTime value);
    // Steps the middle month by n months (the day cut to the month's length).
    void Step(int n);
    // Shows the list centred over alignTo (a rectangle of the calendar).
    void Show(const QRect& alignTo);
    void Hide();
    int MonthWidth() const { return FMonthWidth; }
    int MonthHeight() const { return FMonthHeight; }
    int TrackDelta() const { return FTrackDelta; }
    TDCMSelScrollBar* ScrollBar() const { return FScrollBar; }

    std::function<void(bool Accept)> OnCloseUp;
    std::function<QColor(int which)> Colors; // 0 back, 1 text, 2 selected back, 3 selected text

    void ComputeBounds();
    void DoCloseUp(bool Accept);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrollAction(int action);
    void trackAt(int position);
    QString monthText(TDateTime d) const;

    QPointer<QWidget> calendar_;
    TDCMSelScrollBar* FScrollBar;
    QTimer FTimer;
    TDateTime FDate = 0;
    int FMonthWidth = 0;
    int FMonthHeight = 0;
    int FTrackDelta = 0;
};
