/*
 * Measures whether the texts in a window fit the space their widgets give them, and can save a
 * picture of the window. findClippedTexts starts a Checker at the window, and its walk goes down
 * the visible child widgets, sending each to the measurement for its kind. Those compute a needed
 * and an available size in pixels and hand both to add, which keeps only the shortfalls. describe
 * then turns the resulting list into readable lines. Sizes are read from the live widgets, so the
 * window must be shown and laid out first.
 */
#include "LayoutCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace zelvar::test {

namespace {

// Title bars of top-level windows hold an icon and up to three buttons beside the title.
constexpr int kTitleBarButtons = 100;

// Built from the widget upward with prepend, so the outermost name comes first; a widget without
// an object name appears under its class name, as in "frmMain/QWidget/btnOk".
QString pathOf(const QWidget* w)
{
    QStringList names;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        names.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                : p->objectName());
        // Stopping at the nearest window keeps a dialog's path free of the window that owns it.
        if (p->isWindow()) break;
    }
    return names.join(QLatin1Char('/'));
}

// The text as drawn: a mnemonic "&" is not shown, "&&" shows one "&".
QString shown(QString text)
{
    // The doubled ampersand is parked as character 1 so that removing the single ones cannot eat
    // it: "A&&B &C" becomes "AB C" with the mark between A and B, then "A&B C".
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text;
}

