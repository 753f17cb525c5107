/*
 * Builds the viewer window in code and fills it from a plan file, the SQL going to a read-only
 * editor and the plan rows to the tree below it. The constructor creates the widgets, lets
 * SetupEditorProp style the editor and ruler, and opens the files last, since loading writes into
 * finished widgets. Names from the command line and from the open dialog both pass through
 * openFiles, which hands a name to LoadExplainFile or to OpenInNewViewer according to its place in
 * the list. Signals of the editor and its popup menu keep the menu entries in step with the
 * selection.
 */
#include "planviewer/Main.h"

#include "platform/MessageBox.h"
#include "platform/TextFiles.h"
#include "treelist/PlanTree.h"
#include "treelist/TreeList.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

#include "components/RulerBar.h"

using namespace zelvar::platform;

namespace {

const QString kCaption = QStringLiteral("実行計画ビューア");

// The database's SQL reserved words, which the editor shows in red.
const char* const kReservedWords[] = {
    "ACCESS",     "ADD",        "ALL",        "ALTER",   "AND",        "ANY",        "AS",        "ASC",
    "AUDIT",      "BETWEEN",    "BY",         "CHAR",    "CHECK",      "CLUSTER",    "COLUMN",    "COMMENT",
    "COMPRESS",   "CONNECT",    "CREATE",     "CURRENT", "DATE",       "DECIMAL",    "DEFAULT",   "DELETE",
    "DESC",       "DISTINCT",   "DROP",       "ELSE",    "EXCLUSIVE",  "EXISTS",     "FILE",      "FLOAT",
    "FOR",        "FROM",       "GRANT",      "GROUP",   "HAVING",     "IDENTIFIED", "IMMEDIATE", "IN",
    "INCREMENT",  "INDEX",      "INITIAL",    "INSERT",  "INTEGER",    "INTERSECT",  "INTO",      "IS",
    "LEVEL",      "LIKE",       "LOCK",       "LONG",    "MAXEXTENTS", "MINUS",      "MLSLABEL",  "MODE",
    "MODIFY",     "NOAUDIT",    "NOCOMPRESS", "NOT",     "NOWAIT",     "NULL",       "NUMBER",    "OF",
    "OFFLINE",    "ON",         "ONLINE",     "OPTION",  "OR",         "ORDER",      "PCTFREE",   "PRIOR",
    "PRIVILEGES", "PUBLIC",     "RAW",        "RENAME",  "RESOURCE",   "REVOKE",     "ROW",       "ROWID",
    "ROWNUM",     "ROWS",       "SELECT",     "SESSION", "SET",        "SHARE",      "SIZE",      "SMALLINT",
    "START",      "SUCCESSFUL", "SYNONYM",    "SYSDATE", "TABLE",      "THEN",       "TO",        "TRIGGER",
    "UID",        "UNION",      "UNIQUE",     "UPDATE",  "USER",       "VALIDATE",   "VALUES",    "VARCHAR",
    "VARCHAR2",   "VIEW",       "WHENEVER",   "WHERE",   "WITH"};

// The SQL lexer with the reserved-word list as its only keywords.
class ReservedWordLexer : public QsciLexerSQL {
public:
    // The parent owns the lexer: SetupEditorProp passes the editor, which deletes it as a QObject
    // child.
    explicit ReservedWordLexer(QObject* parent) : QsciLexerSQL(parent)
    {
        QStringList words;
        // Lower-cased because Scintilla's SQL lexer lower-cases a word of the text before it looks
        // it up; an upper-case list would match nothing.
        for (const char* w : kReservedWords)
            words << QString::fromLatin1(w).toLower();
        words_ = words.join(u' ').toLatin1();
    }
    // Set 1 is the one Scintilla styles as Keyword. Null for the other sets drops the lists
    // QsciLexerSQL would supply, so no other word is highlighted. The pointer leads into words_
    // and holds as long as the lexer does.
    const char* keywords(int set) const override { return set == 1 ? words_.constData() : nullptr; }

private:
    // The space-separated list behind the pointer that keywords() returns; a temporary there would
    // leave the pointer dangling.
    QByteArray words_;
};

// Judges by the name alone, in any letter case: "q1.v2.exp" has the suffix "exp", upper-cased
// "EXP", and passes. Whether the content is a plan shows only when LoadExplainFile reads it.
bool isPlanFileName(const QString& name)
{
    return QFileInfo(name).suffix().toUpper() == QLatin1String("EXP");
}

} // namespace

