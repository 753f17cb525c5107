// The fragmentation view.
#include "dba/Fragment.h"

#include "components/ListViewEx.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/StorageAdmin.h"
#include "shell/MainHooks.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These two texts are keys as well as labels: RowColor compares a row's state text with them for
// an exact match, and the legend at the foot of the dialog prints them. If the text that arrives
// in f.Situation is worded differently, its row simply stays uncoloured, so both sides must change
// together.
const QString kNotContiguous = QStringLiteral("不連続のエクステント");
const QString kOtherFile = QStringLiteral("データファイルが異なる");

// Paints the whole row in the colour its state text asks for.
class FragmentRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The state is looked up in column 5 of the same row, whichever cell is being painted, so the
    // whole row gets one background. If the state column moves in LoadFragment, this index must
    // move with it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QColor color = TfrmFragment::RowColor(index.siblingAtColumn(5).data().toString());
        // The fill has to come before the base class paints, because the text is drawn on top of
        // it. Selected rows are left out so that the style's highlight stays visible.
        if (color.isValid() && !(option.state & QStyle::State_Selected))
            painter->fillRect(option.rect, color);
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// Builds one legend entry, a coloured square beside its text. The entry belongs to the parent
// through Qt, so the caller just places it in a layout.
QWidget* legend(QWidget* parent, const QColor& color, const QString& text, const char* name)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 8, 0);
    auto* square = new QFrame(w);
    square->setObjectName(QString::fromLatin1(name));
    square->setFixedSize(14, 14);
    square->setFrameShape(QFrame::Box);
    // color.name() yields the hexadecimal form that the style sheet expects, for example #00ff00
    // for QColor(0, 255, 0).
    square->setStyleSheet(QStringLiteral("background: %1; border: 1px solid black;").arg(color.name()));
    row->addWidget(square);
    row->addWidget(new QLabel(text, w));
    return w;
}

