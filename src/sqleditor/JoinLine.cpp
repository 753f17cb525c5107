/*
 * Places, draws and hit-tests the join lines, and creates and removes them on the area. CreateLink
 * stores the tables and field indexes in a line; Layout turns the table positions into the
 * widget's bounds and the relation LnkX, LnkY; LinkGeometry turns these into points, arrowhead and
 * hit polygon for painting and mouse handling. Layout and LinkGeometry must agree on the margins:
 * 7 pixels above and below the two field rows, and 15 pixels to the right where a line loops
 * round. Field marks in the tables are shared between lines, so removal clears a mark only when no
 * other line uses it.
 */
#include "sqleditor/JoinLine.h"

#include "core/SettingsEditor.h"
#include "core/SettingsValues.h"
#include "platform/MessageBox.h"
#include "sqleditor/SQLEditor.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

using namespace zelvar::platform;

namespace {

// Indexed by LinkType, so the order is fixed: 0 is the equi-join and 4 the self-join.
const char* const kKindLabels[] = {
    "等価結合: ", "左外部結合: ", "右外部結合: ", "完全外部結合: ", "自己結合: "};
// Indexed by LinkOption, for example 3 for " <= ".
const char* const kOperators[] = {" = ", " < ", " > ", " <= ", " >= ", " <> "};

// Builds a slanted band around the segment from p2 to p3. Kind 1 suits a segment falling to the
// right: (15,7) to (85,93) gives the corners (20,2), (10,12), (80,98), (90,88). Kind 2 offsets the
// corners along the other diagonal, for segments falling to the left, where kind 1 would give a
// band of almost no width.
QPolygon hitPolygon(int kind, QPoint p2, QPoint p3)
{
    if (kind == 1)
        return QPolygon({QPoint(p2.x() + 5, p2.y() - 5), QPoint(p2.x() - 5, p2.y() + 5),
                         QPoint(p3.x() - 5, p3.y() + 5), QPoint(p3.x() + 5, p3.y() - 5)});
    return QPolygon({QPoint(p2.x() - 5, p2.y() - 5), QPoint(p2.x() + 5, p2.y() + 5),
                     QPoint(p3.x() + 5, p3.y() + 5), QPoint(p3.x() - 5, p3.y() - 5)});
}

// The right-pointing head is drawn one pixel short of the tip because such ends lie at x = w, just
// past the widget's last column. Tip (100,53) gives (99,53), (96,50), (96,56).
QPolygon arrowAt(QPoint tip, bool left)
{
    const int x = tip.x(), y = tip.y();
    if (left) return QPolygon({QPoint(x, y), QPoint(x + 3, y - 3), QPoint(x + 3, y + 3)});
    return QPolygon({QPoint(x - 1, y), QPoint(x - 4, y - 3), QPoint(x - 4, y + 3)});
}

} // namespace

