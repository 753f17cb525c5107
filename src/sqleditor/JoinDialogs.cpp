/*
 * Shows a join line's tables, fields and kind for editing, and creates new joins between fields of
 * the designer's table windows. The properties dialog changes the existing line in place when OK
 * is pressed. The new-join dialog collects two tables and two fields and passes them to the area's
 * CreateLink, which makes the line. Both dialogs run through execDesignerDialog, which asks one
 * shared handler before falling back to exec(). The properties dialog can open the new-join dialog
 * on top of itself and closes when a join was made there.
 */
#include "platform/MessageBox.h"
#include "sqleditor/JoinLine.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace zelvar::platform;

namespace zelvar::sqleditor {
namespace {
// The function-local static is built on first use, so the setter and execDesignerDialog share one
// handler whatever order the program's globals start in.
DesignerDialogHandler& dialogHandler()
{
    static DesignerDialogHandler handler;
    return handler;
}
} // namespace

// Hands back the handler that was in place, so a caller can install its own for a while and
// restore the old one afterwards.
DesignerDialogHandler setDesignerDialogHandler(DesignerDialogHandler handler)
{
    DesignerDialogHandler previous = std::move(dialogHandler());
    dialogHandler() = std::move(handler);
    return previous;
}

// The handler's return value takes the place of the dialog result, so it has to be a QDialog code:
// btnNewLinkClick compares it with Accepted.
int execDesignerDialog(QDialog* dialog)
{
    if (dialogHandler()) return dialogHandler()(dialog);
    return dialog->exec();
}

} // namespace zelvar::sqleditor