QToolButton* toolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(QApplication::style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// Builds and wires the widgets but reads no extents, because the owner and segment names arrive
// through the setters after construction. The first load waits for showEvent.
TfrmFragment::TfrmFragment(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmFragment"));
    setWindowTitle(QStringLiteral("断片化状況の表示 - "));
    auto* layout = new QVBoxLayout(this);
    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* bar = new QHBoxLayout(pnlButtons);
    bar->setContentsMargins(0, 0, 0, 0);
    btnEnd = toolButton(pnlButtons, "btnEnd", QStyle::SP_DialogCloseButton, QStringLiteral("閉じる"));
    btnRefresh = toolButton(pnlButtons, "btnRefresh", QStyle::SP_BrowserReload,
                            QStringLiteral("最新の情報に更新 (F5)"));
    Bevel2 = new QFrame(pnlButtons);
    Bevel2->setObjectName(QStringLiteral("Bevel2"));
    Bevel2->setFrameShape(QFrame::VLine);
    Bevel2->setFrameShadow(QFrame::Sunken);
    btnUp = toolButton(pnlButtons, "btnUp", QStyle::SP_ArrowUp, QStringLiteral("上のオブジェクト"));
    btnDown = toolButton(pnlButtons, "btnDown", QStyle::SP_ArrowDown, QStringLiteral("下のオブジェクト"));
    btnPropertie = new QPushButton(QStringLiteral("表領域情報(&T)..."), pnlButtons);
    btnPropertie->setObjectName(QStringLiteral("btnPropertie"));
    btnPropertie->setToolTip(QStringLiteral("表領域の表示..."));
    for (QWidget* w : std::initializer_list<QWidget*>{btnEnd, btnRefresh, Bevel2, btnUp, btnDown})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(btnPropertie);
    layout->addWidget(pnlButtons);

    lvFragment = new TListViewEx(this);
    lvFragment->setObjectName(QStringLiteral("lvFragment"));
    lvFragment->setHeaderLabels({QStringLiteral("エクステントＩＤ"), QStringLiteral("ファイルＩＤ"),
                                 QStringLiteral("開始ブロックＩＤ"), QStringLiteral("ブロック数"),
                                 QStringLiteral("表領域名"), QStringLiteral("断片化状況")});
    lvFragment->setRootIsDecorated(false);
    lvFragment->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFragment->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A Qt view does not take ownership of its delegate, so the list is passed as its parent and
    // deletes it.
    lvFragment->setItemDelegate(new FragmentRowDelegate(lvFragment));
    // One width per header label above; a new column needs an entry here and a higher loop bound.
    const int widths[] = {110, 90, 120, 90, 120, 160};
    for (int c = 0; c < 6; ++c)
        lvFragment->setColumnWidth(c, widths[c]);
    layout->addWidget(lvFragment, 1);

    pnlNotes = new QWidget(this);
    pnlNotes->setObjectName(QStringLiteral("pnlNotes"));
    auto* notes = new QHBoxLayout(pnlNotes);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->addWidget(legend(pnlNotes, QColor(Qt::red), kOtherFile, "Shape1"));
    notes->addWidget(legend(pnlNotes, QColor(0, 255, 0), kNotContiguous, "Shape2"));
    notes->addStretch(1);
    layout->addWidget(pnlNotes);
    resize(760, 420);

    connect(btnEnd, &QToolButton::clicked, this, [this] { accept(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] {
        LoadFragment();
        UpdateButtons();
    });
    connect(btnUp, &QToolButton::clicked, this, [this] { StepObject(-1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { StepObject(1); });
    connect(btnPropertie, &QPushButton::clicked, this, [this] { btnPropertieClick(); });

    // FragmentList is shared data outside the dialog, so it is emptied before use; UpdateButtons
    // and btnPropertieClick would otherwise act on the extents of an earlier segment.
    ClearFragmentList();
    auto& hooks = zelvar::shell::mainWindowHooks();
    // A value of -1 means that there is no browser row to step from. UpdateButtons then disables
    // both arrows and StepObject returns without doing anything.
    FBrowserRow = hooks.objectListCurrent ? hooks.objectListCurrent() : -1;
}

TfrmFragment::~TfrmFragment()
{
    ClearFragmentList();
}

// An invalid QColor is the answer for other states, and the row delegate takes it as a sign to
// leave the background alone.
QColor TfrmFragment::RowColor(const QString& Situation)
{
    if (Situation == kNotContiguous) return QColor(0, 255, 0);
    if (Situation == kOtherFile) return QColor(Qt::red);
    return QColor();
}

// Qt sends a show event whenever the window becomes visible again, so FShown limits the setup and
// the first load to the first one. The setters must therefore be called before the dialog is
// shown; FShowObjectButtons in particular is read nowhere else.
void TfrmFragment::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (FShown) return;
    FShown = true;
    for (QWidget* w : std::initializer_list<QWidget*>{Bevel2, btnUp, btnDown})
        w->setVisible(FShowObjectButtons);
    LoadFragment();
    UpdateButtons();
}

void TfrmFragment::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        LoadFragment();
        UpdateButtons();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Shows the segment named by FOwner and FSegmentName. GetExtentFragmentation supplies the shared
// FragmentList and the rows follow its order. The callers run UpdateButtons afterwards, since the
// buttons depend on the new list.
void TfrmFragment::LoadFragment()
{
    // Override cursors are stacked in Qt, so this call needs the matching restore at the end. A
    // return added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(QStringLiteral("断片化状況の表示 - ") + FOwner + QLatin1Char('.') + FSegmentName);
    if (GetExtentFragmentation(FOwner, FSegmentName)) {
        lvFragment->clear();
        for (const TFragmentInfo& f : FragmentList) {
            auto* item =
                new QTreeWidgetItem(lvFragment, {QString::number(f.ExtentId), QString::number(f.FileId),
                                                 QString::number(f.BlockId), QString::number(f.Blocks),
                                                 f.TablespaceName, f.Situation});
            for (int c = 0; c < 4; ++c)
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    QApplication::restoreOverrideCursor();
}

// The tablespace button needs at least one extent, because the tablespace name comes from the
// first one. With 5 browser rows, row 0 enables just the down arrow, row 4 just the up arrow, and
// -1 neither.
void TfrmFragment::UpdateButtons()
{
    auto& hooks = zelvar::shell::mainWindowHooks();
    const int rows = hooks.objectListCount ? hooks.objectListCount() : 0;
    btnPropertie->setEnabled(!FragmentList.isEmpty());
    btnUp->setEnabled(FBrowserRow > 0);
    btnDown->setEnabled(FBrowserRow >= 0 && FBrowserRow < rows - 1);
}

void TfrmFragment::StepObject(int Delta)
{
    auto& hooks = zelvar::shell::mainWindowHooks();
    const int rows = hooks.objectListCount ? hooks.objectListCount() : 0;
    const int target = FBrowserRow + Delta;
    // FBrowserRow is tested by itself because -1 with a Delta of 1 gives target 0, which would
    // pass the range check. At the other end, row 4 of 5 plus 1 gives 5 and is refused, so there
    // is no wrapping round.
    if (FBrowserRow < 0 || target < 0 || target >= rows || !hooks.objectListRow) return;
    FBrowserRow = target;
    const QStringList row = hooks.objectListRow(target); // name, owner
    // value() returns an empty string when the row has fewer entries, where an index access would
    // run out of range.
    FSegmentName = row.value(0);
    FOwner = row.value(1);
    if (hooks.selectObjectListRow) hooks.selectObjectListRow(target);
    LoadFragment();
    UpdateButtons();
}

// Opens the tablespace window through the registry of window classes, so this dialog needs no
// include of it. If the class is not registered or offers no modal opening, the click does
// nothing. The tablespace is taken from the segment's first extent.
void TfrmFragment::btnPropertieClick()
{
    if (FragmentList.isEmpty()) return;
    const zelvar::shell::WindowClass* c =
        zelvar::shell::findWindowClass(QStringLiteral("TfrmCreateTabSpace"));
    if (!c || !c->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = this;
    args.mode = QStringLiteral("E");
    args.objectOwner = FOwner;
    args.objectName = FragmentList.first().TablespaceName;
    args.text = CurrentServer;
    c->showModal(args);
}
