/*
 * Lets the user edit the comment of one table or view and of its columns, and writes back the
 * texts that differ from what was last read. LoadComments fills the widgets together with the
 * snapshot FLoadedComment and FLoadedColumns, and CommentsChange compares the two to enable
 * btnCompile. That button state is also what CloseQuery takes as the sign of pending edits.
 * btnCompileClick writes the differences and then loads again, so the snapshot follows the
 * database. Code that fills the widgets detaches the change handlers first and attaches them again
 * afterwards.
 */
#include "browser/CommentsEditor.h"

#include "core/Constraints.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "platform/MessageBox.h"
#include "shell/HelpBinding.h"
#include "shell/Main.h"
#include "shell/MainHooks.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QPushButton>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QToolButton* commentsEditorToolButton(QWidget* parent, const QString& name, const QString& text,
                                      QStyle::StandardPixmap icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// Builds the widgets inside the inherited ClientPanel and connects them, but reads nothing from
// the database. The comments are loaded by the first showEvent, so until then the snapshot is
// empty and btnCompile stays disabled.
TfrmCommentsEditor::TfrmCommentsEditor(QWidget* owner, const QString& objectOwner, const QString& objectName,
                                       int objectType, const QString& mode)
    : TfrmSubClassMDIForm(owner, objectOwner, objectName, objectType, mode)
{
    setObjectName(QStringLiteral("frmCommentsEditor"));
    setWindowTitle(QStringLiteral("コメント編集"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // The edits show an existing object's names as stored (a mixed-case name keeps its
    // case); nothing is typed into them.
    InpOwnerName->setValidator(nullptr);
    InpObjectName->setValidator(nullptr);
    InpOwnerName->setReadOnly(true);
    InpObjectName->setReadOnly(true);
    InpOwnerName->setEnabled(false);
    InpObjectName->setEnabled(false);

    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    btnCompile = commentsEditorToolButton(ClientPanel, QStringLiteral("btnCompile"),
                                          QStringLiteral("更新(&U)"), QStyle::SP_DialogApplyButton);
    btnCopy = commentsEditorToolButton(ClientPanel, QStringLiteral("btnCopy"), QStringLiteral("コピー"),
                                       QStyle::SP_FileIcon);
    btnPaste = commentsEditorToolButton(ClientPanel, QStringLiteral("btnPaste"), QStringLiteral("貼り付け"),
                                        QStyle::SP_DialogOpenButton);
    lblDelimiter = new QLabel(QStringLiteral("区切り文字："), ClientPanel);
    lblDelimiter->setObjectName(QStringLiteral("lblDelimiter"));
    cmbDelimiter = new QComboBox(ClientPanel);
    cmbDelimiter->setObjectName(QStringLiteral("cmbDelimiter"));
    // The order of these entries must match the Delimiter enum and the delimiters array in
    // btnPasteClick, because both are used with the current index of this box.
    cmbDelimiter->addItems({QStringLiteral("コメントのみ"), QStringLiteral("Tab"), QStringLiteral("カンマ"),
                            QStringLiteral("空白")});
    lblDelimiter->setBuddy(cmbDelimiter);
    bar->addWidget(btnCompile);
    bar->addSpacing(8);
    bar->addWidget(btnCopy);
    bar->addWidget(btnPaste);
    bar->addSpacing(8);
    bar->addWidget(lblDelimiter);
    bar->addWidget(cmbDelimiter);
    bar->addStretch(1);
    layout->addLayout(bar);

    lblTableComments = new QLabel(QStringLiteral("表コメント："), ClientPanel);
    lblTableComments->setObjectName(QStringLiteral("lblTableComments"));
    mmTableComments = new QPlainTextEdit(ClientPanel);
    mmTableComments->setObjectName(QStringLiteral("mmTableComments"));
    mmTableComments->setFixedHeight(56);
    lblTableComments->setBuddy(mmTableComments);
    layout->addWidget(lblTableComments);
    layout->addWidget(mmTableComments);

    RowCommentsList = new QTableWidget(0, 2, ClientPanel);
    RowCommentsList->setObjectName(QStringLiteral("RowCommentsList"));
    RowCommentsList->setHorizontalHeaderLabels({QStringLiteral("カラム名"), QStringLiteral("コメント")});
    RowCommentsList->horizontalHeader()->setStretchLastSection(true);
    RowCommentsList->horizontalHeader()->resizeSection(0, 180);
    RowCommentsList->verticalHeader()->setVisible(false);
    RowCommentsList->verticalHeader()->setDefaultSectionSize(RowCommentsList->fontMetrics().height() + 6);
    RowCommentsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    RowCommentsList->setSelectionMode(QAbstractItemView::SingleSelection);
    RowCommentsList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                     QAbstractItemView::AnyKeyPressed);
    RowCommentsList->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(RowCommentsList, 1);

    ListPopup = new QMenu(this);
    ListPopup->setObjectName(QStringLiteral("ListPopup"));
    QAction* copy = ListPopup->addAction(QStringLiteral("コピー"));
    copy->setObjectName(QStringLiteral("Copy1"));
    QAction* paste = ListPopup->addAction(QStringLiteral("貼り付け"));
    paste->setObjectName(QStringLiteral("Paste1"));

    connect(btnCompile, &QToolButton::clicked, this, [this] { btnCompileClick(); });
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { zelvar::shell::showHelpContext(this, CommentsEditorHelpContext); });
    connect(btnCopy, &QToolButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnPaste, &QToolButton::clicked, this, [this] { btnPasteClick(); });
    connect(copy, &QAction::triggered, this, [this] { btnCopyClick(); });
    connect(paste, &QAction::triggered, this, [this] { btnPasteClick(); });
    connect(RowCommentsList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateClipboardCommands();
        // The actions are reached by position: 0 is copy and 1 is paste, in the order they were
        // added above. A new entry placed before them would receive the wrong state.
        ListPopup->actions().at(0)->setEnabled(btnCopy->isEnabled());
        ListPopup->actions().at(1)->setEnabled(btnPaste->isEnabled());
        ListPopup->popup(RowCommentsList->viewport()->mapToGlobal(at));
    });
    // The clipboard commands follow the focus of the column list.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateClipboardCommands(); });

    resize(640, 480);
    btnCompile->setEnabled(false);
    UpdateClipboardCommands();
    FormCreate();
}

