/*
 * Builds SQL text from a table's columns in a modal dialog and puts it on the clipboard or into a
 * new editor. The columns of the statement come from the global ColumnRecList, while the table
 * definition read on first show supplies only the types of condition columns and the suggested
 * key. Both output buttons go through BuildStatement, which collects lines in FStatement and
 * passes them to the shared formatter. Owner and object name must be set before the dialog is
 * shown, because the first show event reads the dictionary with them. The chosen kind is written
 * to the configuration when the dialog ends, so the next one starts with it.
 */
#include "browser/ColumnCopy.h"

#include "components/DecorControls.h"
#include "components/Formater.h"
#include "core/Constraints.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"
#include "core/StrUtils.h"
#include "platform/IniFile.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmColumnCopy* frmColumnCopy = nullptr;

namespace {

const QString kSection = QStringLiteral("LastTimeValue");
const QString kKey = QStringLiteral("QueryType");

// Returns a reference, so assigning to the result replaces the way later dialogs are run. The
// function-local static is built on first use and does not depend on the initialization order of
// other globals.
zelvar::browser::ColumnCopyRunner& runner()
{
    static zelvar::browser::ColumnCopyRunner r = [](TfrmColumnCopy* d) { return d->exec(); };
    return r;
}

// Cuts the trailing text (a comma, " AND") from the last line.
void cutLast(QStringList& lines, const QString& tail)
{
    if (!lines.isEmpty() && lines.last().endsWith(tail)) lines.last().chop(tail.size());
}

// Splits at every comma, trims the parts and drops blank ones, so "ID, ,NAME" gives ID and NAME.
QStringList conditionItems(const QString& condition)
{
    QStringList items;
    for (const QString& item : condition.split(QLatin1Char(',')))
        if (!item.trimmed().isEmpty()) items.append(item.trimmed());
    return items;
}

} // namespace

TfrmColumnCopy::TfrmColumnCopy(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmColumnCopy"));
    setWindowTitle(QStringLiteral("SQL文の作成"));
    auto* root = new QVBoxLayout(this);

    rgQueryType = new QGroupBox(QStringLiteral(" SQLの種類 "), this);
    rgQueryType->setObjectName(QStringLiteral("rgQueryType"));
    rgQueryTypeGroup = new QButtonGroup(this);
    auto* kinds = new QHBoxLayout(rgQueryType);
    // The position of a caption becomes its button id and is compared with QueryType, so the order
    // here must match that enum.
    const char* captions[] = {"項目のみ", "SELECT", "INSERT", "UPDATE", "DELETE"};
    for (int i = 0; i < 5; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(captions[i]), rgQueryType);
        button->setObjectName(QStringLiteral("rgQueryType%1").arg(i));
        rgQueryTypeGroup->addButton(button, i);
        kinds->addWidget(button);
    }
    root->addWidget(rgQueryType);

    lblCondition = new QLabel(this);
    lblCondition->setObjectName(QStringLiteral("lblCondition"));
    root->addWidget(lblCondition);
    cmbbxCondition = new QComboBox(this);
    cmbbxCondition->setObjectName(QStringLiteral("cmbbxCondition"));
    cmbbxCondition->setEditable(true);
    // Text typed by the user stays in the edit field and is not added to the list of choices.
    cmbbxCondition->setInsertPolicy(QComboBox::NoInsert);
    lblCondition->setBuddy(cmbbxCondition);
    root->addWidget(cmbbxCondition);
    root->addStretch();

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("コピー(&C)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnSendToEditor = new TPopupButton(this);
    btnSendToEditor->setObjectName(QStringLiteral("btnSendToEditor"));
    btnSendToEditor->setText(QStringLiteral("SQLエディタに送る"));
    btnSendToEditor->setToolTip(QStringLiteral("生成されたSQLをエディタに転送します"));
    btnSendToEditor->setAutoRaise(false);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnSendToEditor);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnHelp);
    root->addLayout(buttons);

    // idClicked reports user clicks only. A button checked from code does not raise it, which is
    // why SetQueryTypeIndex calls rgQueryTypeClick itself.
    connect(rgQueryTypeGroup, &QButtonGroup::idClicked, this, [this] { rgQueryTypeClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    btnSendToEditor->OnClick = [this](QObject*) { btnSendToEditorClick(); };
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    // FormCreate: the kind chosen last time.
    int kind = 0;
    // An unreadable configuration is no obstacle: kind keeps 0 and the dialog opens on the bare
    // column list.
    try {
        auto ini = OpenConfigIni();
        kind = ini->ReadInteger(kSection, kKey, 0);
    } catch (const std::exception&) {
    }
    // A stored number outside 0 to 4 has no button, so a value such as 7 falls back to 0.
    SetQueryTypeIndex(kind >= 0 && kind <= 4 ? kind : 0);
    rgQueryTypeClick();
    resize(520, 200);
}

TfrmColumnCopy::~TfrmColumnCopy()
{
    // Clears the global only if it points to this dialog, so destroying one instance leaves
    // another's pointer intact.
    if (frmColumnCopy == this) frmColumnCopy = nullptr;
}

int TfrmColumnCopy::QueryTypeIndex() const
{
    // checkedId() is -1 while no button is checked; max turns that into 0, which is qtColumns.
    return std::max(0, rgQueryTypeGroup->checkedId());
}

// An index without a button leaves the current choice as it is; the condition row is refreshed
// either way.
void TfrmColumnCopy::SetQueryTypeIndex(int index)
{
    if (QAbstractButton* button = rgQueryTypeGroup->button(index)) button->setChecked(true);
    rgQueryTypeClick();
}

// One box serves two purposes: sort columns for SELECT, filter columns for UPDATE and DELETE. The
// other kinds hide it but keep its text, so switching back brings the condition back.
void TfrmColumnCopy::rgQueryTypeClick()
{
    const int kind = QueryTypeIndex();
    const bool shown = kind == qtSelect || kind == qtUpdate || kind == qtDelete;
    lblCondition->setText(kind == qtSelect ? QStringLiteral("並べ替え条件（カンマ区切り）：")
                                           : QStringLiteral("絞り込み条件（カンマ区切り）："));
    lblCondition->setVisible(shown);
    cmbbxCondition->setVisible(shown);
}

void TfrmColumnCopy::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Loading happens on the first show only. A later show event would otherwise clear a condition
    // the user has typed.
    if (FShown) return;
    FShown = true;
    FormShow();
}

