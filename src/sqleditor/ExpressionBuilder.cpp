/*
 * Composes an SQL expression in a text editor from operator buttons, a tree of schema objects and
 * categories, and a value list that follows the tree's current node. The constructor wires the
 * widgets, but the root nodes and the initial text wait for the first show, and a root's children
 * are built whenever it expands. A double click in the list and the operator buttons both end in
 * InsertAtCaret, which handles spacing and caret. The list holds captions alone, so its click
 * handlers read the category again and match entries by row number.
 */
#include "sqleditor/ExpressionBuilder.h"

#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "core/DictionaryReaders.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SQLEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zelvar::platform;

namespace {

// The order is fixed: ExpandRoot, isObjectRoot and ObjectTreeChange work with the root's index. 0
// to 2 are database objects, 3 is the functions and the last one the operators. A new root in
// between would shift these meanings.
const char* const kRoots[] = {"テーブル", "ビュー", "シノニム", "関数", "演算子"};
// These captions are also the section names looked up in the category file, because
// ObjectTreeChange passes the node's text to ReadCategory. A changed caption needs the same change
// in the file.
const char* const kFunctionCategories[] = {"算術関数", "文字列関数", "統計関数",
                                           "日付関数", "変換関数",   "その他関数"};
const char* const kOperatorCategories[] = {"算術演算子", "連結演算子", "比較演算子", "論理演算子",
                                           "集合演算子"};
// The caption is also the text that a click inserts.
const char* const kOperatorButtons[] = {"+", "-",   "/",  "*",   "=",  ">",  "<",       "<>",   "(",
                                        ")", "AND", "OR", "NOT", "IN", "IS", "BETWEEN", "LIKE", "NULL"};
constexpr int kImageRole = Qt::UserRole;

// Selected nodes are drawn in bold.
class BoldSelectedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call must come first: it can replace the font with the item's own, which would
        // undo the bold set below.
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_Selected) option->font.setBold(true);
    }
};

// 0 is a closed root, 1 an open root and 2 a category. The numbers 3 to 5 that ExpandRoot gives to
// tables, views and synonyms fall to the default, so these share the file icon.
QIcon imageIcon(int image)
{
    QStyle* s = QApplication::style();
    switch (image) {
    case 0:
        return s->standardIcon(QStyle::SP_DirClosedIcon);
    case 1:
        return s->standardIcon(QStyle::SP_DirOpenIcon);
    case 2:
        return s->standardIcon(QStyle::SP_FileDialogDetailedView);
    default:
        return s->standardIcon(QStyle::SP_FileIcon);
    }
}

void setImage(QTreeWidgetItem* item, int image)
{
    item->setData(0, kImageRole, image);
    item->setIcon(0, imageIcon(image));
}

bool isBlank(QChar c)
{
    // 0x3000 is the full-width ideographic space, which Japanese input produces, so it separates
    // words here just as an ASCII blank does.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(0x3000);
}

// The SQL editor window the dialog works for: the one it was opened from, else the
// active MDI child when that is an SQL editor.
TfrmSQLEditor* activeSqlEditor(QWidget* from)
{
    for (QWidget* w = from; w; w = w->parentWidget())
        if (auto* e = dynamic_cast<TfrmSQLEditor*>(w)) return e;
    if (frmMain && frmMain->ClientArea)
        return dynamic_cast<TfrmSQLEditor*>(frmMain->ClientArea->activeSubWindow());
    return nullptr;
}

} // namespace

