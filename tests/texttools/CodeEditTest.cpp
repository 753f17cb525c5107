// The code view offscreen: line bookkeeping, keys, typing into an empty view, the
// selection, drag-move and scrolling.
#include "texttools/CodeEditor.h"

#include "platform/TextCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CodeEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(400, 300);
        view.show();
        view.setFocus();
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent e(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(&view, &e);
    }
    void type(const QString& text)
    {
        for (QChar c : text)
            key(0, Qt::NoModifier, QString(c));
    }
    QStringList texts() const
    {
        QStringList out;
        for (int i = 0; i < view.Lines()->Count(); ++i)
            out << view.Lines()->Text(i);
        return out;
    }
    // The pixel centre of a caret position (column in bytes of a plain line).
    QPoint pixel(int column, int line) const
    {
        return {view.GutterWidth() + 4 + column * view.CharWidth() + 1,
                4 + (line - view.TopLine()) * view.LineHeight() + view.LineHeight() / 2};
    }
    void mouse(QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(at), view.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    }
    TCodeEdit view;
};

} // namespace

TEST_F(CodeEditTest, OffsetsFollowInsertsPutsAndDeletes)
{
    TLines& lines = *view.Lines();
    lines.Assign(QStringList{"abc", "", "日本"});
    EXPECT_FALSE(lines.Modified());
    EXPECT_EQ(lines.GetLineObj(0).Offset, 0);
    EXPECT_EQ(lines.GetLineObj(1).Offset, 5);
    EXPECT_EQ(lines.GetLineObj(2).Offset, 7);
    EXPECT_EQ(lines.GetLineObj(2).Length, 4) << "CP932 bytes";
    EXPECT_FALSE(lines.GetLineObj(0).Modified);
    // Inserting a line of n bytes raises every later offset by n + 2.
    lines.Insert(1, "12345");
    EXPECT_EQ(lines.GetLineObj(2).Offset, 5 + 7);
    EXPECT_EQ(lines.GetLineObj(3).Offset, 7 + 7);
    EXPECT_TRUE(lines.GetLineObj(1).Modified);
    EXPECT_FALSE(lines.GetLineObj(2).Modified);
    EXPECT_TRUE(lines.Modified());
    lines.Put(0, "a");
    EXPECT_EQ(lines.GetLineObj(1).Offset, 3);
    EXPECT_EQ(lines.GetLineObj(3).Offset, 12);
    lines.Delete(1);
    EXPECT_EQ(lines.GetLineObj(2).Offset, 5);
    EXPECT_THROW(lines.GetLineObj(3), std::out_of_range);
    EXPECT_THROW(lines.GetLineObj(-1), std::out_of_range);
    EXPECT_THROW(lines.AddObject("x", nullptr), std::logic_error);
    // Offsets and caret positions map back and forth.
    EXPECT_EQ(view.OffsetToCaret(6), QPoint(1, 2));
    EXPECT_EQ(view.CaretToOffset(1, 2), 6);
    EXPECT_EQ(view.CaretToOffset(0, 3), 9) << "past the last line: the end of the text";
    // Assign from another view keeps colours and tags; the copy is unmodified.
    lines.GetLineObj(0).Color = Qt::red;
    lines.GetLineObj(0).Tag = 7;
    TCodeEdit other;
    other.Lines()->Assign(lines);
    EXPECT_EQ(other.Lines()->GetLineObj(0).Color, QColor(Qt::red));
    EXPECT_EQ(other.Lines()->GetLineObj(0).Tag, 7);
    EXPECT_FALSE(other.Lines()->Modified());
}

TEST_F(CodeEditTest, EmptyViewTypingAndDeletingEverything)
{
    for (int k : {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                  Qt::Key_Backspace, Qt::Key_Delete})
        key(k);
    EXPECT_EQ(view.Lines()->Count(), 0);
    EXPECT_EQ(view.CaretPos(), QPoint(0, 0));
    type("x");
    EXPECT_EQ(texts(), QStringList{"x"});
    key(Qt::Key_Return);
    type("表y");
    EXPECT_EQ(texts(), QStringList({"x", "表y"}));
    EXPECT_EQ(view.CaretPos(), QPoint(3, 1));
    // Backspace removes the whole double-byte character.
    key(Qt::Key_Left);
    key(Qt::Key_Backspace);
    EXPECT_EQ(texts(), QStringList({"x", "y"}));
    // A selection from the very start to the very end leaves no line at all.
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.SelLength(), 4);
    EXPECT_EQ(view.SelText(), QByteArray("x\r\ny"));
    key(Qt::Key_Delete);
    EXPECT_EQ(view.Lines()->Count(), 0);
    type("z");
    EXPECT_EQ(texts(), QStringList{"z"});
    // Enter in an empty view only creates that one line.
    view.Lines()->Clear();
    key(Qt::Key_Return);
    EXPECT_EQ(texts(), QStringList{""});
}