// The condition box offers nothing and the table's primary-key columns.
void TfrmColumnCopy::FormShow()
{
    rgQueryTypeClick();
    cmbbxCondition->clear();
    FColumns.clear();
    if (!GetTableDefinition(FOwnerName, FObjectName)) return;
    // Keeps an own copy, since ColumnDefList is a global that another definition read can refill.
    FColumns = ColumnDefList;
    // IsPrimaryKeyColumn is asked only after GetTableConstraints has succeeded for this table. If
    // either read fails, the box stays empty and the user can still type a condition.
    if (FColumns.isEmpty() || !GetTableConstraints(FOwnerName, FObjectName)) return;
    QStringList keys;
    for (const TTableDefInfo& c : std::as_const(FColumns))
        if (IsPrimaryKeyColumn(c.ColumnName) == 1) keys.append(c.ColumnName);
    cmbbxCondition->addItem(QString());
    cmbbxCondition->addItem(keys.join(QLatin1Char(',')));
    // Entry 0 is blank and entry 1 holds the joined key, such as "ID,LINE_NO", which is
    // preselected when the table has a key.
    if (!keys.isEmpty()) cmbbxCondition->setCurrentIndex(1);
}

// Accepting and rejecting both end here, so the kind is remembered after a cancel too.
void TfrmColumnCopy::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmColumnCopy::FormClose()
{
    if (FClosed) return;
    // Set before writing, so a failed write is reported once and not tried again.
    FClosed = true;
    try {
        auto ini = OpenConfigIni();
        ini->WriteInteger(kSection, kKey, QueryTypeIndex());
        ini->UpdateFile();
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 2);
    }
}

// A DATE column HIREDATE becomes :wd_hiredate; with an empty type the letter is missing and the
// result is :w_hiredate. The name is tested with its prefix already attached, and the colon stays
// outside the quotes.
QString TfrmColumnCopy::BindName(const QString& columnName, const QString& dataType)
{
    QString name = QStringLiteral("w") + dataType.left(1).toLower() + QLatin1Char('_') +
                   StripDoubleQuotes(columnName).toLower();
    if (IsReservedWord(name) || HasSpecialNameChars(name) || HasDoubleByteChar(name))
        name = QLatin1Char('"') + name + QLatin1Char('"');
    return QLatin1Char(':') + name;
}

// The comparison is case-sensitive. An unknown column yields an empty type, which BindName
// accepts.
QString TfrmColumnCopy::columnType(const QString& columnName) const
{
    for (const TTableDefInfo& c : FColumns)
        if (c.ColumnName == columnName) return c.DataType;
    return QString();
}

// For "ID,CODE" with types NUMBER and VARCHAR2 the lines are WHERE, ID = :wn_id AND, CODE =
// :wv_code, leaving aside any quoting. Quotes are stripped first because columnType looks up the
// bare name.
QStringList TfrmColumnCopy::wherePart(const QString& condition) const
{
    QStringList lines{QStringLiteral("WHERE")};
    for (const QString& item : conditionItems(condition)) {
        const QString name = StripDoubleQuotes(item);
        lines.append(QuoteObjectName(name) + QStringLiteral(" = ") + BindName(name, columnType(name)) +
                     QStringLiteral(" AND"));
    }
    cutLast(lines, QStringLiteral(" AND"));
    return lines;
}