TfrmCommentsEditor::~TfrmCommentsEditor()
{
    // Closing the window moves the focus while the base classes are taken down: the
    // focus handler must not reach this form then.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// Loads only on the first show, so that showing the window again does not overwrite typed edits.
// The flag is set before LoadComments, which can open a message box, so a show event arriving
// meanwhile starts no second load.
void TfrmCommentsEditor::showEvent(QShowEvent* event)
{
    TfrmSubClassMDIForm::showEvent(event);
    if (FShownOnce) return;
    FShownOnce = true;
    LoadComments();
    const QString caption = QStringLiteral("コメントの編集 - ") + FOwnerName + QLatin1Char('.') + FObjectName;
    setWindowTitle(caption);
    if (frmMain) frmMain->RenameTaskBarItem(this, caption);
}

// Qt adds a new connection on each connect call, so attaching twice would run CommentsChange twice
// for one edit. Callers therefore detach first and attach once when they are done.
void TfrmCommentsEditor::attachChangeHandlers(bool attach)
{
    if (!attach) {
        // The memo loses all its connections to this form, while the list loses just itemChanged:
        // its context menu connection from the constructor has to survive.
        disconnect(mmTableComments, nullptr, this, nullptr);
        disconnect(RowCommentsList, &QTableWidget::itemChanged, this, nullptr);
        return;
    }
    connect(mmTableComments, &QPlainTextEdit::textChanged, this, [this] { CommentsChange(); });
    connect(RowCommentsList, &QTableWidget::itemChanged, this, [this] { CommentsChange(); });
}

void TfrmCommentsEditor::UpdateClipboardCommands()
{
    QWidget* focus = QApplication::focusWidget();
    // While a cell is being edited the focus is on the editor inside the list, hence the ancestor
    // test. The tool buttons take the focus by Tab but not by a mouse click, so clicking copy or
    // paste leaves the list focused and the buttons enabled.
    const bool inList = focus && (focus == RowCommentsList || RowCommentsList->isAncestorOf(focus));
    btnCopy->setEnabled(inList);
    btnPaste->setEnabled(inList);
}

QString TfrmCommentsEditor::RowComment(int row) const
{
    const QTableWidgetItem* item = RowCommentsList->item(row, 1);
    return item ? item->text() : QString();
}

// Setting the text raises itemChanged, so with the handlers attached CommentsChange runs after
// each row. A row without an item in the comment column is left alone.
void TfrmCommentsEditor::SetRowComment(int row, const QString& comment)
{
    if (QTableWidgetItem* item = RowCommentsList->item(row, 1)) item->setText(comment);
}

bool TfrmCommentsEditor::RowUnwritten(int row) const
{
    const QTableWidgetItem* item = RowCommentsList->item(row, 1);
    return item && item->data(Qt::UserRole).toBool();
}

// An edit that a failed write left unwritten shows in red until it is written.
void TfrmCommentsEditor::markRow(int row, bool unwritten)
{
    for (int c = 0; c < 2; ++c)
        if (QTableWidgetItem* item = RowCommentsList->item(row, c)) {
            // Both setters raise itemChanged as well, which is why btnCompileClick marks rows
            // while the handlers are detached. The mark needs no clearing after a good write,
            // because LoadComments replaces the items.
            item->setData(Qt::UserRole, unwritten);
            item->setForeground(unwritten ? QBrush(Qt::red) : QBrush());
        }
}

// Refreshes the snapshot and the widgets together, on the first show and after each write. When
// GetTableDefinition returns false, both keep their former contents, and CommentsChange at the end
// judges the button by those.
void TfrmCommentsEditor::LoadComments()
{
    attachChangeHandlers(false);
    cmbDelimiter->setCurrentIndex(dlCommentOnly);
    try {
        if (GetTableDefinition(FOwnerName, FObjectName)) {
            FLoadedColumns.clear();
            for (const TTableDefInfo& c : std::as_const(ColumnDefList))
                FLoadedColumns.append({c.ColumnName, c.Comments});
            // Cleared first so that the text of an earlier load cannot remain if the call leaves
            // the variable untouched.
            FLoadedComment.clear();
            GetTableComment(FOwnerName, FObjectName, FLoadedComment);
            mmTableComments->setPlainText(FLoadedComment);
            // Going through zero rows deletes the old items, and with them the red colour and the
            // unwritten mark of an earlier failure.
            RowCommentsList->setRowCount(0);
            RowCommentsList->setRowCount(int(FLoadedColumns.size()));
            for (int r = 0; r < FLoadedColumns.size(); ++r) {
                auto* name = new QTableWidgetItem(FLoadedColumns[r].first);
                // The flags leave out ItemIsEditable, so the column name can be selected but not
                // changed. Writing and reloading depend on these names.
                name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                RowCommentsList->setItem(r, 0, name);
                RowCommentsList->setItem(r, 1, new QTableWidgetItem(FLoadedColumns[r].second));
            }
        }
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
    }
    // Reached after an exception too, so the window goes on noticing edits when a load has failed.
    attachChangeHandlers(true);
    CommentsChange();
}

// Compares contents instead of remembering that something was typed. Changing a comment from "key"
// to "key2" enables the button, and changing it back to "key" disables it again. The loop ends at
// the first difference, and rows beyond the snapshot count as unchanged.
void TfrmCommentsEditor::CommentsChange()
{
    bool changed = mmTableComments->toPlainText() != FLoadedComment;
    for (int r = 0; !changed && r < RowCommentsList->rowCount(); ++r)
        changed = r < FLoadedColumns.size() && RowComment(r) != FLoadedColumns[r].second;
    btnCompile->setEnabled(changed);
}

// Writes the table comment and then each changed column comment in order. After a
// failure the window reloads what is stored but keeps the edits that were not written,
// marked, so that nothing typed is lost.
bool TfrmCommentsEditor::btnCompileClick()
{
    if (ReadOnlyLogon) {
        ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"), 2);
        return false;
    }
    bool ok = true;
    QString keptTable;
    bool tableKept = false;
    QList<QPair<QString, QString>> keptRows; // column name, edit not written
    try {
        const QString table = mmTableComments->toPlainText();
        // An unchanged text skips the write through the short circuit. A failure here does not
        // stop the column comments below from being written.
        if (table != FLoadedComment && !SetTableComment(FOwnerName, FObjectName, table)) {
            ShowMsg(QStringLiteral("%1コメントの登録に失敗しました！").arg(QStringLiteral("表")), 1);
            ok = false;
            tableKept = true;
            keptTable = table;
        }
        bool columnFailed = false;
        for (int r = 0; r < RowCommentsList->rowCount() && r < FLoadedColumns.size(); ++r) {
            const QString comment = RowComment(r);
            if (comment == FLoadedColumns[r].second) continue;
            // The first column failure ends the writing, but the loop goes on to collect the
            // edits. With three changed rows where the second fails, the first is stored, the
            // second and third go to keptRows, and one message is shown.
            if (!columnFailed && SetColumnComment(FOwnerName, FObjectName, FLoadedColumns[r].first, comment))
                continue;
            if (!columnFailed) {
                ShowMsg(QStringLiteral("%1コメントの登録に失敗しました！").arg(QStringLiteral("列")), 1);
                columnFailed = true;
                ok = false;
            }
            keptRows.append({FLoadedColumns[r].first, comment});
        }
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        ok = false;
    }
    // Runs after success and after failure: the part that was written must enter the snapshot, or
    // it would be written again the next time.
    LoadComments();
    if (!ok) {
        // LoadComments has just attached the handlers, so they are taken off again while the kept
        // edits are put back over the stored texts.
        attachChangeHandlers(false);
        if (tableKept) mmTableComments->setPlainText(keptTable);
        // The rows are found again by their column names: the reload may list other columns.
        for (const auto& [column, comment] : keptRows)
            for (int row = 0; row < FLoadedColumns.size() && row < RowCommentsList->rowCount(); ++row)
                if (FLoadedColumns[row].first == column) {
                    SetRowComment(row, comment);
                    markRow(row, true);
                }
        attachChangeHandlers(true);
        // The restored edits differ from the fresh snapshot, so this enables the button again and
        // the user can retry.
        CommentsChange();
    } else {
        btnCompile->setEnabled(false);
    }
    zelvar::shell::refreshObjectListWhenNewest();
    return ok;
}

// Copies all rows, whatever is selected, as name, TAB and comment, each line closed by CR LF. A
// column ID with the comment "key" gives ID, TAB, key. The break after the last line is the one
// btnPasteClick drops.
void TfrmCommentsEditor::btnCopyClick()
{
    QStringList lines;
    for (int r = 0; r < RowCommentsList->rowCount(); ++r) {
        const QTableWidgetItem* name = RowCommentsList->item(r, 0);
        lines.append((name ? name->text() : QString()) + QLatin1Char('\t') + RowComment(r));
    }
    QApplication::clipboard()->setText(
        lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    ShowMsg(QStringLiteral("クリップボードに %1 件 コピーしました。").arg(lines.size()), 0);
}

// Assigns clipboard lines to rows by position: the first line goes to the first row, and a column
// name in the line is not compared with the row's name. Surplus lines are ignored, and rows
// without a line keep their comments.
void TfrmCommentsEditor::btnPasteClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString text = QApplication::clipboard()->text();
    // CR LF has to be reduced first. Replacing single CRs before it would turn each pair into two
    // line feeds and put an empty line after every real one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line break after the last line starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // Indexed by the Delimiter values. The first entry is a placeholder that is not used, since
    // dlCommentOnly is tested before the array is read.
    static const QChar delimiters[] = {QChar(), QLatin1Char('\t'), QLatin1Char(','), QLatin1Char(' ')};
    // The index of a combo box is -1 without a selection, which the clamp turns into 0, the whole
    // line as comment.
    const int kind = std::clamp(cmbDelimiter->currentIndex(), 0, 3);
    for (int i = 0; i < lines.size() && i < RowCommentsList->rowCount(); ++i) {
        const QString& line = lines[i];
        QStringList items;
        // Under dlCommentOnly a TAB is part of the comment, so lines made by btnCopyClick need the
        // Tab setting to come back without their names. A line lacking the chosen delimiter is
        // taken whole.
        if (kind == dlCommentOnly || !line.contains(delimiters[kind]))
            items.append(line);
        else
            items = line.split(delimiters[kind]);
        // Splitting keeps empty parts: with the comma, "ID," gives two items and empties the
        // comment, while "ID,key,unique" gives three and is refused. The wait cursor is taken back
        // before the message opens.
        if (items.isEmpty() || items.size() > 2) {
            QApplication::restoreOverrideCursor();
            ShowMsg(QStringLiteral(
                        "データ形式が不正です！\r\nデータの列は２列(カラム名+コメント)または１列(コメント)、"
                        "\r\n区切り文字は（カンマ/Tab/空白）が使用できます。"),
                    1);
            return;
        }
        SetRowComment(i, items.size() == 1 ? items[0] : items[1]);
    }
    QApplication::restoreOverrideCursor();
}

// Asks only when btnCompile is enabled. No goes on without writing, and Cancel keeps the window
// open. FCloseAsked tells closeEvent that the question has been settled, so a caller that asks
// first and then closes does not make it appear twice.
bool TfrmCommentsEditor::CloseQuery()
{
    if (!ReadOnlyLogon && btnCompile->isEnabled()) {
        const int answer = zelvar::platform::messageBox(
            QStringLiteral("内容が変更されています！\r\nコメントを登録していいですか?"),
            QStringLiteral("確認"), zelvar::platform::MB_YESNOCANCEL | zelvar::platform::MB_ICONWARNING,
            this);
        if (answer == zelvar::platform::IDCANCEL) return false;
        // A failed write keeps the window open with the edits that were not written.
        if (answer == zelvar::platform::IDYES && !btnCompileClick()) return false;
    }
    FCloseAsked = true;
    return true;
}

void TfrmCommentsEditor::closeEvent(QCloseEvent* event)
{
    if (!FCloseAsked && !CloseQuery()) {
        event->ignore();
        return;
    }
    // The answer holds for one close only, so if the window is used further, the next close asks
    // again.
    FCloseAsked = false;
    TfrmSubClassMDIForm::closeEvent(event);
}

namespace zelvar::browser {

void registerCommentsEditorWindow()
{
    zelvar::shell::WindowClass cls;
    cls.isInstance = zelvar::shell::instanceOf<TfrmCommentsEditor>();
    cls.keysOf = [](QWidget* w) { return zelvar::shell::subClassFormKeys(w); };
    cls.create = [](const zelvar::shell::WindowArgs& args) -> QWidget* {
        // The object type is passed as 0, and an empty mode becomes "E".
        auto* window = new TfrmCommentsEditor(args.owner, args.objectOwner, args.objectName, 0,
                                              args.mode.isEmpty() ? QStringLiteral("E") : args.mode);
        window->show();
        return window;
    };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmCommentsEditor"), std::move(cls));
}

} // namespace zelvar::browser