TfrmBuilder::TfrmBuilder(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmBuilder"));
    setWindowTitle(QStringLiteral("式ビルダ"));
    setModal(true);
    setMinimumSize(800, 500);
    resize(800, 500);
    auto* root = new QVBoxLayout(this);

    HSplit = new QSplitter(Qt::Vertical, this);
    HSplit->setObjectName(QStringLiteral("HSplit"));
    root->addWidget(HSplit, 1);
    auto* upper = new QWidget(HSplit);
    upper->setObjectName(QStringLiteral("pnlUpper"));
    upper->setMinimumHeight(100);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    Editor = new TEditorEx(upper);
    Editor->setObjectName(QStringLiteral("Editor"));
    upperLayout->addWidget(Editor, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (const char* caption : kOperatorButtons) {
        auto* b = new QPushButton(QString::fromUtf8(caption), upper);
        b->setObjectName(QStringLiteral("btnOp_") + QString::fromUtf8(caption));
        // Without focus of their own the buttons leave the keyboard focus where it is, so a click
        // does not take it from the editor.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 14);
        // The maximum stays above the minimum for any caption: a text 10 pixels wide gives 24 to
        // 36, one of 60 pixels gives 74 to 78.
        b->setMaximumWidth(std::max(36, b->fontMetrics().horizontalAdvance(b->text()) + 18));
        connect(b, &QPushButton::clicked, this, [this, b] { InsertAtCaret(b->text()); });
        buttons->addWidget(b);
    }
    auto* clear = new QPushButton(QStringLiteral("クリア"), upper);
    clear->setObjectName(QStringLiteral("btnClear"));
    clear->setFocusPolicy(Qt::NoFocus);
    connect(clear, &QPushButton::clicked, this, [this] { Editor->clear(); });
    buttons->addWidget(clear);
    buttons->addStretch();
    upperLayout->addLayout(buttons);

    VSplit = new QSplitter(Qt::Horizontal, HSplit);
    VSplit->setObjectName(QStringLiteral("VSplit"));
    ObjectTree = new QTreeWidget(VSplit);
    ObjectTree->setObjectName(QStringLiteral("ObjectTree"));
    ObjectTree->setHeaderHidden(true);
    ObjectTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view does not take ownership of a delegate, so the tree is passed as its parent to have
    // it deleted along with the tree.
    ObjectTree->setItemDelegate(new BoldSelectedDelegate(ObjectTree));
    lbValue = new QListWidget(VSplit);
    lbValue->setObjectName(QStringLiteral("lbValue"));
    lbValue->setMinimumWidth(100);
    lbValue->setMaximumWidth(350);
    VSplit->setStretchFactor(0, 1);
    HSplit->setStretchFactor(0, 1);
    HSplit->setStretchFactor(1, 1);

    auto* bottom = new QHBoxLayout;
    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    bottom->addWidget(lblHint, 1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnOK);
    bottom->addWidget(btnClose);
    root->addLayout(bottom);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    connect(ObjectTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Only roots react. Their children are built at this moment, before the icon changes to
        // the open folder.
        if (!item->parent()) {
            ExpandRoot(item);
            setImage(item, 1);
        }
    });
    connect(ObjectTree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (!item->parent()) setImage(item, 0);
    });
    connect(ObjectTree, &QTreeWidget::currentItemChanged, this, [this] { ObjectTreeChange(); });
    connect(lbValue, &QListWidget::itemClicked, this, [this] { lbValueClick(); });
    connect(lbValue, &QListWidget::itemDoubleClicked, this, [this] { lbValueDblClick(); });

    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    auto add = [this](const char* name, const QString& text, auto&& slot) {
        QAction* a = EditorPopup->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    Undo1 = add("Undo1", QStringLiteral("取り消し(&Z)"), [this] { Editor->undo(); });
    Redo1 = add("Redo1", QStringLiteral("取り消しを戻す(&H)"), [this] { Editor->redo(); });
    EditorPopup->addSeparator();
    Cut1 = add("Cut1", QStringLiteral("切り取り(&X)"), [this] { Editor->cut(); });
    Copy1 = add("Copy1", QStringLiteral("コピー(&C)"), [this] {
        QApplication::clipboard()->clear();
        Editor->copy();
    });
    Paste1 = add("Paste1", QStringLiteral("貼り付け(&V)"), [this] { Editor->paste(); });
    EditorPopup->addSeparator();
    SelectAll1 = add("SelectAll1", QStringLiteral("すべてを選択(&S)"), [this] {
        Editor->selectAll(true);
        // Anchor at the end and caret at position 0 select the whole text backwards, leaving the
        // caret at the beginning.
        Editor->SendScintilla(QsciScintillaBase::SCI_SETANCHOR,
                              long(Editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH)));
        Editor->SendScintilla(QsciScintillaBase::SCI_SETCURRENTPOS, 0L);
    });
    EditorPopup->addSeparator();
    // The options dialog of the editor settings is not part of the program yet.
    Option1 = add("Option1", QStringLiteral("オプション(&O)..."), [] {});
    Option1->setEnabled(false);
    Editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Editor, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The enabled and visible states are worked out just before the menu opens, since nothing
        // updates them while the text or clipboard changes.
        EditorPopupPopup();
        EditorPopup->popup(Editor->mapToGlobal(p));
    });
    connect(Editor, &QsciScintillaBase::SCN_DOUBLECLICK, this, [this](int, int, int) {
        if (frmMain) frmMain->SelectEditorToken(Editor);
    });
    Editor->installEventFilter(this);
    FormCreate();
}

