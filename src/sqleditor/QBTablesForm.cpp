/*
 * Lets the user pick tables, views and synonyms by name and adds them to the query designer's area
 * of an SQL editor. The names come from the shared TableViewSynonymList, which is only read here,
 * and are narrowed by the current tab and the filter text. Showing the dialog resets the tab,
 * fills the list and selects its first row. Adding goes through the selected rows and leaves the
 * dialog open, so more objects can follow.
 */
#include "sqleditor/QBTablesForm.h"

#include "core/DictionaryReaders.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "shell/Main.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/ObjectView.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SQLEditor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace zelvar::sqleditor {

void showTablesDialog(TfrmSQLEditor* editor)
{
    // The data dictionary keeps unquoted names in upper case, and OwnerName later serves as the
    // owner in lookups there.
    TQBTablesForm dialog(editor, CurrentUser.toUpper());
    execDesignerDialog(&dialog);
}

} // namespace zelvar::sqleditor

TQBTablesForm::TQBTablesForm(TfrmSQLEditor* editor, const QString& owner)
    : QDialog(editor), OwnerName(owner), FEditor(editor)
{
    setObjectName(QStringLiteral("QBTablesForm"));
    setWindowTitle(QStringLiteral("テーブルの追加"));
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 1);
    TabControl = new QTabBar(this);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    TabControl->setExpanding(false);
    // The blanks belong to the captions.
    for (const QString& caption : {QStringLiteral("テーブル"), QStringLiteral("ビュー  "),
                                   QStringLiteral("シノニム"), QStringLiteral("すべて     ")})
        TabControl->addTab(caption);
    left->addWidget(TabControl);
    auto* filterRow = new QHBoxLayout;
    left->addLayout(filterRow);
    edtFilter = new QLineEdit(this);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->installEventFilter(this);
    lblFilter = new QLabel(QStringLiteral("オブジェクト名："), this);
    lblFilter->setObjectName(QStringLiteral("lblFilter"));
    lblFilter->setBuddy(edtFilter);
    btnFilter = new QPushButton(QStringLiteral("絞込み"), this);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the filter
    // box could then press one of them.
    btnFilter->setAutoDefault(false);
    filterRow->addWidget(lblFilter);
    filterRow->addWidget(edtFilter, 1);
    filterRow->addWidget(btnFilter);
    QBTables = new QListWidget(this);
    QBTables->setObjectName(QStringLiteral("QBTables"));
    QBTables->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QBTables->setMinimumSize(280, 260);
    left->addWidget(QBTables, 1);

    auto* buttons = new QVBoxLayout;
    root->addLayout(buttons);
    auto button = [this, buttons](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    // The gap is as high as the tab bar, so the buttons start level with the area below the tabs.
    buttons->addSpacing(TabControl->sizeHint().height());
    btnAdd = button("btnAdd", QStringLiteral("追加(&A)"));
    btnClose = button("btnClose", QStringLiteral("閉じる(&C)"));
    btnHelp = button("btnHelp", QStringLiteral("ヘルプ(&H)"));
    buttons->addStretch();

    // Connected after the tabs were added, since the first added tab becomes current and would
    // already have called TabControlChange.
    connect(TabControl, &QTabBar::currentChanged, this, [this] { TabControlChange(); });
    connect(btnFilter, &QPushButton::clicked, this, [this] { btnFilterClick(); });
    connect(QBTables, &QListWidget::clicked, this, [this] { QBTablesClick(); });
    connect(QBTables, &QListWidget::itemDoubleClicked, this, [this] { btnAddClick(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
}

// An empty shared list returns before the clear, so the rows on show stay. The last tab has index
// 3 and so type -1, which lets all types through. Both sides are compared in upper case, anywhere
// in the name: emp finds TEMP_LOG. An empty filter keeps all names.
void TQBTablesForm::FillList()
{
    if (TableViewSynonymList.isEmpty()) return;
    const int type = zelvar::sqleditor::objectViewTypeCode(TabControl->currentIndex());
    const QString filter = edtFilter->text().toUpper();
    QBTables->clear();
    for (const TTableViewSynonym& o : TableViewSynonymList) {
        if (type >= 0 && o.TypeCode != type) continue;
        if (!filter.isEmpty() && !o.Name.toUpper().contains(filter)) continue;
        QBTables->addItem(o.Name);
    }
}

// With no rows nothing is selected; the return also keeps item(0), which would be null, from being
// used.
void TQBTablesForm::selectFirst()
{
    QBTables->clearSelection();
    if (QBTables->count() == 0) return;
    QBTables->setCurrentRow(0);
    QBTables->item(0)->setSelected(true);
}

void TQBTablesForm::FormShow()
{
    // Without the blocker, going back to the first tab would run TabControlChange and fill the
    // list a second time.
    const QSignalBlocker block(TabControl);
    TabControl->setCurrentIndex(0);
    FillList();
    selectFirst();
    // The state of the button follows from the selection, so this has to come after selectFirst.
    btnAdd->setEnabled(!QBTables->selectedItems().isEmpty());
    edtFilter->setFocus();
}

void TQBTablesForm::TabControlChange()
{
    btnAdd->setEnabled(false);
    FillList();
    selectFirst();
}

void TQBTablesForm::btnFilterClick()
{
    FillList();
}

void TQBTablesForm::QBTablesClick()
{
    btnAdd->setEnabled(!QBTables->selectedItems().isEmpty());
}

void TQBTablesForm::btnAddClick()
{
    // The designer area may not exist in the editor; adding then does nothing.
    if (!FEditor || !FEditor->QBArea) return;
    TQBArea* area = FEditor->QBArea;
    for (int i = 0; i < QBTables->count(); ++i) {
        QListWidgetItem* item = QBTables->item(i);
        if (!item->isSelected()) continue;
        const QString name = item->text();
        // A list row holds only the name, and the last tab mixes the types, so the type is looked
        // up again for each object.
        const int type = GetObjectTypeCode(OwnerName, name);
        // The place is asked for anew in each round, after the table before it was added, and not
        // once for the whole selection.
        const QPoint place = area->NextTablePosition();
        area->AddTable(OwnerName, name, QRect(place, QSize(0, 0)), type);
    }
}

void TQBTablesForm::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 902);
}

void TQBTablesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Running FormShow for them would throw away the user's tab and selection.
    if (!event->spontaneous()) FormShow();
}

bool TQBTablesForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtFilter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FillList();
            return true; // the key itself goes no further (no default button)
        }
    }
    return QDialog::eventFilter(watched, event);
}