// Depends on its arguments alone. P runs from the upper field row, y = 7, to the lower one, y = h
// - 7. LnkX 1 and 4 mean that table 1 stands clear to the left or right of table 2; with 2 and 3
// the line joins the right edges of both tables.
TLinkGeometry LinkGeometry(bool selfJoin, int lnkX, int lnkY, int linkType, int w, int h)
{
    TLinkGeometry g;
    auto is = [&](int x, int y) { return lnkX == x && lnkY == y; };
    int kind = 1;
    if (selfJoin) {
        g.Pattern = 'E';
        g.Dotted = true;
        g.P[0] = {0, 7};
        g.P[1] = {10, 7};
        g.P[2] = {10, h - 7};
        g.P[3] = {0, h - 7};
    } else if (is(1, 1) || is(4, 2)) {
        g.Pattern = 'A';
        g.P[0] = {0, 7};
        g.P[1] = {15, 7};
        g.P[2] = {w - 15, h - 7};
        g.P[3] = {w, h - 7};
    } else if ((lnkX == 2 || lnkX == 3) && w < 19) {
        g.Pattern = 'D';
        kind = 2;
        // Moves the upper end in by 3 pixels when it carries the arrowhead and belongs to the
        // table whose right edge lies further right.
        const int a = (is(2, 2) && linkType == 1) || (is(3, 1) && linkType == 2) ? 3 : 0;
        int b = 0;
        if ((is(2, 1) && (linkType == 0 || linkType == 2)) ||
            (is(2, 2) && (linkType == 0 || linkType == 1)) || (is(3, 1) && (linkType == 0 || linkType == 2)))
            b = -1;
        else if (is(2, 1) && linkType == 1)
            b = 1;
        else if (is(3, 2) && linkType == 2)
            b = 2;
        else if (is(3, 2) && linkType == 0)
            b = -1;
        g.P[0] = {a, 7};
        g.P[1] = {w - 3, 7};
        g.P[2] = {w - 3, h - 7};
        g.P[3] = {b, h - 7};
    } else if (is(2, 1) || is(3, 2)) {
        g.Pattern = 'B';
        // For kinds 0 to 2, the lower end reaches one pixel further left when it has no arrowhead.
        const bool short16 =
            (is(2, 1) && (linkType == 0 || linkType == 2)) || (is(3, 2) && (linkType == 0 || linkType == 1));
        g.P[0] = {0, 7};
        g.P[1] = {15, 7};
        g.P[2] = {w - 5, h - 7};
        g.P[3] = {short16 ? w - 16 : w - 15, h - 7};
    } else if (is(3, 1) || is(2, 2)) {
        g.Pattern = 'C';
        kind = 2;
        const int d = (linkType == 1 || linkType == 2) && !(is(2, 2) && linkType == 1) ? 0 : -1;
        g.P[0] = {w - 15, 7};
        g.P[1] = {w - 5, 7};
        g.P[2] = {15, h - 7};
        g.P[3] = {d, h - 7};
    } else {
        g.Pattern = 'E';
        kind = 2;
        const int e =
            (is(1, 2) && (linkType == 0 || linkType == 1)) || (is(4, 1) && (linkType == 0 || linkType == 2))
                ? -1
                : 0;
        g.P[0] = {w, 7};
        g.P[1] = {w - 15, 7};
        g.P[2] = {15, h - 7};
        g.P[3] = {e, h - 7};
    }
    // For patterns A, B, C and E without a self-join, EndPoint1 is the left end and EndPoint2 the
    // right one. In pattern D the ends lie almost above each other, so the relation decides. The
    // arrow selection below relies on this assignment.
    bool straight = g.Pattern == 'A' || g.Pattern == 'B';
    if (g.Pattern == 'D') straight = is(2, 1) || is(3, 1) || is(3, 2);
    g.EndPoint1 = straight ? g.P[0] : g.P[3];
    g.EndPoint2 = straight ? g.P[3] : g.P[0];
    g.HitPolygon = hitPolygon(kind, g.P[1], g.P[2]);

    // A left outer join puts the arrowhead at table 2's end, a right outer join at table 1's. The
    // switch is needed because EndPoint1 is not tied to table 1. With LnkX 2 and 3 the head points
    // left, into a right edge. Example: LnkX 1, LnkY 1, w 100, h 60, left outer join: the head
    // sits at EndPoint2 (100,53) and points right.
    if (!selfJoin && (linkType == 1 || linkType == 2)) {
        const bool leftOuter = linkType == 1;
        bool atFirst = false, pointsLeft = true;
        switch (lnkX) {
        case 1:
            atFirst = !leftOuter;
            pointsLeft = !leftOuter;
            break;
        case 2:
            atFirst = !leftOuter;
            break;
        case 3:
            if (lnkY == 1 && g.Pattern == 'D')
                atFirst = !leftOuter;
            else
                atFirst = leftOuter;
            break;
        default:
            atFirst = leftOuter;
            pointsLeft = leftOuter;
            break;
        }
        g.HasArrow = true;
        g.Arrow = arrowAt(atFirst ? g.EndPoint1 : g.EndPoint2, pointsLeft);
    }
    return g;
}

// The "(+)" goes on the side that may have no matching row. Tables A and B, kind 1, option 0,
// field2 "Y", field1 "X" end in "A.X = B.Y(+)". Out-of-range kinds and options are clamped to the
// nearest table entry.
QString JoinDescription(const QString& table1, const QString& table2, int linkType, int linkOption,
                        const QString& field2, const QString& field1)
{
    QString text = QString::fromUtf8(kKindLabels[std::clamp(linkType, 0, 4)]) + table1 + u'.' + field1;
    if (linkType == 2) text += QStringLiteral("(+)");
    text += QString::fromLatin1(kOperators[std::clamp(linkOption, 0, 5)]) + table2 + u'.' + field2;
    if (linkType == 1) text += QStringLiteral("(+)");
    return text;
}

int FieldRowY(const TQBTable* table, int index)
{
    const TQBLbx* list = table->FieldList;
    const int center = list->ItemCenterY(index);
    int y;
    // ItemCenterY returns -1 and -9 as special results, not positions. For a table at y 100 with
    // height 200, -1 gives 93, just above the window, and -9 gives 280, near its bottom. A row
    // centre of 30 in a list at y 22 gives 152.
    if (center == -1 || table->height() <= 23)
        y = -7;
    else if (center == -9)
        y = table->height() - 20;
    else
        y = center + list->y();
    return table->y() + y;
}