std::function<bool(QFileDialog&)>& TfrmMain::openDialogRunner()
{
    // One runner for the whole process, created on the first call. It is returned by reference, so
    // an assignment to the result changes how btnOpenExpClick runs the dialog from then on.
    static std::function<bool(QFileDialog&)> runner = [](QFileDialog& d) {
        return d.exec() == QDialog::Accepted;
    };
    return runner;
}

// The order of the steps matters: SetupEditorProp reads the hidden label's font and styles the
// editor and the ruler, so all three must exist before it is called, and the window's width is
// taken from the tree's columns once setupPlanTree has run.
TfrmMain::TfrmMain(const QString& ProgramFolder, const QStringList& Args, QWidget* parent)
    : QMainWindow(parent), Param0(ProgramFolder)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kCaption);
    QFont f(QStringLiteral("Noto Sans CJK JP"));
    f.setPixelSize(11);
    setFont(f);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    pnlButton = new QFrame(central);
    pnlButton->setObjectName(QStringLiteral("pnlButton"));
    pnlButton->setFixedHeight(35);
    auto* buttons = new QHBoxLayout(pnlButton);
    buttons->setContentsMargins(4, 4, 4, 4);
    btnExit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("終了"),
                              pnlButton);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setToolTip(QStringLiteral("終了"));
    btnOpenExp = new QPushButton(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("開く"),
                                 pnlButton);
    btnOpenExp->setObjectName(QStringLiteral("btnOpenExp"));
    btnOpenExp->setToolTip(QStringLiteral("開く"));
    // Without a focus policy the buttons never take the keyboard focus, so a click on one leaves
    // it in the editor or the tree.
    for (QPushButton* b : {btnExit, btnOpenExp}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(75);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    // Never seen: the label only carries the editor's font, which SetupEditorProp reads back from
    // it.
    lblDefaultEditor = new QLabel(pnlButton);
    lblDefaultEditor->setObjectName(QStringLiteral("lblDefaultEditor"));
    QFont editorFont(QStringLiteral("Noto Sans Mono CJK JP"));
    editorFont.setStyleHint(QFont::Monospace);
    editorFont.setPixelSize(12);
    lblDefaultEditor->setFont(editorFont);
    lblDefaultEditor->hide();
    layout->addWidget(pnlButton);

    pnlBase = new QFrame(central);
    pnlBase->setObjectName(QStringLiteral("pnlBase"));
    auto* base = new QVBoxLayout(pnlBase);
    base->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Vertical, pnlBase);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    // The statement with the ruler above it.
    auto* pnlSQL = new QWidget(Splitter1);
    pnlSQL->setObjectName(QStringLiteral("pnlSQL"));
    auto* sqlColumn = new QVBoxLayout(pnlSQL);
    sqlColumn->setContentsMargins(0, 0, 0, 0);
    sqlColumn->setSpacing(0);
    SQLText = new QsciScintilla(pnlSQL);
    SQLText->setObjectName(QStringLiteral("SQLText"));
    SQLRuler = new TRulerBar(SQLText, pnlSQL);
    // The ruler's left edge is the text area's: inside the editor's frame.
    auto* rulerRow = new QHBoxLayout;
    rulerRow->setContentsMargins(SQLText->frameWidth(), 0, SQLText->frameWidth(), 0);
    rulerRow->addWidget(SQLRuler);
    sqlColumn->addLayout(rulerRow);
    sqlColumn->addWidget(SQLText, 1);
    // Scintilla sends this after the caret, the selection or the scroll position has changed, so
    // the ruler's caret mark is redrawn along with the text.
    connect(SQLText, &QsciScintillaBase::SCN_UPDATEUI, SQLRuler, [this](int) { SQLRuler->update(); });
    pnlExplan = new QFrame(Splitter1);
    pnlExplan->setObjectName(QStringLiteral("pnlExplan"));
    auto* explan = new QVBoxLayout(pnlExplan);
    explan->setContentsMargins(0, 0, 0, 0);
    tlExplan = new TTreeList(pnlExplan);
    tlExplan->setObjectName(QStringLiteral("tlExplan"));
    tlExplan->setFrameShape(QFrame::NoFrame);
    zelvar::treelist::setupPlanTree(tlExplan);
    explan->addWidget(tlExplan);
    // The order of these two calls fixes the indexes used below: 0 is the statement, 1 the plan.
    // With stretch factors 1 and 0, extra height goes to the statement and the plan keeps its own.
    Splitter1->addWidget(pnlSQL);
    Splitter1->addWidget(pnlExplan);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    base->addWidget(Splitter1);
    layout->addWidget(pnlBase, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    // One dialog serves the window for its whole life; btnOpenExpClick relies on this to find the
    // previous choice still in it.
    OpenDialog = new QFileDialog(this, QStringLiteral("ファイルを開く"), QString(),
                                 QStringLiteral("実行計画ファイル (*.EXP)"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    // The lookups of "treeView" and "splitter" below need Qt's own dialog, as a native one has no
    // such child widgets. Should a name not be found, that adjustment is skipped and the dialog
    // still works.
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setDefaultSuffix(QStringLiteral("EXP"));
    // Room for the names, sizes and dates of the detail view and the places beside it.
    OpenDialog->resize(720, 440);
    if (auto* details = OpenDialog->findChild<QTreeView*>(QStringLiteral("treeView")))
        details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (auto* split = OpenDialog->findChild<QSplitter*>(QStringLiteral("splitter")))
        split->setSizes({150, 570});

    EditorPopup = new QMenu(this);
    EditorPopup->setObjectName(QStringLiteral("EditorPopup"));
    Copy1 = EditorPopup->addAction(QStringLiteral("コピー(&C)"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    Copy1->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    // Nothing is selected yet; SQLTextSelectionChange enables the entry once something is.
    Copy1->setEnabled(false);
    SelectAll1 = EditorPopup->addAction(QStringLiteral("すべてを選択(&S)"));
    SelectAll1->setObjectName(QStringLiteral("SelectAll1"));
    SelectAll1->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));

    connect(btnExit, &QPushButton::clicked, this, &TfrmMain::btnExitClick);
    connect(btnOpenExp, &QPushButton::clicked, this, &TfrmMain::btnOpenExpClick);
    connect(SQLText, &QsciScintilla::selectionChanged, this, &TfrmMain::SQLTextSelectionChange);
    connect(Copy1, &QAction::triggered, this, &TfrmMain::Copy1Click);
    connect(SelectAll1, &QAction::triggered, this, &TfrmMain::SelectAll1Click);
    connect(EditorPopup, &QMenu::aboutToShow, this, &TfrmMain::EditorPopupPopup);
    // With this policy the editor emits customContextMenuRequested instead of opening its built-in
    // menu. The position comes in the editor's coordinates, hence the mapping to the screen.
    SQLText->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SQLText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { EditorPopup->exec(SQLText->mapToGlobal(pos)); });
    // The columns follow a section while it is dragged; a released header repaints too.
    connect(tlExplan->header(), &QHeaderView::sectionResized, tlExplan, [this] { tlExplan->Refresh(); });

    SetupEditorProp();
    // A screen of up to 256 colours gets the icons drawn in its own colours.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        tlExplan->setImages(zelvar::treelist::ExplainImagesForDepth(screen->depth()));

    // 806 pixels wide, or wider where the plan's columns and a vertical scroll bar beside
    // them need more: no column header is cut at the right edge.
    const int columns = tlExplan->header()->length() + 2 * tlExplan->frameWidth() +
                        tlExplan->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tlExplan);
    const int width = std::max(806, columns);
    resize(width, 513);
    // Gives 203 to the statement and 255 to the plan; 35 is the button bar's fixed height. The
    // splitter treats the numbers as shares and adapts them to the height it really gets.
    Splitter1->setSizes({513 - 35 - 255 - 20, 255});
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out panels and task bars, so the window is centred in the
        // space that is free.
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width / 2, 513 / 2));
    }

    // This runs before main shows the window, so a message about a bad file appears ahead of it;
    // the window then comes up empty.
    openFiles(Args);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::SetupEditorProp()
{
    const QPalette pal = palette();
    // The editor sizes its fonts in points: the label's 12 pixels are given as such.
    QFont font = lblDefaultEditor->font();
    // A point is 1/72 inch: 12 pixels at 96 dpi give 12 * 72 / 96 = 9 points. The label's font has
    // to be set in pixels, because pixelSize() is -1 for a font set in points.
    font.setPointSizeF(font.pixelSize() * 72.0 / SQLText->logicalDpiY());
    auto* lexer = new ReservedWordLexer(SQLText);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    lexer->setDefaultPaper(pal.color(QPalette::Base));
    lexer->setPaper(pal.color(QPalette::Base));
    lexer->setDefaultColor(pal.color(QPalette::Text));
    // Without a style number the colour applies to all styles of the lexer, so this must come
    // before the calls for single styles, which it would otherwise overwrite.
    lexer->setColor(pal.color(QPalette::Text));
    const QColor green(0, 0x80, 0);
    for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                      QsciLexerSQL::CommentLineHash, QsciLexerSQL::CommentDocKeyword})
        lexer->setColor(green, style);
    for (int style :
         {QsciLexerSQL::Number, QsciLexerSQL::DoubleQuotedString, QsciLexerSQL::SingleQuotedString,
          QsciLexerSQL::Operator, QsciLexerSQL::Identifier, QsciLexerSQL::QuotedIdentifier})
        lexer->setColor(pal.color(QPalette::Text), style);
    lexer->setColor(QColor(0xFF, 0, 0), QsciLexerSQL::Keyword);
    SQLText->setLexer(lexer);
    // Ruler: black on silver, the caret's column in blue.
    SQLRuler->Color = QColor(0xC0, 0xC0, 0xC0);
    SQLRuler->FontColor = Qt::black;
    SQLRuler->MarkColor = Qt::blue;
    // The height follows the editor's font, with 4 pixels to spare, so a larger font on the label
    // enlarges the ruler too.
    SQLRuler->setFixedHeight(QFontMetrics(font).height() + 4);

    // Stops typing only: setText in LoadExplainFile still replaces the text, as QScintilla lifts
    // the lock for the call and restores it.
    SQLText->setReadOnly(true);
    // Without this QScintilla would keep the text as Latin-1 and lose Japanese characters in the
    // statement.
    SQLText->setUtf8(true);
    SQLText->setWrapMode(QsciScintilla::WrapNone);
    SQLText->setTabWidth(8);
    SQLText->setIndentationsUseTabs(true);
    SQLText->setAutoIndent(true);
    SQLText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SQLText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The horizontal range grows with the widest line drawn so far instead of staying at a fixed
    // width.
    SQLText->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, 1);
    // The left bar: line numbers from 1 in four digits on silver.
    SQLText->setMarginType(0, QsciScintilla::NumberMargin);
    SQLText->setMarginsFont(font);
    // The width is measured from this string in the line numbers' font, so the font has to be set
    // first.
    SQLText->setMarginWidth(0, QStringLiteral("00000"));
    SQLText->setMarginsBackgroundColor(QColor(0xC0, 0xC0, 0xC0));
    SQLText->setMarginsForegroundColor(Qt::black);
    // Margin 1 is a 4-pixel gap between the numbers and the text; margin 2, at width 0, is hidden.
    SQLText->setMarginWidth(1, 4);
    SQLText->setMarginWidth(2, 0);
    // Sloppy matching also takes a brace just before the caret, not only the one after it.
    SQLText->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    SQLText->setMatchedBraceForegroundColor(green);
    SQLText->setSelectionBackgroundColor(pal.color(QPalette::Highlight));
    SQLText->setSelectionForegroundColor(pal.color(QPalette::HighlightedText));
    SQLText->setPaper(pal.color(QPalette::Base));
    SQLText->SendScintilla(QsciScintilla::SCI_SETMARGINLEFT, 0, 5);
    SQLText->setExtraAscent(0);
}

