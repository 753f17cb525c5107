// The splitter and the floating window driven with mouse events on a shown form.
#include "LayoutCheck.h"
#include "components/FloatingWindow.h"
#include "components/ListControls.h"
#include "components/WinSplit.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Sends one event straight to the widget, so its handler has finished when this returns. A move
// carries no button of its own but reports the left one as held; a release reports none held. The
// global position is worked out anew per call, which matters once a drag has moved the widget.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : type == QEvent::MouseMove        ? Qt::MouseButtons(Qt::LeftButton)
                                                                     : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
    QApplication::sendEvent(w, &e);
}

// A form with a panel docked left, 150 wide, and the splitter beside it.
struct SplitForm {
    QWidget form;
    QWidget* panel = new QWidget(&form);
    TWinSplit* split = new TWinSplit(&form);
    SplitForm()
    {
        form.resize(600, 300);
        panel->setGeometry(0, 0, 150, 300);
        split->setGeometry(150, 0, 3, 300);
        // The dock side is set before the target, since the splitter takes its direction from it:
        // docked left means a vertical bar dragged along x.
        SetControlAlign(panel, alLeft);
        split->SetTargetControl(panel);
        form.show();
        QApplication::processEvents();
    }
};

} // namespace

TEST(WinSplit, DragStopsAtTheLimitsAndAClickChangesNothing)
{
    SplitForm f;
    EXPECT_TRUE(f.split->Vertical());
    EXPECT_EQ(f.split->cursor().shape(), Qt::SplitHCursor);
    f.split->SetMinTargetSize(50);
    int begins = 0, ends = 0;
    f.split->OnBeginSplit = [&](QObject*) { ++begins; };
    f.split->OnEndSplit = [&](QObject*) { ++ends; };

    // A click without moving.
    mouse(f.split, QEvent::MouseButtonPress, {1, 50});
    EXPECT_TRUE(f.split->Splitting());
    mouse(f.split, QEvent::MouseButtonRelease, {1, 50});
    EXPECT_EQ(f.panel->width(), 150);
    // Both events fire even for a click that moves nothing, so a handler cannot take OnEndSplit as
    // proof of a new size.
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);

    // 200 pixels to the left in one jump: the line stops where the panel is 50 wide.
    mouse(f.split, QEvent::MouseButtonPress, {1, 50});
    mouse(f.split, QEvent::MouseMove, {-199, 50});
    // The panel may shrink from 150 to 50, so the offset is cut to -100 however far the mouse
    // goes, and the line stands at 150 - 100 = 50. After the release the panel has its new width,
    // the offset is zero and the line is gone.
    EXPECT_EQ(f.split->Offset(), QPoint(-100, 0));
    ASSERT_NE(f.split->SplitLine(), nullptr);
    EXPECT_EQ(f.split->SplitLine()->geometry().left(), 50);
    mouse(f.split, QEvent::MouseButtonRelease, {-199, 50});
    EXPECT_EQ(f.panel->width(), 50);
    EXPECT_EQ(f.split->Offset(), QPoint());
    EXPECT_EQ(f.split->SplitLine(), nullptr);

    // The upper limit, and a step within the limits.
    f.split->SetMaxTargetSize(300);
    // The form has no layout to put the splitter back at the panel's edge, so the test does it, at
    // 50.
    f.split->move(50, 0);
    mouse(f.split, QEvent::MouseButtonPress, {1, 50});
    mouse(f.split, QEvent::MouseMove, {400, 50});
    mouse(f.split, QEvent::MouseButtonRelease, {400, 50});
    EXPECT_EQ(f.panel->width(), 300);
    mouse(f.split, QEvent::MouseButtonPress, {1, 50});
    mouse(f.split, QEvent::MouseMove, {-60, 50});
    mouse(f.split, QEvent::MouseButtonRelease, {-60, 50});
    EXPECT_EQ(f.panel->width(), 240);

    // Only a plain left press starts a drag.
    mouse(f.split, QEvent::MouseButtonPress, {1, 50}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(f.split->Splitting());
    mouse(f.split, QEvent::MouseButtonPress, {1, 50}, Qt::RightButton);
    EXPECT_FALSE(f.split->Splitting());
}