// Reads the current kind and condition at each call and starts from an empty FStatement, so
// repeated calls do not add up.
QString TfrmColumnCopy::BuildStatement()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString table = QualifyObjectName(FOwnerName, FObjectName);
    const QString condition = cmbbxCondition->currentText().trimmed();
    const QList<TColumnRec> columns = ColumnRecList;
    FStatement.clear();
    // Adds one line per column, each ending in a comma, and then cuts the last comma. It must run
    // before the next keyword is appended, because cutLast looks only at the last line.
    auto addColumns = [&](auto&& line) {
        for (const TColumnRec& c : columns)
            FStatement.append(line(c) + QLatin1Char(','));
        cutLast(FStatement, QStringLiteral(","));
    };
    switch (QueryTypeIndex()) {
    case qtColumns: {
        QStringList names;
        for (const TColumnRec& c : columns)
            names.append(c.ColumnName);
        FStatement.append(names.join(QLatin1Char(',')));
        break;
    }
    case qtSelect:
        FStatement.append(QStringLiteral("SELECT"));
        addColumns([](const TColumnRec& c) { return c.ColumnName; });
        FStatement.append(QStringLiteral("FROM"));
        FStatement.append(table);
        if (!condition.isEmpty()) {
            FStatement.append(QStringLiteral("ORDER BY"));
            for (const QString& item : conditionItems(condition))
                FStatement.append(QuoteObjectName(item) + QLatin1Char(','));
            cutLast(FStatement, QStringLiteral(","));
        }
        break;
    case qtInsert:
        FStatement.append(QStringLiteral("INSERT INTO ") + table);
        FStatement.append(QStringLiteral("("));
        addColumns([](const TColumnRec& c) { return c.ColumnName; });
        FStatement.append(QStringLiteral(")"));
        FStatement.append(QStringLiteral("VALUES"));
        FStatement.append(QStringLiteral("("));
        addColumns([](const TColumnRec& c) { return BindName(c.ColumnName, c.DataType); });
        FStatement.append(QStringLiteral(")"));
        break;
    case qtUpdate:
        FStatement.append(QStringLiteral("UPDATE ") + table);
        FStatement.append(QStringLiteral("SET"));
        addColumns([](const TColumnRec& c) {
            return c.ColumnName + QStringLiteral(" = ") + BindName(c.ColumnName, c.DataType);
        });
        if (!condition.isEmpty()) FStatement += wherePart(condition);
        break;
    case qtDelete:
        FStatement.append(QStringLiteral("DELETE ") + table);
        if (!condition.isEmpty()) FStatement += wherePart(condition);
        break;
    default:
        break;
    }
    // The formatter is shared, so its text is set, formatted and fetched in one go, with nothing
    // in between that could use it.
    TFormater* f = SharedFormatter();
    f->setSQL(FStatement);
    f->FormatSQL();
    const QString text = f->FormatedSQL().join(QStringLiteral("\r\n"));
    QApplication::restoreOverrideCursor();
    return text;
}

void TfrmColumnCopy::btnOKClick()
{
    QApplication::clipboard()->setText(BuildStatement());
    ShowMsg(QStringLiteral("クリップボードにコピーしました。"), 0);
    accept();
}

void TfrmColumnCopy::btnSendToEditorClick()
{
    const QString text = BuildStatement();
    // An empty statement opens no editor, but the dialog closes all the same.
    if (!text.isEmpty() && frmMain) frmMain->NewSQLEditor(text);
    accept();
}

void TfrmColumnCopy::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 70);
}

namespace zelvar::browser {

// Returns the previous runner so that the caller can put it back later. An empty function restores
// the plain exec().
ColumnCopyRunner setColumnCopyRunner(ColumnCopyRunner r)
{
    ColumnCopyRunner old = runner();
    runner() = r ? std::move(r) : [](TfrmColumnCopy* d) { return d->exec(); };
    return old;
}

void registerColumnCopyDialog()
{
    zelvar::shell::WindowClass cls;
    cls.showModal = [](const zelvar::shell::WindowArgs& args) {
        TfrmColumnCopy dialog(args.owner);
        // SetObjectName stores the database object's name; it is not QObject::setObjectName, which
        // differs only in the first letter.
        dialog.SetOwnerName(args.objectOwner);
        dialog.SetObjectName(args.objectName);
        // The dialog lives on the stack, so the global is valid only while the runner is working
        // and is cleared before the dialog is destroyed.
        frmColumnCopy = &dialog;
        const int result = runner()(&dialog);
        frmColumnCopy = nullptr;
        return result;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmColumnCopy"), std::move(cls));
}

} // namespace zelvar::browser