bool TfrmMain::LoadExplainFile(const QString& FileName)
{
    // The file is read into locals, so that a failure halfway leaves the editor, the tree, the
    // title and FName untouched.
    QStringList sql;
    QList<TExplainRow> rows;
    try {
        // Three ways to fail: false means the file is no plan file, EPlanFileError a bad row with
        // its line number, and EInOutError that reading failed. Each ends in a message and false.
        if (!ReadExplainPlanFile(FileName, sql, rows)) {
            messageBox(QStringLiteral("%1 は、実行計画ファイルではありません。").arg(FileName),
                       QStringLiteral("警告"), MB_OK | MB_ICONWARNING, this);
            return false;
        }
    } catch (const EPlanFileError& e) {
        messageBox(QStringLiteral("%1 の %2 行目が不正です。\r\n%3")
                       .arg(FileName)
                       .arg(e.Line())
                       .arg(QString::fromStdString(e.what())),
                   QStringLiteral("エラー"), MB_OK | MB_ICONERROR, this);
        return false;
    } catch (const EInOutError& e) {
        messageBox(QString::fromStdString(e.what()), QStringLiteral("エラー"), MB_OK | MB_ICONERROR, this);
        return false;
    }
    // Paths keep their case: file names are case-sensitive here.
    FName = FileName;
    setWindowTitle(QStringLiteral("%1 : %2").arg(FName, kCaption));
    SQLText->setText(sql.join(u'\n'));
    SQLText->setCursorPosition(0, 0);
    ExplainInfoList = rows;
    zelvar::treelist::SetExplanView(ExplainInfoList, tlExplan);
    return true;
}