void TfrmBuilder::FormCreate()
{
    // The shared editor settings go in first; the dialog's own choices below would be overwritten
    // if the order were reversed.
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(Editor);
    // Works on a copy of the settings: three values are changed and the whole set is written back,
    // which leaves the others as assigned.
    TEditorSettings s = Editor->Settings();
    s.Leftbar.Visible = false;
    s.Ruler.Visible = false;
    s.WrapOption.WordWrap = true;
    Editor->setSettings(s);
    Editor->setMarginWidth(0, 0);
    Editor->setMarginWidth(1, 0);
    Editor->setMarginWidth(2, 0);
    Editor->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1L);
}

void TfrmBuilder::SetExpression(const QString& text)
{
    // Before the first show the text is only kept in FExpression, and FormShow puts it into the
    // editor. Later calls replace the editor's text at once.
    FExpression = text;
    if (FShown) Editor->setText(text);
}

QString TfrmBuilder::Expression() const
{
    // Reads the editor and not FExpression, so a text given before the first show can be read back
    // only after the dialog has been shown.
    return Editor->text();
}

void TfrmBuilder::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs once. Showing the same dialog again keeps its tree and the text being edited.
    if (!FShown) FormShow();
}

void TfrmBuilder::FormShow()
{
    FShown = true;
    ObjectTree->setUpdatesEnabled(false);
    ObjectTree->clear();
    for (const char* caption : kRoots) {
        auto* item = new QTreeWidgetItem(ObjectTree, {QString::fromUtf8(caption)});
        setImage(item, 0);
        // The roots start without children, and this policy gives them an expand arrow anyway.
        // Without it the user could not open a root, and ExpandRoot would have no occasion to fill
        // it.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    ObjectTree->setUpdatesEnabled(true);
    Editor->setText(FExpression);
    // The caret goes behind the existing expression, so the first insertion is appended to it.
    SetCaretOffset(int(FExpression.size()));
}

int TfrmBuilder::CaretOffset() const
{
    // Scintilla counts positions in bytes, QString in UTF-16 units. The bytes before the caret are
    // decoded and counted: in "表=" with the caret after the first character, position 3 becomes
    // offset 1.
    const long pos = Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    return int(QString::fromUtf8(Editor->text().toUtf8().left(pos)).size());
}

void TfrmBuilder::SetCaretOffset(int offset)
{
    // The reverse of CaretOffset: for "表=" offset 1 becomes byte position 3. An offset beyond the
    // end makes left() return the whole text, so the caret lands at the end.
    const long bytes = Editor->text().left(offset).toUtf8().size();
    Editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, bytes);
}