// Lines are measured one by one because horizontalAdvance would treat the whole text as a single
// line.
int widestLine(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

class Checker {
public:
    QList<ClippedText> found;

    // An exact fit passes: needing 80 with 80 available records nothing, needing 81 does. The part
    // and the height mark are appended to the path, so width and height shortfalls of one widget
    // can be told apart.
    void add(const QWidget* w, const QString& part, const QString& text, int needed, int available,
             bool height = false)
    {
        if (needed <= available) return;
        QString where = pathOf(w);
        if (!part.isEmpty()) where += QStringLiteral(" [") + part + QLatin1Char(']');
        if (height) where += QStringLiteral(" (height)");
        found.append({where, text, needed, available});
    }

    void windowTitle(QWidget* w)
    {
        const QString title = w->windowTitle();
        if (title.isEmpty()) return;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            // In these states the sub-window does not show its normal title bar, so the width
            // worked out below would not apply.
            if (sub->isMinimized() || sub->isMaximized()) return;
            QStyleOptionTitleBar opt;
            opt.initFrom(sub);
            opt.rect =
                QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
            // The flags and state tell the style which title bar buttons to leave room for; the
            // label rectangle is what remains for the title.
            opt.subControls = QStyle::SC_All;
            opt.titleBarFlags = sub->windowFlags();
            opt.titleBarState = sub->windowState();
            opt.text = title;
            const QRect label =
                sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, sub);
            // The title bar has its own font class, which can differ from the sub-window's font.
            QFont font = QApplication::font("QMdiSubWindowTitleBar");
            add(w, QStringLiteral("title"), title, QFontMetrics(font).horizontalAdvance(title),
                label.width());
            return;
        }
        // A child widget may carry a title that is never drawn, so only real windows count. A
        // title 250 pixels wide needs a window of 350.
        if (w->isWindow() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            add(w, QStringLiteral("title"), title,
                w->fontMetrics().horizontalAdvance(title) + kTitleBarButtons, w->width());
    }

    void label(QLabel* l)
    {
        if (l->text().isEmpty() || (!l->pixmap().isNull())) return;
        const QRect r = l->contentsRect();
        // An indent that is not set is -1 and counts as 0, so a margin of 3 alone adds 6.
        const int margin = 2 * l->margin() + std::max(l->indent(), 0);
        QString text = l->text();
        int width = 0, height = 0;
        const bool rich =
            l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        // Wrapped text adapts to the width it gets, so only the height it then needs can fall
        // short.
        if (l->wordWrap()) {
            add(l, QString(), text, l->heightForWidth(l->width()), l->height(), true);
            return;
        }
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            // The document's default margin would otherwise be added to the measured size.
            doc.setDocumentMargin(0);
            doc.setHtml(text);
            width = int(std::ceil(doc.idealWidth()));
            height = int(std::ceil(doc.size().height()));
        } else {
            // Without a buddy a label draws "&" literally, so it has to stay in the measured text.
            if (l->buddy()) text = shown(text);
            width = widestLine(l->fontMetrics(), text);
            height = l->fontMetrics().height() * int(text.count(QLatin1Char('\n')) + 1);
        }
        add(l, QString(), l->text(), width + margin, r.width());
        add(l, QString(), l->text(), height, r.height(), true);
    }

    void button(QAbstractButton* b)
    {
        const QString text = shown(b->text());
        if (text.isEmpty()) return;
        const QFontMetrics fm = b->fontMetrics();
        // The size hint already includes the indicator and its spacing, which the text width alone
        // would miss.
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            add(b, QString(), b->text(), b->sizeHint().width(), b->width());
            add(b, QString(), b->text(), fm.height(), b->height(), true);
            return;
        }
        // The text of an icon-only button is not drawn; without an icon the button goes on to be
        // measured.
        if (auto* tool = qobject_cast<QToolButton*>(b))
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return;
        // The label is drawn inside the button's frame, a pixel or two each side.
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        // A text of 60 pixels beside a 16 pixel icon needs 60 + 20 + 4 = 84.
        add(b, QString(), b->text(), fm.horizontalAdvance(text) + icon + 4, b->width());
        add(b, QString(), b->text(), fm.height() + 2, b->height(), true);
    }

    void header(QHeaderView* h)
    {
        if (h->orientation() != Qt::Horizontal || !h->model()) return;
        const QFontMetrics fm = h->fontMetrics();
        const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i) || h->sectionSize(i) <= 0) continue;
            const QString text = h->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            int needed = widestLine(fm, text) + margin;
            // The sort arrow shares the section with the title, so the sorted column needs more
            // room than the others.
            if (h->isSortIndicatorShown() && h->sortIndicatorSection() == i)
                needed += h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + margin;
            add(h, QStringLiteral("section %1").arg(i), text, needed, h->sectionSize(i));
        }
        if (h->count() > 0) add(h, QString(), QStringLiteral("header"), fm.height(), h->height(), true);
    }

    void tabs(QTabBar* t)
    {
        const QFontMetrics fm = t->fontMetrics();
        // The style's padding covers both sides of a tab, and only half of it is required below.
        // With a padding of 24, a text of 50 needs 62, or 78 when tabs can be closed.
        const int space = t->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i)) continue;
            const QString text = shown(t->tabText(i));
            const int icon = t->tabIcon(i).isNull() ? 0 : t->iconSize().width() + 4;
            const int close = t->tabsClosable() ? 16 : 0;
            add(t, QStringLiteral("tab %1").arg(i), text,
                fm.horizontalAdvance(text) + icon + close + space / 2, t->tabRect(i).width());
        }
    }

    // Goes through the rows under parent and calls itself for expanded tree rows. The budget is
    // passed by reference, so nested levels draw on the same count. It is tested per row, so a row
    // once begun is finished and the count may end below zero.
    void cells(QAbstractItemView* v, const QModelIndex& parent, int& budget)
    {
        QAbstractItemModel* m = v->model();
        auto* tree = qobject_cast<QTreeView*>(v);
        const QRect visible = v->viewport()->rect();
        for (int row = 0; row < m->rowCount(parent) && budget > 0; ++row) {
            for (int col = 0; col < m->columnCount(parent); ++col) {
                const QModelIndex index = m->index(row, col, parent);
                if (tree && tree->isColumnHidden(col)) continue;
                const QRect rect = v->visualRect(index);
                // Cells scrolled out of view are skipped before the budget is charged; visible
                // cells with no text do use it up.
                if (rect.isEmpty() || !rect.intersects(visible)) continue;
                --budget;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                QStyleOptionViewItem opt;
                opt.initFrom(v);
                opt.rect = rect;
                opt.font = v->font();
                opt.fontMetrics = v->fontMetrics();
                opt.features = QStyleOptionViewItem::HasDisplay;
                if (index.data(Qt::DecorationRole).isValid()) {
                    opt.features |= QStyleOptionViewItem::HasDecoration;
                    opt.decorationSize = v->iconSize().isValid() ? v->iconSize() : QSize(16, 16);
                }
                // The delegate's hint takes in the icon and the cell's padding as well as the
                // text.
                const QSize need = v->itemDelegateForIndex(index)->sizeHint(opt, index);
                const QString part = QStringLiteral("cell %1,%2").arg(row).arg(col);
                add(v, part, text, need.width(), rect.width());
                add(v, part, text, v->fontMetrics().height(), rect.height(), true);
            }
            // Children of a tree row hang from its first column, hence index 0; collapsed rows are
            // not entered.
            if (tree && tree->isExpanded(m->index(row, 0, parent)))
                cells(v, m->index(row, 0, parent), budget);
        }
    }

    // A child placed partly outside its parent is cut off (scrolled contents excepted).
    void placement(QWidget* w)
    {
        QWidget* p = w->parentWidget();
        if (!p || w->isWindow() || w->size().isEmpty()) return;
        // Looks for a scroll area's viewport among the ancestors, since contents there may extend
        // past the visible part and be scrolled to.
        for (QWidget* a = p; a && !a->isWindow(); a = a->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(a->parentWidget());
            if (area && area->viewport() == a) return;
        }
        // One pixel of overhang is tolerated. In a parent 200 wide, a child at x 150 with width 60
        // ends at 209 against 199 and is reported as needing 10 with 0 available.
        const QRect inside = p->rect().adjusted(-1, -1, 1, 1);
        if (!inside.contains(w->geometry()))
            add(w, QStringLiteral("cut off by its parent"), QString(),
                std::max(w->geometry().right() - p->rect().right(),
                         w->geometry().bottom() - p->rect().bottom()),
                0);
    }

    // The casts are independent checks, not alternatives, so one widget can pass through several
    // measurements. A hidden widget ends the descent, because its children are not visible either.
    void walk(QWidget* w)
    {
        if (!w->isVisible()) return;
        windowTitle(w);
        placement(w);
        if (auto* l = qobject_cast<QLabel*>(w)) label(l);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) button(b);
        if (auto* g = qobject_cast<QGroupBox*>(w))
            add(g, QStringLiteral("title"), g->title(), g->minimumSizeHint().width(), g->width());
        if (auto* h = qobject_cast<QHeaderView*>(w)) header(h);
        if (auto* t = qobject_cast<QTabBar*>(w)) tabs(t);
        // A data grid (a table view) shows values at the width its columns were given,
        // as a spreadsheet does: its titles are read, its values are not.
        if (auto* v = qobject_cast<QAbstractItemView*>(w);
            v && v->model() && !qobject_cast<QHeaderView*>(w) && !qobject_cast<QTableView*>(w)) {
            // Each view starts with its own 400 cells, so a long list takes nothing from the next
            // view.
            int budget = 400;
            cells(v, v->rootIndex(), budget);
        }
        // Child windows such as dialogs are left out and need a call of their own; MDI sub-windows
        // are not windows in this sense and are walked.
        for (QObject* child : w->children())
            if (auto* c = qobject_cast<QWidget*>(child); c && !c->isWindow()) walk(c);
    }
};

} // namespace

// The window must not be null. An empty list also results when the window is hidden, so it proves
// a fit only for a shown window.
QList<ClippedText> findClippedTexts(QWidget* window)
{
    Checker checker;
    checker.walk(window);
    return checker.found;
}

// Gives one line per entry, such as frmMain/btnOk "Save": needs 60, has 48, and an empty string
// for an empty list.
QString describe(const QList<ClippedText>& clipped)
{
    QStringList lines;
    for (const ClippedText& c : clipped)
        lines << QStringLiteral("%1 \"%2\": needs %3, has %4")
                     .arg(c.where, c.text)
                     .arg(c.needed)
                     .arg(c.available);
    return lines.join(QLatin1Char('\n'));
}

// Returns the path of the written PNG, or an empty string if saving failed. The environment
// variable chooses the folder, with the system's temporary folder as fallback.
QString saveScreenshot(QWidget* window, const QString& name)
{
    QString dir = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QDir::tempPath();
    // Saving does not create folders, so a missing one must be made first; if that fails, the save
    // fails too and the caller gets the empty string.
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    return window->grab().save(path) ? path : QString();
}

} // namespace zelvar::test