TEST(WinSplit, LimitsKeepTheirOrderAndAlignmentIsReadAtEachPress)
{
    TWinSplit split;
    // The later setter gives way: a minimum of 150 is lowered to the maximum of 100, then a
    // maximum of 80 is raised to the minimum of 100. Zero as maximum is exempt and is stored
    // although it lies below the minimum.
    split.SetMaxTargetSize(100);
    split.SetMinTargetSize(150);
    EXPECT_EQ(split.MinTargetSize(), 100u);
    split.SetMaxTargetSize(80);
    EXPECT_EQ(split.MaxTargetSize(), 100u);
    split.SetMaxTargetSize(0);
    EXPECT_EQ(split.MaxTargetSize(), 0u);

    SplitForm f;
    // The alignment changes after SetTargetControl and the splitter is not told. The press reads
    // it afresh and turns the bar horizontal, and the drag of 40 makes the height 100 + 40 = 140.
    SetControlAlign(f.panel, alTop);
    f.panel->setGeometry(0, 0, 600, 100);
    f.split->setGeometry(0, 100, 600, 3);
    mouse(f.split, QEvent::MouseButtonPress, {50, 0});
    EXPECT_FALSE(f.split->Vertical());
    EXPECT_EQ(f.split->cursor().shape(), Qt::SplitVCursor);
    mouse(f.split, QEvent::MouseMove, {50, 40});
    mouse(f.split, QEvent::MouseButtonRelease, {50, 40});
    EXPECT_EQ(f.panel->height(), 140);

    // A target docked to no side is kept but never resized; at design time refused.
    SetControlAlign(f.panel, alClient);
    f.split->SetTargetControl(f.panel);
    EXPECT_EQ(f.split->TargetControl(), f.panel);
    mouse(f.split, QEvent::MouseButtonPress, {50, 1});
    EXPECT_FALSE(f.split->Splitting());
    f.split->DesignTime = true;
    // The throw does not leave the old target in place: afterwards there is none.
    EXPECT_THROW(f.split->SetTargetControl(f.panel), std::runtime_error);
    EXPECT_EQ(f.split->TargetControl(), nullptr);
}

TEST(FloatingWindow, CollapsesToItsBarAndExpandsBack)
{
    QWidget form;
    form.resize(600, 400);
    auto* fw = new TFloatingWindow(&form);
    fw->setGeometry(20, 20, 200, 150);
    form.show();
    QApplication::processEvents();
    int expands = 0;
    fw->OnExpand = [&](QObject*) { ++expands; };

    // A click on the expand button of the bar.
    const QPoint button = fw->ExpandRect().center() + fw->ClientRect().topLeft();
    // ExpandRect counts from the top-left of the client area, and its y is negative because the
    // bar lies above that area. Adding ClientRect().topLeft() gives the widget coordinates a mouse
    // event needs.
    mouse(fw, QEvent::MouseButtonPress, button);
    mouse(fw, QEvent::MouseButtonRelease, button);
    EXPECT_FALSE(fw->Expanded());
    // What remains is the 16-pixel bar with a 2-pixel frame on both sides: 20. The full height of
    // 150 is kept in RestoreSize.
    EXPECT_EQ(fw->height(), 20);
    EXPECT_EQ(fw->RestoreSize(), 150);
    fw->SetExpanded(true);
    EXPECT_EQ(fw->height(), 150);
    // OnExpand reports both directions: once for the collapse by click, once for the expansion by
    // SetExpanded.
    EXPECT_EQ(expands, 2);

    // Flat: 18; the left bar collapses the width.
    fw->SetCtl3D(false);
    fw->SetExpanded(false);
    EXPECT_EQ(fw->height(), 18);
    fw->SetExpanded(true);
    // The bar changes sides while the window is expanded. From here the collapse acts on the
    // width, down to 20 and back to 200.
    fw->SetTitleBarPosition(tbLeft);
    fw->SetCtl3D(true);
    fw->SetExpanded(false);
    EXPECT_EQ(fw->width(), 20);
    fw->SetExpanded(true);
    EXPECT_EQ(fw->width(), 200);
}