void TfrmBuilder::InsertAtCaret(const QString& text)
{
    // The selection has to go before the text and the caret are read, or both would describe a
    // text that no longer exists.
    if (Editor->hasSelectedText()) Editor->removeSelectedText();
    const QString current = Editor->text();
    const int offset = CaretOffset();
    QString insertion;
    int at = offset;
    // An empty text needs no leading blank. "NOT" becomes "NOT " with the caret at 4; inserting
    // "IN" next finds a blank before and nothing after, which gives "NOT IN ".
    if (current.isEmpty()) {
        insertion = text + u' ';
        at = 0;
    } else {
        // A missing neighbour at either end counts as non-blank.
        const bool before = offset == 0 || !isBlank(current[offset - 1]);
        const bool after = offset >= current.size() || !isBlank(current[offset]);
        // With "A=" and the caret at 2, "=" stands before and the text ends after, so "1" goes in
        // as " 1 " and gives "A= 1 ". Between two blanks the text goes in unchanged.
        if (before && after)
            insertion = u' ' + text + u' ';
        else if (before)
            insertion = u' ' + text;
        else if (after)
            insertion = text + u' ';
        else
            insertion = text;
    }
    Editor->setText(current.left(at) + insertion + current.mid(at));
    // Replacing the whole text loses the caret, so it is set behind the insertion, including its
    // trailing blank. The next insertion then continues from there.
    SetCaretOffset(at + int(insertion.size()));
    // A double click in the list leaves the focus there; handing it back lets the user go on
    // typing.
    Editor->setFocus();
}

QTreeWidgetItem* TfrmBuilder::rootOf(QTreeWidgetItem* item) const
{
    while (item && item->parent())
        item = item->parent();
    return item;
}

bool TfrmBuilder::isObjectRoot(QTreeWidgetItem* root) const
{
    // Expects a result of rootOf. For a node that is not top-level the index would be -1, which
    // also passes the test.
    return root && ObjectTree->indexOfTopLevelItem(root) < 3;
}

void TfrmBuilder::ExpandRoot(QTreeWidgetItem* root)
{
    const int index = ObjectTree->indexOfTopLevelItem(root);
    if (index < 0) return;
    // Old children are deleted on every expansion, so the nodes follow the current object list.
    // Pointers to child nodes must not be kept across an expansion.
    qDeleteAll(root->takeChildren());
    if (index < 3) {
        // codes and images run parallel and are picked by the root's index: index 2, the synonyms,
        // takes entries with TypeCode 15 and gives them image 5.
        const int codes[] = {0, 2, 15};
        const int images[] = {3, 4, 5};
        for (const TTableViewSynonym& o : TableViewSynonymList)
            if (o.TypeCode == codes[index]) setImage(new QTreeWidgetItem(root, {o.Name}), images[index]);
        return;
    }
    if (index == 3)
        for (const char* c : kFunctionCategories)
            setImage(new QTreeWidgetItem(root, {QString::fromUtf8(c)}), 2);
    else
        for (const char* c : kOperatorCategories)
            setImage(new QTreeWidgetItem(root, {QString::fromUtf8(c)}), 2);
}

QString TfrmBuilder::BuilderFileName()
{
    // The name is appended directly, so BaseFolder has to end with a path separator.
    return BaseFolder + QStringLiteral("TELO.BLD");
}

QList<TfrmBuilder::TBuilderItem> TfrmBuilder::ReadCategory(const QString& section)
{
    QList<TBuilderItem> items;
    TIniFile ini(BuilderFileName());
    QStringList keys;
    ini.ReadSection(section, keys);
    for (const QString& key : keys) {
        const QStringList fields = ini.ReadString(section, key, QString()).split(u'#');
        // A value such as "A#B#C" gives caption A, inserted text B and description C. Missing
        // fields become empty strings, and a "#" cannot be part of a field. Each key yields one
        // entry, even an empty one, which keeps list rows and entry numbers equal.
        items << TBuilderItem{fields.value(0), fields.value(1), fields.value(2)};
    }
    return items;
}

void TfrmBuilder::ObjectTreeChange()
{
    lbValue->clear();
    lblHint->clear();
    QTreeWidgetItem* node = ObjectTree->currentItem();
    // Roots have no values; selecting one just leaves the list and the hint empty.
    if (!node || !node->parent()) return;
    if (isObjectRoot(rootOf(node))) {
        QString owner = CurrentUser, name = node->text(0);
        // For a synonym the columns are looked up under the owner and name of its target. If no
        // target is found, the synonym's own name is tried under the current user.
        if (ObjectTree->indexOfTopLevelItem(rootOf(node)) == 2) {
            QString targetOwner = owner, targetName, link;
            if (GetSynonymTarget(name, targetOwner, targetName, link) && !targetName.isEmpty()) {
                owner = targetOwner;
                name = targetName;
            }
        }
        if (GetTableDefinition(owner, name))
            for (const TTableDefInfo& d : ColumnDefList)
                lbValue->addItem(d.ColumnName);
        return;
    }
    for (const TBuilderItem& item : ReadCategory(node->text(0)))
        lbValue->addItem(item.Caption);
}