// --- TQBLink --------------------------------------------------------------------------

TQBLink::TQBLink(TQBArea* area) : QWidget(area->Canvas()), FArea(area)
{
    setObjectName(QStringLiteral("TQBLink"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Size and hit region are provisional; Layout and the first paint replace them.
    resize(105, 105);
    HitRegion = QRegion(0, 0, 15, 15);
}

void TQBLink::UpdateHint()
{
    if (!Table1 || !Table2) return;
    auto text = [](TQBTable* t, int i) {
        // An index outside the list yields no item, and the field name becomes empty.
        QListWidgetItem* item = t->FieldList->item(i);
        return item ? item->text() : QString();
    };
    FieldName1 = text(Table1, FieldIndex1);
    FieldName2 = text(Table2, FieldIndex2);
    setToolTip(
        JoinDescription(Table1->TableName, Table2->TableName, LinkType, LinkOption, FieldName2, FieldName1));
}

void TQBLink::Layout()
{
    // Keeps the old bounds when either table is gone.
    if (!Table1 || !Table2) return;
    const QRect r1 = Table1->geometry(), r2 = Table2->geometry();
    const int right1 = r1.x() + r1.width(), right2 = r2.x() + r2.width();
    int x1, x2;
    // A self-join leaves LnkX as it was, since LinkGeometry ignores it in that case; the loop
    // takes 15 pixels beside the right edge.
    if (Table1 == Table2) {
        x1 = right1;
        x2 = x1 + 15;
    } else if (r1.x() < r2.x() && right1 + 15 < r2.x()) {
        LnkX = 1;
        x1 = right1;
        x2 = r2.x();
    } else if (r1.x() >= r2.x() && r1.x() >= right2 + 15) {
        LnkX = 4;
        x1 = right2;
        x2 = r1.x();
    } else if (right2 < right1 || (right2 == right1 && r1.x() >= r2.x())) {
        LnkX = 3;
        x1 = right2;
        x2 = right1 + 15;
    } else {
        LnkX = 2;
        x1 = right1;
        x2 = right2 + 15;
    }
    // Rows at 60 and 100 give top 53 and bottom 107, a height of 54, so the rows lie at y 7 and 47
    // inside the widget. Equal rows count as LnkY 2 and give a height of 14.
    const int y1 = FieldRowY(Table1, FieldIndex1), y2 = FieldRowY(Table2, FieldIndex2);
    int top, bottom;
    if (y1 < y2) {
        LnkY = 1;
        top = y1 - 7;
        bottom = y2 + 7;
    } else {
        LnkY = 2;
        top = y2 - 7;
        bottom = y1 + 7;
    }
    const QRect bounds(x1, top, x2 - x1, bottom - top);
    if (geometry() != bounds) setGeometry(bounds);
    // Repaints even with unchanged bounds, because the relation or the kind may have changed.
    update();
}

TLinkGeometry TQBLink::Geometry() const
{
    return LinkGeometry(Table1 == Table2, LnkX, LnkY, LinkType, width(), height());
}

void TQBLink::paintEvent(QPaintEvent*)
{
    const TLinkGeometry g = Geometry();
    Pattern = g.Pattern;
    EndPoint1 = g.EndPoint1;
    EndPoint2 = g.EndPoint2;
    HitRegion = QRegion(g.HitPolygon, Qt::OddEvenFill);
    const QColor color = zelvar::core::toQColor(OptBuilderLinkColor);
    QPainter p(this);
    QPen pen(color, Selected ? 2 : 1, g.Dotted ? Qt::DotLine : Qt::SolidLine);
    p.setPen(pen);
    p.drawPolyline(g.P, 4);
    if (g.HasArrow) {
        // The head keeps a one-pixel outline, so selecting the line thickens only the line.
        p.setPen(QPen(color, 1));
        p.setBrush(Qt::black);
        p.drawPolygon(g.Arrow);
    }
    if (FArea && FArea->LinkInfo)
        FArea->LinkInfo->setText(QStringLiteral("LnkPtn=[%1], LnkX=[%2], LnkY=[%3], LinkType=[%4]")
                                     .arg(QChar::fromLatin1(g.Pattern))
                                     .arg(LnkX)
                                     .arg(LnkY)
                                     .arg(LinkType));
}

void TQBLink::Click(bool right, const QPoint& global)
{
    // The old selection is cleared before this line is selected, and the line is selected before
    // the menu opens, because RemoveSelectedLink works on the area's selected line.
    FArea->DeactivateTables();
    FArea->DeselectLinks();
    FArea->setFocus();
    Selected = true;
    update();
    if (right) FArea->pmQBLink->popup(global);
}

bool TQBLink::event(QEvent* e)
{
    // Outside the hit region the line lets the press through to what lies below it.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick ||
        e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint pos = m->position().toPoint();
        // Recomputed here because the stored region dates from the last paint and may not fit the
        // current bounds or kind.
        HitRegion = QRegion(Geometry().HitPolygon, Qt::OddEvenFill);
        if (!HitRegion.contains(pos)) {
            QWidget* canvas = parentWidget();
            // childAt skips widgets with this attribute, so setting it for the one lookup finds
            // what lies under the line. It must be cleared at once, or the line would get no mouse
            // events at all.
            setAttribute(Qt::WA_TransparentForMouseEvents, true);
            QWidget* below = canvas->childAt(mapToParent(pos));
            setAttribute(Qt::WA_TransparentForMouseEvents, false);
            QWidget* target = below ? below : canvas;
            // The position is converted to the target's own coordinates; the global position stays
            // the same.
            QMouseEvent copy(m->type(), target->mapFromGlobal(m->globalPosition()), m->globalPosition(),
                             m->button(), m->buttons(), m->modifiers());
            QCoreApplication::sendEvent(target, &copy);
            return true;
        }
    }
    return QWidget::event(e);
}

// Reached for presses inside the hit region, since event() diverts the others. Other buttons
// select nothing.
void TQBLink::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
        Click(e->button() == Qt::RightButton, e->globalPosition().toPoint());
    QWidget::mousePressEvent(e);
}