namespace {
QLineEdit* readOnlyEdit(QWidget* parent, const char* name, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    return edit;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
} // namespace

// --- join properties --------------------------------------------------------------------

TQBLinkForm::TQBLinkForm(TQBArea* area, TQBLink* link) : QDialog(area), FArea(area), FLink(link)
{
    setObjectName(QStringLiteral("QBLinkForm"));
    setWindowTitle(QStringLiteral("結合プロパティ"));
    // Only OK and Cancel end the dialog: the title bar offers no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(designerFont());
    // A table pointer that has become null gives an empty name here.
    const QString left = link->Table1 ? link->Table1->FullTableName : QString();
    const QString right = link->Table2 ? link->Table2->FullTableName : QString();

    auto* root = new QVBoxLayout(this);
    auto* names = new QGridLayout;
    names->addWidget(new QLabel(QStringLiteral("左テーブル"), this), 0, 0);
    names->addWidget(new QLabel(QStringLiteral("右テーブル"), this), 0, 1);
    InpLeftTabName = readOnlyEdit(this, "InpLeftTabName", left);
    InpRightTabName = readOnlyEdit(this, "InpRightTabName", right);
    InpLeftFldName = readOnlyEdit(this, "InpLeftFldName", link->FieldName1);
    InpRightFldName = readOnlyEdit(this, "InpRightFldName", link->FieldName2);
    names->addWidget(InpLeftTabName, 1, 0);
    names->addWidget(InpRightTabName, 1, 1);
    names->addWidget(InpLeftFldName, 2, 0);
    names->addWidget(InpRightFldName, 2, 1);
    root->addLayout(names);

    auto* kinds = new QGroupBox(QStringLiteral("結合の種類"), this);
    auto* kindLayout = new QGridLayout(kinds);
    // The two-argument arg() fills both places in one pass, so a table name that itself contains
    // "%2" is left intact. The second label names left then right, the third swaps them.
    const QString format =
        QStringLiteral("[%1] の全レコードと [%2] の同じ結合フィールドのレコードだけを含める｡");
    rbJoinType1 = new QRadioButton(kinds);
    rbJoinType2 = new QRadioButton(kinds);
    rbJoinType3 = new QRadioButton(kinds);
    lblJoinType1 = new QLabel(QStringLiteral("両方のテーブルの結合フィールドが同じ行だけを含める｡"), kinds);
    lblJoinType2 = new QLabel(format.arg(left, right), kinds);
    lblJoinType3 = new QLabel(format.arg(right, left), kinds);
    int row = 0;
    for (auto [rb, lbl, name] :
         {std::tuple{rbJoinType1, lblJoinType1, "1"}, std::tuple{rbJoinType2, lblJoinType2, "2"},
          std::tuple{rbJoinType3, lblJoinType3, "3"}}) {
        rb->setObjectName(QStringLiteral("rbJoinType") + QLatin1String(name));
        lbl->setObjectName(QStringLiteral("lblJoinType") + QLatin1String(name));
        lbl->setWordWrap(true);
        // Exclusivity is left to the toggled handler below; Qt's own would not let a checked
        // button be switched off again.
        rb->setAutoExclusive(false);
        kindLayout->addWidget(rb, row, 0, Qt::AlignTop);
        kindLayout->addWidget(lbl, row, 1);
        ++row;
    }
    // One kind at most; a self-join opens with none switched on.
    for (QRadioButton* rb : {rbJoinType1, rbJoinType2, rbJoinType3})
        connect(rb, &QRadioButton::toggled, this, [this, rb](bool on) {
            // Switching the others off emits toggled(false) for them, and this test ends that
            // second round.
            if (!on) return;
            for (QRadioButton* other : {rbJoinType1, rbJoinType2, rbJoinType3})
                if (other != rb) other->setChecked(false);
        });
    root->addWidget(kinds);

    auto* buttons = new QHBoxLayout;
    btnNewLink = button(this, "btnNewLink", QStringLiteral("新規作成(&N)..."));
    btnOK = button(this, "btnOK", QStringLiteral("OK"));
    btnCancel = button(this, "btnCancel", QStringLiteral("キャンセル"));
    // The member is declared as QAbstractButton, which has no setDefault; the cast holds because
    // button() creates a QPushButton.
    static_cast<QPushButton*>(btnOK)->setDefault(true);
    buttons->addWidget(btnNewLink);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOK, &QAbstractButton::clicked, this, &TQBLinkForm::btnOKClick);
    connect(btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(btnNewLink, &QAbstractButton::clicked, this, &TQBLinkForm::btnNewLinkClick);

    area->DeselectLinks();
    // Runs after the connections, so each setChecked also passes through the toggled handler.
    // LinkType 4, which CreateLink gives a self-join, falls to the default branch.
    switch (link->LinkType) {
    case 0:
        rbJoinType1->setChecked(true);
        break;
    case 1:
        rbJoinType2->setChecked(true);
        break;
    case 2:
        rbJoinType3->setChecked(true);
        break;
    default:
        break;
    }
}

void TQBLinkForm::btnOKClick()
{
    // FLink is a QPointer: if the line was deleted while the dialog was open, the dialog just
    // closes.
    if (FLink) {
        const int kind = rbJoinType2->isChecked() ? 1 : rbJoinType3->isChecked() ? 2 : 0;
        // An unchanged kind leaves the design unmodified. Otherwise LinkType is set first, because
        // UpdateHint and the repaint both read it.
        if (kind != FLink->LinkType) {
            FLink->LinkType = kind;
            FLink->UpdateHint();
            FLink->update();
            FArea->DesignModified();
        }
    }
    accept();
}

// After a join was made, this dialog closes through accept() and not btnOKClick, so a kind picked
// here is not applied to the old line. After a cancel it stays open.
void TQBLinkForm::btnNewLinkClick()
{
    TQBNewLinkForm dialog(FArea, this);
    if (zelvar::sqleditor::execDesignerDialog(&dialog) == QDialog::Accepted) {
        NewLinkMade = true;
        accept();
    }
}

// Refuses close requests from the window system, which the base class would turn into a reject.
void TQBLinkForm::closeEvent(QCloseEvent* e)
{
    e->ignore();
}

// Escape calls reject() directly, so it still leaves the dialog although closeEvent refuses.
void TQBLinkForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape)
        reject();
    else
        QDialog::keyPressEvent(e);
}

void TQBArea::ShowLinkProperties(TQBLink* link)
{
    if (!link) return;
    // The line may be deleted while the dialog runs; the guard then turns null and the reselection
    // is skipped.
    QPointer<TQBLink> guard(link);
    {
        TQBLinkForm form(this, link);
        zelvar::sqleditor::execDesignerDialog(&form);
    }
    // The form's constructor cleared the selection, so the line is selected again here, once the
    // form is destroyed.
    if (guard) guard->Click(false);
}

// --- new join ---------------------------------------------------------------------------