TEST(FloatingWindow, TitleDoubleClickDoesNothingButReportAndBarMoves)
{
    QWidget form;
    form.resize(600, 400);
    auto* fw = new TFloatingWindow(&form);
    fw->setGeometry(20, 20, 200, 150);
    form.show();
    QApplication::processEvents();
    int dbl = 0, titleClicks = 0, hides = 0, moves = 0;
    fw->OnTitleBarDblClick = [&](QObject*) { ++dbl; };
    fw->OnTitleClick = [&](QObject*) { ++titleClicks; };
    fw->OnHide = [&](QObject*) { ++hides; };
    fw->OnChangePos = [&](QObject*) { ++moves; };

    const QPoint bar(60, 8);
    mouse(fw, QEvent::MouseButtonDblClick, bar);
    // Qt sends a double click in place of the second press, so a release follows it. The pair must
    // neither collapse nor move the window.
    mouse(fw, QEvent::MouseButtonRelease, bar);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(fw->geometry(), QRect(20, 20, 200, 150));

    mouse(fw, QEvent::MouseButtonPress, bar);
    mouse(fw, QEvent::MouseMove, bar + QPoint(30, 10));
    mouse(fw, QEvent::MouseButtonRelease, bar + QPoint(30, 10));
    EXPECT_EQ(fw->geometry(), QRect(50, 30, 200, 150));
    EXPECT_EQ(titleClicks, 1);
    EXPECT_GE(moves, 1);

    // The bottom-right corner resizes, never below the limits.
    const QPoint corner(198, 148);
    // Relative to the client area the corner is (196, 130), in the bottom-right sizing zone. A
    // pull of 300 would make the size negative; it stops at 105 wide and 20 high, the height of a
    // collapsed window.
    mouse(fw, QEvent::MouseButtonPress, corner);
    mouse(fw, QEvent::MouseMove, corner - QPoint(300, 300));
    mouse(fw, QEvent::MouseButtonRelease, corner - QPoint(300, 300));
    EXPECT_EQ(fw->size(), QSize(105, 20));

    // The close button hides the window.
    const QPoint close = fw->CloseRect().center() + fw->ClientRect().topLeft();
    // The rectangle was read after the resize, because the button sits at the right end of the bar
    // and has moved with it.
    mouse(fw, QEvent::MouseMove, close);
    EXPECT_TRUE(fw->CloseHot());
    EXPECT_FALSE(fw->ExpandHot());
    // The press alone hides the window; no release is sent. The hot state must be cleared as well,
    // since a hidden window gets no mouse move that would do it.
    mouse(fw, QEvent::MouseButtonPress, close);
    EXPECT_FALSE(fw->isVisible());
    EXPECT_FALSE(fw->CloseHot());
    EXPECT_EQ(hides, 1);
}