// --- creating and removing lines on the area ------------------------------------------

TQBLink* TQBArea::CreateLink(TQBTable* table1, TQBTable* table2, int fieldIndex2, int fieldIndex1)
{
    // A join counts as a duplicate in either direction: A.1 to B.2 blocks B.2 to A.1 as well. Mind
    // the parameter order, with fieldIndex2 before fieldIndex1.
    for (TQBLink* other : Links()) {
        const bool same = other->Table1 == table1 && other->FieldIndex1 == fieldIndex1 &&
                          other->Table2 == table2 && other->FieldIndex2 == fieldIndex2;
        const bool crossed = other->Table1 == table2 && other->FieldIndex1 == fieldIndex2 &&
                             other->Table2 == table1 && other->FieldIndex2 == fieldIndex1;
        if (same || crossed) {
            messageBox(QStringLiteral("このフィールドは、すでに結合されています。"), QStringLiteral("警告"),
                       MB_OK | MB_ICONWARNING, this);
            return nullptr;
        }
    }
    auto* link = new TQBLink(this);
    link->Table1 = table1;
    link->Table2 = table2;
    link->FieldIndex1 = fieldIndex1;
    link->FieldIndex2 = fieldIndex2;
    link->LinkType = table1 == table2 ? 4 : 0;
    link->UpdateHint();
    if (OptBuilderEmphasis == 1) {
        table1->FieldList->Mark(fieldIndex1);
        table2->FieldList->Mark(fieldIndex2);
    }
    table1->FieldList->viewport()->update();
    table2->FieldList->viewport()->update();
    table1->FieldList->clearSelection();
    // Layout comes before show(), so the line first appears in its final place.
    link->Layout();
    link->show();
    DesignModified();
    return link;
}

// A field shared with another line keeps its mark. The line being removed is excluded from the
// search because it may still be among Links().
void TQBArea::unmarkEnd(TQBLink* link, TQBTable* table, int index)
{
    if (!table) return;
    for (TQBLink* other : Links())
        if (other != link && other->Uses(table, index)) return;
    table->FieldList->Unmark(index);
    if (OptBuilderEmphasis == 0) table->RemarkPrimaryKey();
    table->FieldList->viewport()->update();
}

void TQBArea::RemoveSelectedLink()
{
    TQBLink* link = SelectedLink();
    if (!link) return;
    // Both ends are released before the delete, while the line's tables and indexes can still be
    // read.
    unmarkEnd(link, link->Table1, link->FieldIndex1);
    unmarkEnd(link, link->Table2, link->FieldIndex2);
    DesignModified();
    delete link;
}

void TQBArea::RemoveLinksOf(TQBTable* table)
{
    // Works on a list taken before the loop, so deleting lines does not disturb the iteration.
    const QList<TQBLink*> links = Links();
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        TQBLink* link = *it;
        if (link->Table1 != table && link->Table2 != table) continue;
        link->setParent(nullptr);
        unmarkEnd(link, link->Table1, link->FieldIndex1);
        unmarkEnd(link, link->Table2, link->FieldIndex2);
        delete link;
    }
    // Reported once after the loop, however many lines were removed, even if there were none.
    DesignModified();
}