TQBNewLinkForm::TQBNewLinkForm(TQBArea* area, QWidget* owner) : QDialog(owner ? owner : area), FArea(area)
{
    setObjectName(QStringLiteral("QBNewLinkForm"));
    setWindowTitle(QStringLiteral("新規作成"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(designerFont());
    auto combo = [this](const char* name, bool sorted) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setMaxVisibleItems(20);
        // QComboBox does not sort by this property; the table names are ordered by names.sort()
        // below, and the fields keep their definition order because btnOKClick derives field
        // indexes from their rows.
        c->setProperty("Sorted", sorted);
        return c;
    };
    InpLeftTabName = combo("InpLeftTabName", true);
    InpRightTabName = combo("InpRightTabName", true);
    InpLeftFldName = combo("InpLeftFldName", false);
    InpRightFldName = combo("InpRightFldName", false);
    QStringList names;
    for (TQBTable* t : area->Tables())
        names << t->FullTableName;
    names.sort();
    for (QComboBox* c : {InpLeftTabName, InpRightTabName}) {
        c->addItems(names);
        // Filling an empty combo box selects its first item; -1 undoes that, so btnOKClick can
        // tell that nothing was chosen.
        c->setCurrentIndex(-1);
    }
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("左テーブル"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("右テーブル"), this), 0, 1);
    grid->addWidget(InpLeftTabName, 1, 0);
    grid->addWidget(InpRightTabName, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("左フィールド"), this), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("右フィールド"), this), 2, 1);
    grid->addWidget(InpLeftFldName, 3, 0);
    grid->addWidget(InpRightFldName, 3, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    btnOK = button(this, "btnOK", QStringLiteral("OK"));
    btnCancel = button(this, "btnCancel", QStringLiteral("キャンセル"));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    // The activated signal comes from a user's choice and not from setCurrentIndex. It also fires
    // when the same table is picked again, which refills the fields and drops the chosen one.
    connect(InpLeftTabName, &QComboBox::activated, this, &TQBNewLinkForm::LeftTableCloseUp);
    connect(InpRightTabName, &QComboBox::activated, this, &TQBNewLinkForm::RightTableCloseUp);
    connect(btnOK, &QAbstractButton::clicked, this, &TQBNewLinkForm::btnOKClick);
    connect(btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

// Leaves the field list as it was when no table is chosen or the name is not found. Otherwise row
// n of the list is entry n of TableDef, with no row selected.
void TQBNewLinkForm::fillFields(QComboBox* tables, QComboBox* fields)
{
    if (tables->currentIndex() < 0) return;
    TQBTable* t = FArea->FindTable(tables->currentText());
    if (!t) return;
    fields->clear();
    for (const TTableDefInfo& def : t->TableDef)
        fields->addItem(def.ColumnName);
    fields->setCurrentIndex(-1);
}

void TQBNewLinkForm::LeftTableCloseUp()
{
    fillFields(InpLeftTabName, InpLeftFldName);
}
void TQBNewLinkForm::RightTableCloseUp()
{
    fillFields(InpRightTabName, InpRightFldName);
}

void TQBNewLinkForm::btnOKClick()
{
    // The left table needs no test of its own: its field list stays empty until a left table was
    // picked.
    if (InpRightTabName->currentIndex() < 0 || InpLeftFldName->currentIndex() < 0 ||
        InpRightFldName->currentIndex() < 0) {
        messageBox(QStringLiteral("項目が、選択されていません！"), QStringLiteral("警告"),
                   MB_OK | MB_ICONWARNING, this);
        return;
    }
    // Refuses to join a field with itself. Two different fields of one table pass and make a
    // self-join.
    if (InpLeftTabName->currentText() == InpRightTabName->currentText() &&
        InpLeftFldName->currentIndex() == InpRightFldName->currentIndex()) {
        messageBox(QStringLiteral("この結合は、許可されて下りません！"), QStringLiteral("警告"),
                   MB_OK | MB_ICONWARNING, this);
        return;
    }
    TQBTable* left = FArea->FindTable(InpLeftTabName->currentText());
    TQBTable* right = FArea->FindTable(InpRightTabName->currentText());
    if (!left || !right) {
        messageBox(QStringLiteral("項目が、選択されていません！"), QStringLiteral("警告"),
                   MB_OK | MB_ICONWARNING, this);
        return;
    }
    // Combo rows count from 0, while the first column is item 1 of the table window's list: the
    // third field, row 2, becomes index 3. The right field comes before the left one in the
    // argument list.
    TQBLink* link = FArea->CreateLink(left, right, InpRightFldName->currentIndex() + 1,
                                      InpLeftFldName->currentIndex() + 1);
    // CreateLink has already warned about a duplicate join, so the dialog stays open for another
    // choice.
    if (!link) return;
    link->LinkOption = 0;
    link->LinkType = 0;
    // The tip is built from LinkType and LinkOption, so it is renewed after both are set.
    link->UpdateHint();
    CreatedLink = link;
    accept();
}

// The result needs no check: on acceptance the line is already shown and the design marked as
// modified.
void TQBArea::ShowNewLinkDialog()
{
    TQBNewLinkForm form(this);
    zelvar::sqleditor::execDesignerDialog(&form);
}
