/*
 * Asks for the values of a statement's variables in a two-column table, from which they are read
 * back by row. The name list and the remembered values have to be set before the dialog is shown,
 * because FormShow takes them over only once. runBindDialog either shows the dialog modally or
 * hands it to an installed handler, and FormShow fills the rows on both paths. F9 and the OK
 * button meet in btnOKClick, which accepts only after any empty values have been confirmed.
 */
#include "shell/InpBind.h"

#include "platform/MessageBox.h"
#include "shell/HelpBinding.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zelvar::sqleditor {

namespace {
// The static is built on first use and starts empty, and an empty handler selects the exec() path
// in runBindDialog.
BindDialogHandler& bindHandler()
{
    static BindDialogHandler handler;
    return handler;
}
} // namespace

BindDialogHandler setBindDialogHandler(BindDialogHandler handler)
{
    // Moving out leaves the stored function in an unspecified state, so it is assigned again at
    // once. The returned handler lets the caller put the earlier one back.
    BindDialogHandler previous = std::move(bindHandler());
    bindHandler() = std::move(handler);
    return previous;
}

int runBindDialog(TfrmInpBind& dialog)
{
    if (bindHandler()) {
        // No show event arrives on this path, so the rows are filled by hand before the handler
        // sees them.
        dialog.FormShow();
        return bindHandler()(dialog);
    }
    return dialog.exec();
}

bool isSubstitutionName(const QString& name)
{
    // The length test rejects a lone "$", which would otherwise count as both the first and the
    // last character; "$ID$" and even "$$" pass.
    return name.size() >= 2 && name.startsWith(QLatin1Char('$')) && name.endsWith(QLatin1Char('$'));
}

} // namespace zelvar::sqleditor

