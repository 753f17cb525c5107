/*
 * Shows the clipboard history as a list above a read-only preview and lets the user accept one
 * entry. The constructor only builds the widgets; the first show event fills the list from
 * ClipboardHistory and applies the editor settings. Selecting a row loads the full text of the
 * entry with the same index into SQLText, which the caller reads after the dialog is accepted. Row
 * order must therefore stay equal to history order.
 */
#include "ClipboardHistoryPicker.h"
#include "Main.h"

#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "components/ListViewEx.h"
#include "components/WinSplit.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

TfrmClipCatcher::TfrmClipCatcher(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmClipCatcher"));
    setWindowTitle(QStringLiteral("クリップボード履歴"));
    setModal(true);
    resize(620, 460);

    lvClipCatcher = new TListViewEx(this);
    lvClipCatcher->setObjectName(QStringLiteral("lvClipCatcher"));
    lvClipCatcher->setColumnCount(2);
    lvClipCatcher->setHeaderLabels({QStringLiteral("時間"), QStringLiteral("ＳＱＬ文")});
    lvClipCatcher->setColumnWidth(0, 135);
    // A stretched last section would take its width from the header and override the text width
    // that FitColumns sets.
    lvClipCatcher->header()->setStretchLastSection(false);
    lvClipCatcher->setRootIsDecorated(false);
    lvClipCatcher->setSelectionMode(QAbstractItemView::SingleSelection);
    lvClipCatcher->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvClipCatcher->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvClipCatcher->setFixedHeight(150);
    SetControlAlign(lvClipCatcher, alTop);
    connect(lvClipCatcher, &QTreeWidget::itemSelectionChanged, this, &TfrmClipCatcher::lvClipCatcherChange);
    connect(lvClipCatcher, &QTreeWidget::itemDoubleClicked, this, &TfrmClipCatcher::lvClipCatcherDblClick);

    WinSplit = new TWinSplit(this);
    WinSplit->setObjectName(QStringLiteral("WinSplit"));
    WinSplit->setFixedHeight(3);
    WinSplit->SetTargetControl(lvClipCatcher);
    WinSplit->SetMinTargetSize(50);

    SQLText = new TEditorEx(this);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    SQLText->setReadOnly(true);
    SQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events of a scroll area arrive at its viewport, so the filter has to sit there and not
    // on the editor itself.
    SQLText->viewport()->installEventFilter(this);
    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    Copy1 = EditorPopup->addAction(QStringLiteral("コピー(&C)"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    Copy1->setEnabled(false);
    SelectAll1 = EditorPopup->addAction(QStringLiteral("すべてを選択(&S)"));
    SelectAll1->setObjectName(QStringLiteral("SelectAll1"));
    EditorPopup->addSeparator();
    Option1 = EditorPopup->addAction(QStringLiteral("オプション(&O)..."));
    Option1->setObjectName(QStringLiteral("Option1"));
    connect(Copy1, &QAction::triggered, this, &TfrmClipCatcher::Copy1Click);
    connect(SelectAll1, &QAction::triggered, this, &TfrmClipCatcher::SelectAll1Click);
    connect(Option1, &QAction::triggered, this, &TfrmClipCatcher::Option1Click);
    connect(EditorPopup, &QMenu::aboutToShow, this, &TfrmClipCatcher::EditorPopupPopup);
    // Showing the menu emits aboutToShow, so EditorPopupPopup brings Copy1 up to date before the
    // user sees it.
    connect(SQLText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { EditorPopup->popup(SQLText->mapToGlobal(pos)); });

    btnSelect = new QPushButton(QStringLiteral("選択(&S)"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setEnabled(false);
    btnSelect->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QPushButton* button : {btnSelect, btnCancel})
        button->setMinimumWidth(90);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    // No general spacing, so the splitter lies directly between list and preview; the gap above
    // the buttons is added separately.
    layout->setSpacing(0);
    layout->addWidget(lvClipCatcher);
    layout->addWidget(WinSplit);
    layout->addWidget(SQLText, 1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

TfrmClipCatcher::~TfrmClipCatcher() = default;

bool TfrmClipCatcher::SelectedEntry() const
{
    return !lvClipCatcher->selectedItems().isEmpty();
}

void TfrmClipCatcher::FormShow()
{
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(SQLText);
    // Set again after AssignTo, so the preview stays read-only whatever the assigned properties
    // bring.
    SQLText->setReadOnly(true);
    // Grid lines are drawn as alternating rows, as in the object browser.
    lvClipCatcher->setAlternatingRowColors(OptShowGridLines);
    btnSelect->setEnabled(false);
    const QIcon image = style()->standardIcon(QStyle::SP_FileIcon);
    lvClipCatcher->setUpdatesEnabled(false);
    lvClipCatcher->clear();
    for (const TClipbrdInfo& info : std::as_const(ClipboardHistory)) {
        // The list shows the text on one line: simplified() turns line breaks and runs of blanks
        // into single spaces, so "SELECT *", a line break and "  FROM T" read "SELECT * FROM T".
        // The preview takes the untouched text from the history instead.
        auto* item = new QTreeWidgetItem(lvClipCatcher, {info.Time, info.Text.simplified()});
        item->setIcon(0, image);
    }
    lvClipCatcher->setUpdatesEnabled(true);
    FitColumns();
}

void TfrmClipCatcher::FitColumns()
{
    // The time at its full width (135 pixels at least); the text at its full width,
    // scrolled sideways when longer, or filling the rest of the list.
    lvClipCatcher->resizeColumnToContents(0);
    lvClipCatcher->setColumnWidth(0, std::max(135, lvClipCatcher->columnWidth(0)));
    lvClipCatcher->resizeColumnToContents(1);
    // With a viewport of 600 and a time column of 135, 465 remain: a text 300 wide gets 465 and
    // fills the list, one 900 wide keeps 900 and scrolls.
    const int rest = lvClipCatcher->viewport()->width() - lvClipCatcher->columnWidth(0);
    lvClipCatcher->setColumnWidth(1, std::max(rest, lvClipCatcher->columnWidth(1)));
}

void TfrmClipCatcher::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Resize events can come before the first show, when the list is still empty; FormShow fits
    // the columns itself once it has filled them.
    if (FShown) FitColumns();
}

// Loads the chosen entry into the preview. An emptied selection changes nothing: the last text and
// the enabled button remain, which is why accepting code also asks SelectedEntry.
void TfrmClipCatcher::lvClipCatcherChange()
{
    const QList<QTreeWidgetItem*> selected = lvClipCatcher->selectedItems();
    if (selected.isEmpty()) return;
    const int index = lvClipCatcher->indexOfTopLevelItem(selected.first());
    // The row number indexes the program-wide history, which lives outside this dialog, so it is
    // checked against the current size before use.
    if (index < 0 || index >= ClipboardHistory.size()) return;
    btnSelect->setEnabled(true);
    // Write protection is lifted just for the replacement and restored right after it.
    SQLText->setReadOnly(false);
    SQLText->setText(ClipboardHistory.at(index).Text);
    SQLText->setReadOnly(true);
    // Puts the caret at the start, so a long statement is shown from its first line.
    SQLText->setCursorPosition(0, 0);
}

void TfrmClipCatcher::lvClipCatcherDblClick()
{
    if (SelectedEntry()) accept();
}

void TfrmClipCatcher::SQLTextDblClick()
{
    if (frmMain) frmMain->SelectEditorToken(SQLText);
}

void TfrmClipCatcher::EditorPopupPopup()
{
    Copy1->setEnabled(SQLText->hasSelectedText());
}

void TfrmClipCatcher::Copy1Click()
{
    if (!SQLText->hasSelectedText()) return;
    QApplication::clipboard()->clear();
    SQLText->copy();
}

// SCI_SETSEL takes the anchor first and the caret second, both as byte positions; length() counts
// bytes too, so text with multibyte characters is covered to its end.
void TfrmClipCatcher::SelectAll1Click()
{
    // All selected, with the caret (the moving end) at row 0, column 0.
    SQLText->SendScintilla(QsciScintilla::SCI_SETSEL, SQLText->length(), 0L);
}

void TfrmClipCatcher::Option1Click()
{
    // The order of the conditions matters: the options dialog opens only when there is a main
    // window, and the properties are applied again only after it was accepted.
    if (frmMain && frmMain->ShowOptionsDialog(4) == QDialog::Accepted && frmMain->EditorProp)
        frmMain->EditorProp->AssignTo(SQLText);
    SQLText->setReadOnly(true);
}

void TfrmClipCatcher::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can receive several show events; the flag keeps the list from being filled again
    // and the selection from being lost.
    if (FShown) return;
    FShown = true;
    FormShow();
}

bool TfrmClipCatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SQLText->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The editor selects the word first; the token rule then widens it.
        QDialog::eventFilter(watched, event);
        // Queued, so it runs after the editor has handled this double click; a direct call would
        // come first and the editor's own word selection would replace the token. Returning false
        // lets the event go on to the editor.
        QMetaObject::invokeMethod(this, &TfrmClipCatcher::SQLTextDblClick, Qt::QueuedConnection);
        return false;
    }
    return QDialog::eventFilter(watched, event);
}