TEST_F(CodeEditTest, CaretKeysKeepTheLineEndAndJoinLines)
{
    view.Lines()->Assign(QStringList{"short", "a much longer line", "mid line", "", "last"});
    view.SetCaret(65535, 0);
    EXPECT_EQ(view.CaretPos(), QPoint(5, 0)) << "column 65535 lands on the line end";
    key(Qt::Key_End);
    key(Qt::Key_Down);
    EXPECT_EQ(view.CaretPos(), QPoint(18, 1));
    key(Qt::Key_Down);
    EXPECT_EQ(view.CaretPos(), QPoint(8, 2));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(view.CaretPos(), QPoint(4, 4));
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.CaretPos(), QPoint(0, 0));
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(view.CaretPos(), QPoint(5, 0));
    key(Qt::Key_Right);
    EXPECT_EQ(view.CaretPos(), QPoint(0, 1)) << "Right at a line end goes to the next line";
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(view.CaretPos(), QPoint(2, 1));
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(view.CaretPos(), QPoint(5, 0));
    // Shift extends the selection; Delete at a line end joins the next line.
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.SelText(), QByteArray("\r\na"));
    view.SetCaret(5, 0);
    key(Qt::Key_Delete);
    EXPECT_EQ(texts().first(), "shorta much longer line");
    // Backspace at column 0 removes an empty previous line and leaves this one alone.
    view.SetCaret(0, 3);
    key(Qt::Key_Backspace);
    EXPECT_EQ(texts(), QStringList({"shorta much longer line", "mid line", "last"}));
    EXPECT_FALSE(view.Lines()->GetLineObj(2).Modified);
    // Read-only: typing and deleting do nothing, copying still works.
    view.ReadOnly = true;
    type("q");
    key(Qt::Key_Backspace);
    EXPECT_EQ(texts().size(), 3);
    EXPECT_EQ(texts().last(), "last");
}

TEST_F(CodeEditTest, DraggedSelectionMovesOutsideItselfOnly)
{
    view.Lines()->Assign(QStringList{"abcdef", "ghij"});
    view.SetCaret(1, 0);
    view.SetSelLength(2); // "bc"
    ASSERT_EQ(view.SelText(), QByteArray("bc"));
    // Dropped inside itself: nothing changes.
    mouse(QEvent::MouseButtonPress, pixel(1, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, pixel(2, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, pixel(2, 0), Qt::NoButton);
    EXPECT_EQ(texts(), QStringList({"abcdef", "ghij"}));
    EXPECT_EQ(view.SelLength(), 0);
    // Selected again and dropped after itself on the next line.
    view.SetCaret(1, 0);
    view.SetSelLength(2);
    mouse(QEvent::MouseButtonPress, pixel(1, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, pixel(2, 1), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, pixel(2, 1), Qt::NoButton);
    EXPECT_EQ(texts(), QStringList({"adef", "ghbcij"}));
    EXPECT_EQ(view.SelText(), QByteArray("bc")) << "the moved text stays selected";
    // A plain drag selects.
    mouse(QEvent::MouseButtonPress, pixel(0, 0), Qt::LeftButton);
    mouse(QEvent::MouseMove, pixel(3, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, pixel(3, 0), Qt::NoButton);
    EXPECT_EQ(view.SelText(), QByteArray("ade"));
}

TEST_F(CodeEditTest, ScrollingClampsAndReports)
{
    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many << QStringLiteral("line %1").arg(i);
    view.Lines()->Assign(many);
    int scrolls = 0;
    view.OnScroll = [&](TCodeEdit*) { ++scrolls; };
    view.ScrollToLine(5000);
    EXPECT_EQ(view.TopLine(), 1000 - view.VisibleLines() + 1);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.TopLine());
    EXPECT_EQ(scrolls, 1);
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &up);
    EXPECT_EQ(view.TopLine(), 1000 - view.VisibleLines());
    view.SetCaret(0, 10);
    EXPECT_EQ(view.TopLine(), 10);
    // The gutter follows the number of digits of the line count.
    EXPECT_EQ(view.GutterWidth(), 5 * view.CharWidth());
    // Dropped files reach the handler; without it nothing is taken.
    QString dropped;
    view.OnDropFiles = [&](TCodeEdit*, const QString& name, bool& accepted) {
        dropped = name;
        accepted = true;
    };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.sql"))});
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::sendEvent(view.viewport(), &drop);
    EXPECT_EQ(dropped, "/tmp/a.sql");
}
