// The gradient box, link label, pop-up panel and button, size limits, threaded timer
// and stopwatches, on real widgets.
#include "MessageRecorder.h"
#include "components/DecorControls.h"
#include "components/TimerComponents.h"
#include "components/WindowHelpers.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Exercises each component through its public members and synthetic events, checking pixels,
// sizes, callbacks and returned values. The helper runs the event loop until a condition holds or
// time runs out, since pop-downs and timer ticks arrive as events and not within the triggering
// call. The same wait with a short limit serves to show that nothing happens.
template <class Pred> bool smallComponentsTestProcessUntil(Pred pred, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

// Receives the URLs the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    // setUrlHandler is given the method's name as a string and calls it through the meta-object
    // system, so it must stay invokable under this name.
    Q_INVOKABLE void open(const QUrl& url) { urls << url; }
};

} // namespace

TEST(GradBox, PaletteAndBandsRunFromTheFirstToTheLastColour)
{
    TGradBox box;
    box.resize(60, 100);
    const auto& pal = box.Palette();
    EXPECT_EQ(pal[0], qRgb(0, 128, 0));
    EXPECT_EQ(pal[255], qRgb(0, 255, 0));
    EXPECT_EQ(pal[128], qRgb(0, 192, 0)); // 128 + 127 * 128 / 255, rounded
    QImage img = box.grab().toImage();
    EXPECT_EQ(img.pixel(30, 0), qRgb(0, 128, 0));
    // 100 rows share 256 palette entries, yet the first and last row must show the end colours
    // exactly.
    EXPECT_EQ(img.pixel(30, 99), qRgb(0, 255, 0));
    EXPECT_LT(qGreen(img.pixel(30, 40)), qGreen(img.pixel(30, 60)));

    box.SetGradStyle(gsBottomTop);
    // The reversed direction swaps the palette itself, so entry 0 is now the lighter green.
    EXPECT_EQ(box.Palette()[0], qRgb(0, 255, 0));
    img = box.grab().toImage();
    EXPECT_EQ(img.pixel(30, 0), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(30, 99), qRgb(0, 128, 0));

    box.SetGradStyle(gsLeftRight);
    box.SetTopColor(QColor(255, 0, 0));
    box.SetLastColor(QColor(0, 0, 255));
    img = box.grab().toImage();
    EXPECT_EQ(img.pixel(0, 50), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(59, 50), qRgb(0, 0, 255));
    // Red falls and blue rises by 255 over 255 steps, which is one per entry: 254, 0, 1.
    EXPECT_EQ(box.Palette()[1], qRgb(254, 0, 1));
}