void TfrmBuilder::lbValueClick()
{
    QTreeWidgetItem* node = ObjectTree->currentItem();
    const int index = lbValue->currentRow();
    if (!node || !node->parent() || index < 0 || isObjectRoot(rootOf(node))) return;
    const QList<TBuilderItem> items = ReadCategory(node->text(0));
    // The file is read anew at each click and may have become shorter since the list was filled.
    if (index >= items.size()) return;
    const TBuilderItem& item = items[index];
    if (!item.Insert.isEmpty() && !item.Description.isEmpty())
        lblHint->setText(item.Insert + QStringLiteral(" : ") + item.Description);
}

void TfrmBuilder::lbValueDblClick()
{
    QTreeWidgetItem* node = ObjectTree->currentItem();
    const int index = lbValue->currentRow();
    if (!node || !node->parent() || index < 0) return;
    if (!isObjectRoot(rootOf(node))) {
        const QList<TBuilderItem> items = ReadCategory(node->text(0));
        InsertAtCaret(items.value(index).Insert);
        return;
    }
    // The prefix is the name in the tree, so a synonym's columns carry the synonym's name,
    // although they were read from its target.
    QString prefix = node->text(0);
    if (TfrmSQLEditor* editor = activeSqlEditor(parentWidget()); editor && editor->QBArea) {
        if (TQBTable* t = editor->QBArea->FindTable(prefix)) {
            // A table present in the diagram is addressed by its alias there.
            prefix = t->AliasName;
        } else {
            QApplication::beep();
            // Answering yes inserts the column with the tree's name as prefix; the diagram itself
            // is not changed. Any other answer leaves the text as it was.
            if (messageBox(QStringLiteral("指定されたテーブルが、ダイアグラム･ペインに存在しません！\r\n"
                                          "項目を追加しますか？"),
                           QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION, this) != IDYES)
                return;
        }
    }
    InsertAtCaret(prefix + u'.' + QuoteObjectName(lbValue->item(index)->text()));
}

void TfrmBuilder::EditorPopupPopup()
{
    // The length test matters for an empty text: there selection and text are both empty and would
    // otherwise count as everything selected.
    const bool all = Editor->length() > 0 && Editor->selectedText() == Editor->text();
    SelectAll1->setEnabled(!all);
    Undo1->setVisible(Editor->isUndoAvailable());
    Redo1->setVisible(Editor->isRedoAvailable());
    Cut1->setEnabled(Editor->hasSelectedText());
    Copy1->setEnabled(Editor->hasSelectedText());
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    Paste1->setEnabled(mime && mime->hasText());
}

bool TfrmBuilder::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Editor && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Other modifier bits, such as the one for the numeric keypad, are masked out so that the
        // exact comparisons below still match.
        const Qt::KeyboardModifiers mods =
            k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (k->key() == Qt::Key_L && mods == Qt::ControlModifier) {
            // Ctrl+L deletes the caret's line. The key is consumed even when there is no text, so
            // it never reaches the editor.
            if (Editor->length() > 0) Editor->SendScintilla(QsciScintillaBase::SCI_LINEDELETE);
            return true;
        }
        if (k->key() == Qt::Key_L && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            int line = 0, index = 0;
            Editor->getCursorPosition(&line, &index);
            Editor->insertAt(QStringLiteral("\n"), line, 0);
            Editor->setCursorPosition(line, 0);
            return true;
        }
        // Caught here because the editor handles Escape itself, and the key would not get as far
        // as the dialog's keyPressEvent.
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (k->key() == Qt::Key_Insert && mods == Qt::ControlModifier) {
            Copy1->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmBuilder::keyPressEvent(QKeyEvent* e)
{
    // Covers Escape from widgets other than the editor, whose keys pass through eventFilter first.
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}