TfrmInpBind::TfrmInpBind(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmInpBind"));
    setWindowTitle(QStringLiteral("バインド変数の設定"));
    setModal(true);
    resize(580, 300);
    auto* layout = new QVBoxLayout(this);
    BaindList = new QTableWidget(0, 2, this);
    BaindList->setObjectName(QStringLiteral("BaindList"));
    BaindList->setHorizontalHeaderLabels({QStringLiteral("変数名"), QStringLiteral("値")});
    BaindList->setColumnWidth(0, 200);
    BaindList->setColumnWidth(1, 348);
    BaindList->horizontalHeader()->setStretchLastSection(true);
    BaindList->verticalHeader()->hide();
    BaindList->setSelectionMode(QAbstractItemView::SingleSelection);
    // FormShow relies on the current-changed trigger in this set. The name column stays read-only
    // through its item flags, not through the triggers.
    BaindList->setEditTriggers(QAbstractItemView::AllEditTriggers);
    BaindList->installEventFilter(this);
    layout->addWidget(BaindList, 1);

    pnlButton = new QWidget(this);
    pnlButton->setObjectName(QStringLiteral("pnlButton"));
    auto* buttons = new QHBoxLayout(pnlButton);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto button = [this, buttons](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, pnlButton);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default otherwise, and Enter would press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnCancel = button("btnCancel", QStringLiteral("取消(&C)"));
    btnHelp = button("btnHelp", QStringLiteral("ヘルプ(&H)"));
    buttons->addStretch(1);
    btnPaste = button("btnPaste", QStringLiteral("直前の値を引用(&P)"));
    btnPaste->setEnabled(false);
    btnOK = button("btnOK", QStringLiteral("実行(F9)"));
    layout->addWidget(pnlButton);

    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnPaste, &QPushButton::clicked, this, [this] { btnPasteClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

int TfrmInpBind::RowCount() const
{
    return BaindList->rowCount();
}

QString TfrmInpBind::RowName(int row) const
{
    const QTableWidgetItem* item = BaindList->item(row, 0);
    // A cell without an item reads as empty text; for the value column this makes HasEmptyValue
    // count it as not set.
    return item ? item->text() : QString();
}

QString TfrmInpBind::RowValue(int row) const
{
    const QTableWidgetItem* item = BaindList->item(row, 1);
    return item ? item->text() : QString();
}

void TfrmInpBind::SetRowValue(int row, const QString& value)
{
    QTableWidgetItem* item = BaindList->item(row, 1);
    if (!item) {
        item = new QTableWidgetItem;
        BaindList->setItem(row, 1, item);
    }
    item->setText(value);
}

bool TfrmInpBind::HasEmptyValue() const
{
    // Text is not trimmed, so a single blank counts as a value. A list without rows has no empty
    // value.
    for (int row = 0; row < RowCount(); ++row)
        if (RowValue(row).isEmpty()) return true;
    return false;
}

QString TfrmInpBind::FindRememberedValue(const QString& name) const
{
    if (!RememberedValues) return {};
    // Searching from the back lets the newest entry win: with A=1, B=2, A=3 the name A gives 3.
    for (auto it = RememberedValues->crbegin(); it != RememberedValues->crend(); ++it)
        if (it->Name == name) return it->Value;
    return {};
}

void TfrmInpBind::FillVariableRows()
{
    // Rows are appended without clearing the table, so a second call would double them; the FShown
    // guard in FormShow prevents that. The names $A$, B, $A$ give rows 0 to 2.
    if (!FVariableNames) return;
    for (const QString& name : *FVariableNames) {
        const int row = BaindList->rowCount();
        BaindList->insertRow(row);
        auto* key = new QTableWidgetItem(name);
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        BaindList->setItem(row, 0, key);
        BaindList->setItem(row, 1, new QTableWidgetItem(QString()));
    }
}

void TfrmInpBind::FormShow()
{
    if (FShown) return;
    FShown = true;
    FillVariableRows();
    btnPaste->setEnabled(RememberedValues && !RememberedValues->isEmpty());
    // The list is the active control with the first value cell open for typing: it
    // takes the focus first, so that making that cell current opens its editor (the
    // current-changed edit trigger).
    BaindList->setFocus();
    if (BaindList->rowCount() > 0) BaindList->setCurrentCell(0, 1);
}

void TfrmInpBind::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

bool TfrmInpBind::FormKeyDown(int key)
{
    if (key == Qt::Key_F9) {
        btnOKClick();
        return true;
    }
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

void TfrmInpBind::keyPressEvent(QKeyEvent* event)
{
    // Tested before the base class, whose own key handling would otherwise see Esc first.
    if (FormKeyDown(event->key())) return;
    QDialog::keyPressEvent(event);
}

bool TfrmInpBind::eventFilter(QObject* watched, QEvent* event)
{
    // The keys are previewed: F9 and Esc act even while the value list has the focus.
    if (event->type() == QEvent::KeyPress) {
        if (FormKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInpBind::btnOKClick()
{
    // Take over a value still being typed into a cell.
    const QModelIndex current = BaindList->currentIndex();
    // HasEmptyValue reads the table items, so the open editor has to be committed before the
    // check.
    BaindList->setCurrentIndex(QModelIndex()); // commits and closes an open cell editor
    BaindList->setCurrentIndex(current);
    if (HasEmptyValue()) {
        const int answer = zelvar::platform::messageBox(
            QStringLiteral("バインド変数の値が設定されていません！\r\n処理を続行しますか？"),
            QStringLiteral("確認"), zelvar::platform::MB_YESNO | zelvar::platform::MB_ICONQUESTION, this);
        if (answer != zelvar::platform::IDYES) {
            BaindList->setFocus();
            return;
        }
    }
    accept();
}

void TfrmInpBind::btnPasteClick()
{
    // A row with no remembered value keeps what was typed, while one with a remembered value is
    // overwritten. Repeated names all get the same value.
    for (int row = 0; row < RowCount(); ++row) {
        const QString value = FindRememberedValue(RowName(row));
        if (!value.isEmpty()) SetRowValue(row, value);
    }
    BaindList->setFocus();
}

void TfrmInpBind::btnHelpClick()
{
    zelvar::shell::showHelpContext(this, 76);
}