TEST(LightLabel, JumpsOpenTheirUrlsAndLooksFollowTheMouse)
{
    UrlCatcher catcher;
    // The handlers have to be in place before the first Jump, or the URLs would go to the
    // desktop's own programs.
    QDesktopServices::setUrlHandler("mailto", &catcher, "open");
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    TLightLabel label;
    label.setText("https://example.invalid/");
    label.JumpType = jtMail;
    label.JumpTo = "info@example.invalid";
    EXPECT_EQ(label.Jump(), "mailto:info@example.invalid");
    label.JumpType = jtFile;
    label.JumpTo = "tmp/readme.txt";
    // The path has no leading slash; the URL still names it from the root.
    EXPECT_EQ(label.Jump(), "file:///tmp/readme.txt");
    label.JumpType = jtNone;
    EXPECT_EQ(label.Jump(), "");
    label.JumpType = jtMail;
    label.JumpTo.clear();
    // An empty JumpTo opens nothing, and the label's own text does not stand in for it.
    EXPECT_EQ(label.Jump(), "");
    // The catcher lives on the stack, so its handlers are removed before it goes away.
    QDesktopServices::unsetUrlHandler("mailto");
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl("mailto:info@example.invalid"));
    EXPECT_EQ(catcher.urls[1].toLocalFile(), "/tmp/readme.txt");

    int enters = 0, leaves = 0;
    label.OnMouseEnter = [&](QObject*) { ++enters; };
    label.OnMouseLeave = [&](QObject*) { ++leaves; };
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&label, &enter);
    EXPECT_TRUE(label.MouseOver());
    EXPECT_TRUE(label.font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_FALSE(label.font().underline());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

TEST(PopupPanel, PopDownOnEscAndOnDeactivation)
{
    QWidget form;
    auto* panel = new TPopupPanel(&form);
    auto* edit = new QLineEdit(panel);
    panel->resize(120, 80);
    int downs = 0;
    panel->OnPopDown = [&](QObject*) { ++downs; };

    panel->Popup(40, 50);
    ASSERT_TRUE(panel->Shown());
    ASSERT_NE(panel->HostForm(), nullptr);
    EXPECT_EQ(panel->HostForm()->size(), QSize(120, 80));
    EXPECT_EQ(panel->HostForm()->pos(), QPoint(40, 50));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc goes to the line edit inside, and the panel must still notice it.
    QApplication::sendEvent(edit, &esc);
    EXPECT_TRUE(smallComponentsTestProcessUntil([&] { return downs == 1; }));
    EXPECT_FALSE(panel->Shown());
    // While shown, the panel sits in a host window; popping down gives it back to its old parent.
    EXPECT_EQ(panel->parentWidget(), &form);

    panel->Popup(0, 0);
    panel->resize(150, 90);
    EXPECT_EQ(panel->HostForm()->size(), QSize(150, 90));
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(panel->HostForm(), &deactivate);
    EXPECT_TRUE(smallComponentsTestProcessUntil([&] { return downs == 2; }));
    // One more round of events would bring out a second pop-down for the same deactivation.
    QApplication::processEvents();
    EXPECT_EQ(downs, 2);
}

TEST(PopupButton, MenuOpensBesideOrBelow)
{
    QWidget form;
    auto* button = new TPopupButton(&form);
    button->move(30, 20);
    button->resize(75, 25);
    EXPECT_EQ(button->text(), "Popup Button");
    // Beside the button: x is 30 + 75 = 105 and y is 20 - 1 = 19.
    EXPECT_EQ(button->PopupPoint(), form.mapToGlobal(QPoint(105, 19)));
    button->PopupPlace = ppDown;
    // Below the button: x is 30 - 1 = 29 and y is 20 + 25 = 45.
    EXPECT_EQ(button->PopupPoint(), form.mapToGlobal(QPoint(29, 45)));
}

TEST(MinMax, TrackingSizesOfChangesLimitTheOwner)
{
    QWidget form;
    TMinMax minMax(&form);
    minMax.MinTrackWidth = 300;
    minMax.MinTrackHeight = 200;
    minMax.MaxTrackWidth = 800;
    // Only flagged sizes apply. The maximum height is not flagged, so the form keeps Qt's default
    // limit.
    minMax.SetChanges(mmMinTrackWidth | mmMinTrackHeight | mmMaxTrackWidth);
    EXPECT_EQ(form.minimumSize(), QSize(300, 200));
    EXPECT_EQ(form.maximumWidth(), 800);
    EXPECT_EQ(form.maximumHeight(), QWIDGETSIZE_MAX);
    // The hook receives the limits before they are applied and has the last word: 320 replaces the
    // 300 set above.
    minMax.OnBeforeResize = [](QObject*, TMinMaxInfo& info) { info.minTrackSize.setWidth(320); };
    minMax.Apply();
    EXPECT_EQ(form.minimumWidth(), 320);
    minMax.SetActive(false);
    EXPECT_EQ(form.minimumSize(), QSize(0, 0));
}

TEST(ThreadedTimer, ZeroIntervalDoesNotStartAndTicksRunOnTheGuiThread)
{
    TThreadedTimer timer;
    int ticks = 0;
    bool onGui = true;
    timer.OnTimer = [&](QObject*) {
        // The plain counter needs no lock as long as ticks run on the GUI thread, which the next
        // line checks.
        ++ticks;
        onGui = onGui && QThread::currentThread() == qApp->thread();
    };
    timer.SetInterval(0);
    timer.SetEnabled(true);
    EXPECT_FALSE(timer.Running());
    smallComponentsTestProcessUntil([&] { return ticks > 0; }, 100);
    EXPECT_EQ(ticks, 0);

    timer.SetEnabled(false);
    timer.SetInterval(10);
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Running());
    EXPECT_TRUE(smallComponentsTestProcessUntil([&] { return ticks >= 3; }));
    EXPECT_TRUE(onGui);
    timer.SetEnabled(false);
    // Lets ticks that were already queued arrive before the count is taken; otherwise they would
    // look like ticks after the stop.
    QApplication::processEvents();
    const int stopped = ticks;
    smallComponentsTestProcessUntil([&] { return ticks > stopped; }, 100);
    EXPECT_EQ(ticks, stopped);

    // Destroyed while ticking: the worker ends without a hang.
    auto busy = std::make_unique<TThreadedTimer>();
    // With zero allowed, the same interval that kept the first timer from starting is accepted
    // here.
    busy->SetAllowZero(true);
    busy->SetInterval(0);
    busy->OnTimer = [](QObject*) {};
    busy->SetEnabled(true);
    QApplication::processEvents();
    busy.reset();
}

TEST(ProcCounter, MicrosecondsAndIndexesOutOfRange)
{
    TProcCounter counter;
    EXPECT_TRUE(counter.Available());
    EXPECT_EQ(counter.CounterNum(), 1u);
    // One counter means that index 0 is the only one, and an index past the end gives -1.
    EXPECT_EQ(counter.GetMicroseconds(1), -1);
    counter.Start(0);
    QThread::msleep(2);
    EXPECT_GT(counter.Stop(0), 0);
    // The sleep lasts at least 2 ms, which is 2000 microseconds, so only a lower bound can be
    // checked.
    EXPECT_GE(counter.GetMicroseconds(0), 2000);
    const auto first = counter.GetMicroseconds(0);

    counter.SetCounterNum(3);
    EXPECT_EQ(counter.GetMicroseconds(0), first); // kept
    // A counter that was added but never started reads 0, unlike the -1 for an index out of range.
    EXPECT_EQ(counter.GetMicroseconds(2), 0);
    EXPECT_EQ(counter.GetMicroseconds(3), -1);
    // Starting an index out of range does nothing, and stopping it gives 0.
    counter.Start(5);
    EXPECT_EQ(counter.Stop(5), 0);
    {
        zelvar::test::MessageRecorder answers;
        // Zero is refused with a message and the old number of counters stays in force.
        counter.SetCounterNum(0);
        ASSERT_EQ(answers.shown.size(), 1);
        EXPECT_EQ(answers.shown[0].text, "0は指定できません。");
    }
    EXPECT_EQ(counter.CounterNum(), 3u);
}

#include "SmallComponentsTest.moc"