TEST(FloatingWindow, HitZones)
{
    TFloatingWindow fw;
    fw.resize(200, 150); // client 196 x 130 below the 16-pixel bar and a 2-pixel frame
    ASSERT_EQ(fw.ClientRect(), QRect(2, 18, 196, 130));
    // Points are relative to the client area, so the bar lies at y -16 to -1 and the frame beyond
    // it. The corner zones reach along the edges: on the bottom edge x 185 is a corner and 184 is
    // not. The sizing zone also takes in the outermost client pixels, which is why {0, 50} gives
    // fhLeft.
    struct Case {
        QPoint at;
        TFloatingHit hit;
    } cases[] = {
        {{50, -8}, fhCaption},
        {{-1, -8}, fhCaption},
        {{5, -16}, fhTopLeft},
        {{100, -17}, fhTop},
        {{184, -16}, fhTopRight},
        {{50, 130}, fhBottom},
        {{15, 131}, fhBottomLeft},
        {{185, 130}, fhBottomRight},
        {{184, 130}, fhBottom},
        {{0, 50}, fhLeft},
        {{-1, 50}, fhLeft},
        {{196, 50}, fhRight},
        {{0, 114}, fhBottomLeft},
        {{196, 120}, fhBottomRight},
        {{50, 50}, fhClient},
        {fw.CloseRect().center(), fhClose},
        {fw.ExpandRect().center(), fhMinButton},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw.HitTest(c.at), c.hit) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(fw.CloseRect(), QRect(QPoint(184, -14), QPoint(195, -3)));

    // Without sizing, the edge pixel goes back to the client area, while the bar still answers as
    // caption.
    fw.SetSizeable(false);
    EXPECT_EQ(fw.HitTest({0, 50}), fhClient);
    EXPECT_EQ(fw.HitTest({50, -8}), fhCaption);
    fw.SetShowButtons(false);
    EXPECT_TRUE(fw.CloseRect().isEmpty());

    TFloatingWindow left;
    left.SetTitleBarPosition(tbLeft);
    left.resize(200, 150); // client 180 x 146 right of the bar
    left.SetSizeable(true);
    // With the bar on the left it lies at x -16 to -1, and the frame at x -17 is the left sizing
    // edge.
    EXPECT_EQ(left.HitTest({-8, 60}), fhCaption);
    EXPECT_EQ(left.HitTest({-17, 5}), fhTopLeft);
    EXPECT_EQ(left.HitTest({-17, 60}), fhLeft);
    EXPECT_EQ(left.HitTest({60, 0}), fhTop);
    EXPECT_EQ(left.HitTest({60, 146}), fhBottom);
    EXPECT_EQ(left.HitTest({180, 60}), fhRight);
}

TEST(FloatingWindow, ScreenshotWithSplitter)
{
    QWidget form;
    form.setWindowTitle("クエリビルダー");
    form.resize(640, 400);
    auto* tables = new QListWidget(&form);
    tables->addItems({"受注", "受注明細", "顧客", "商品", "部門"});
    tables->setGeometry(0, 0, 160, 400);
    SetControlAlign(tables, alLeft);
    auto* split = new TWinSplit(&form);
    split->setGeometry(160, 0, 4, 400);
    split->SetTargetControl(tables);
    split->SetMinTargetSize(50);
    auto* area = new QWidget(&form);
    area->setGeometry(164, 0, 476, 400);
    area->setAutoFillBackground(true);
    area->setBackgroundRole(QPalette::Base);

    // Makes a floating window whose client area is filled by a field list. The window belongs to
    // area and the list to the window, so Qt's parent links delete both.
    auto makeTable = [&](const QString& caption, const QStringList& fields, QRect geometry) {
        auto* fw = new TFloatingWindow(area);
        fw->SetCaption(caption);
        fw->setGeometry(geometry);
        auto* layout = new QVBoxLayout(fw);
        layout->setContentsMargins(0, 0, 0, 0); // the layout keeps to the client area
        auto* list = new TListBoxEx(fw);
        list->addItems(fields);
        layout->addWidget(list);
        return fw;
    };
    auto* orders =
        makeTable("受注", {"*", "受注番号", "顧客コード", "受注日", "合計金額"}, QRect(20, 20, 170, 150));
    makeTable("顧客", {"*", "顧客コード", "顧客名", "住所"}, QRect(250, 60, 170, 130));
    auto* collapsed = makeTable("部門", {"*", "部門コード", "部門名"}, QRect(40, 230, 170, 120));
    collapsed->SetExpanded(false);
    auto* side = makeTable("商品", {"*", "商品コード", "商品名"}, QRect(250, 240, 190, 120));
    side->SetTitleBarPosition(tbLeft);
    side->resize(190, 120);
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    // Focus takes effect in a shown, active window, hence activateWindow and a round of events
    // first. Focus in the inner list is what makes the floating window around it active.
    orders->findChild<TListBoxEx*>()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(orders->Active());
    const auto clipped = zelvar::test::findClippedTexts(&form);
    EXPECT_TRUE(clipped.isEmpty()) << zelvar::test::describe(clipped).toStdString();
    EXPECT_FALSE(zelvar::test::saveScreenshot(&form, "floating-window-splitter").isEmpty());
}