void TfrmMain::OpenInNewViewer(const QString& FileName)
{
    // The new viewer works in the program folder, so a relative name is made whole here.
    QProcess::startDetached(Param0 + QStringLiteral("/Glimra32"), {QFileInfo(FileName).absoluteFilePath()},
                            Param0);
}

void TfrmMain::openFiles(const QStringList& FileNames)
{
    // The index is the place in the whole list, skipped names included. For "a.EXP", "b.txt",
    // "c.exp", a is loaded here, b is passed over and c gets its own viewer; for "b.txt", "a.EXP"
    // this window stays as it is and a opens in a new one.
    for (qsizetype i = 0; i < FileNames.size(); ++i) {
        if (!isPlanFileName(FileNames[i])) continue;
        if (i == 0)
            LoadExplainFile(FileNames[i]);
        else
            OpenInNewViewer(FileNames[i]);
    }
}

void TfrmMain::btnExitClick()
{
    // Ends this process only; viewers started by OpenInNewViewer run detached and stay open.
    QCoreApplication::quit();
    close();
}

void TfrmMain::btnOpenExpClick()
{
    // The dialog still holds the choice of the previous run. After "/data/q1.EXP" it opens in
    // "/data"; on the first click nothing is selected and it starts in the program folder.
    const QStringList last = OpenDialog->selectedFiles();
    if (OpenDialog->directory().path().isEmpty() || last.isEmpty() || last.first().isEmpty())
        OpenDialog->setDirectory(Param0);
    else
        OpenDialog->setDirectory(QFileInfo(last.first()).absolutePath());
    if (!openDialogRunner()(*OpenDialog)) return;
    // A copy taken before selectFile alters the dialog's selection, so openFiles still gets every
    // chosen name.
    const QStringList chosen = OpenDialog->selectedFiles();
    if (chosen.isEmpty()) return;
    OpenDialog->selectFile(QFileInfo(chosen.first()).fileName());
    openFiles(chosen);
}

void TfrmMain::SQLTextSelectionChange()
{
    Copy1->setEnabled(SQLText->hasSelectedText());
}

void TfrmMain::EditorPopupPopup()
{
    // Comparing lengths is enough, because a selection as long as the text is the whole text. An
    // empty text gives 0 and 0, which disables the entry as well.
    SelectAll1->setEnabled(SQLText->selectedText().size() != SQLText->text().size());
    SQLTextSelectionChange();
}

void TfrmMain::Copy1Click()
{
    // Has to come before copy(), or it would wipe what was just copied.
    QGuiApplication::clipboard()->clear();
    SQLText->copy();
}

void TfrmMain::SelectAll1Click()
{
    const int lastLine = std::max(0, SQLText->lines() - 1);
    SQLText->setSelection(lastLine, SQLText->text(lastLine).size(), 0, 0);
}
