// The SQL guide page of the side pane.
#include "sqleditor/SidePaneGuide.h"
#include "sqleditor/SQLEditor.h"
#include "sqleditor/SidePaneIcons.h"

#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "components/ListViewEx.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/GuideFiles.h"
#include "core/Settings.h"
#include "core/SettingsConnections.h"
#include "core/SettingsHistory.h"
#include "core/StrUtils.h"
#include "shell/Main.h"
#include "shell/WebLinks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelvar::sqleditor {
namespace {
// Keeps the one print hook that all guide pages share. It is a function-local static, so it exists
// from the first call on, and it is returned by reference so that setScriptPrintHook can swap it
// and Print3Click can call it in place.
ScriptPrintHook& printHook()
{
    static ScriptPrintHook hook;
    return hook;
}
} // namespace

// Gives back the hook that was set before, so that a caller can restore it later. An empty hook
// turns printing off: the pop-up then disables its print entry and Print3Click does nothing.
ScriptPrintHook setScriptPrintHook(ScriptPrintHook hook)
{
    return std::exchange(printHook(), std::move(hook));
}

// Only the part before the first dot counts. "11.2.0" gives 11 and sets both flags, "10.2" gives
// 10 and sets only the first. An empty or non-numeric version converts to 0 and sets neither.
QString syntaxSearchAddress(const QString& serverVersion)
{
    const int major = serverVersion.section(QLatin1Char('.'), 0, 0).trimmed().toInt();
    return zelvar::shell::sqlSyntaxPage(major >= 10, major >= 11);
}

void btnJumpOtnClick()
{
    zelvar::shell::SqlSyntaxSearchClick();
}

} // namespace zelvar::sqleditor

using namespace zelvar::sqleditor;

// Builds the page and wires its signals, but leaves the category box empty until
// LoadGuideCategories runs. The filter box starts disabled and is opened by the first category
// choice.
TSqlGuidePage::TSqlGuidePage(TfrmSQLEditor* editor, QWidget* parent) : QWidget(parent), Editor(editor)
{
    setObjectName(QStringLiteral("tabSQLGuide"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    root->setSpacing(2);
    auto* grid = new QGridLayout;
    root->addLayout(grid);
    lblCategory = new QLabel(QStringLiteral("分類(&B)："), this);
    InpCategory = new QComboBox(this);
    InpCategory->setObjectName(QStringLiteral("InpCategory"));
    lblCategory->setBuddy(InpCategory);
    lblCategoryFilter = new QLabel(QStringLiteral("フィルタ(&F)："), this);
    lblCategoryFilter->setObjectName(QStringLiteral("lblCategoryFilter"));
    InpCategoryFilter = new QComboBox(this);
    InpCategoryFilter->setObjectName(QStringLiteral("InpCategoryFilter"));
    InpCategoryFilter->setEditable(true);
    // The combo must not add typed text by itself, as AddGuideFilterHistory decides the order, the
    // case and the length of the list.
    InpCategoryFilter->setInsertPolicy(QComboBox::NoInsert);
    InpCategoryFilter->addItems(GuidFilterHistory);
    // Adding items to an empty combo makes the first one current, so index and text are reset to
    // start without a filter.
    InpCategoryFilter->setCurrentIndex(-1);
    InpCategoryFilter->setEditText(QString());
    lblCategoryFilter->setBuddy(InpCategoryFilter);
    lblCategoryFilter->setEnabled(false);
    InpCategoryFilter->setEnabled(false);
    grid->addWidget(lblCategory, 0, 0);
    grid->addWidget(InpCategory, 0, 1);
    grid->addWidget(lblCategoryFilter, 1, 0);
    grid->addWidget(InpCategoryFilter, 1, 1);
    grid->setColumnStretch(1, 1);

    HSplitter5 = new QSplitter(Qt::Vertical, this);
    HSplitter5->setObjectName(QStringLiteral("HSplitter5"));
    HSplitter5->setChildrenCollapsible(false);
    root->addWidget(HSplitter5, 1);
    lvGuide = new TListViewEx(HSplitter5);
    lvGuide->setObjectName(QStringLiteral("lvGuide"));
    lvGuide->setHeaderLabels({QStringLiteral("ガイド名"), QStringLiteral("コメント")});
    lvGuide->setRootIsDecorated(false);
    lvGuide->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvGuide->setMinimumHeight(50);
    // A stored width of zero or less means there is nothing to restore, and the column keeps its
    // default width.
    if (OptColumnWidth3 > 0) lvGuide->setColumnWidth(0, OptColumnWidth3);
    auto* textPanel = new QWidget(HSplitter5);
    auto* textLayout = new QVBoxLayout(textPanel);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    lblSelGuid = new QLabel(textPanel);
    lblSelGuid->setObjectName(QStringLiteral("lblSelGuid"));
    textLayout->addWidget(lblSelGuid);
    GuideText = new TEditorEx(textPanel);
    GuideText->setObjectName(QStringLiteral("GuideText"));
    GuideText->setReadOnly(true);
    GuideText->setWrapMode(QsciScintilla::WrapNone);
    GuideText->setContextMenuPolicy(Qt::CustomContextMenu);
    textLayout->addWidget(GuideText, 1);
    HSplitter5->addWidget(lvGuide);
    HSplitter5->addWidget(textPanel);

    GuideTextPopup = new QMenu(this);
    GuideTextPopup->setObjectName(QStringLiteral("GuideTextPopup"));
    Print3 = GuideTextPopup->addAction(QStringLiteral("印刷(&P)"));
    Print3->setObjectName(QStringLiteral("Print3"));
    Copy3 = GuideTextPopup->addAction(QStringLiteral("コピー(&C)"));
    Copy3->setObjectName(QStringLiteral("Copy3"));
    Copy3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    Copy3->setEnabled(false);
    SelectAll3 = GuideTextPopup->addAction(QStringLiteral("すべてを選択(&S)"));
    SelectAll3->setObjectName(QStringLiteral("SelectAll3"));
    SelectAll3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(Print3, &QAction::triggered, this, [this] { Print3Click(); });
    connect(Copy3, &QAction::triggered, this, [this] { Copy3Click(); });
    connect(SelectAll3, &QAction::triggered, this, [this] { SelectAll3Click(); });
    connect(GuideText, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        GuideTextPopupPopup();
        GuideTextPopup->popup(GuideText->mapToGlobal(pos));
    });
    connect(GuideText, &QsciScintilla::selectionChanged, this,
            [this] { Copy3->setEnabled(GuideText->hasSelectedText()); });
    connect(GuideText, &QsciScintillaBase::SCN_DOUBLECLICK, this, [this](int, int, int) {
        if (frmMain) frmMain->SelectEditorToken(GuideText);
    });

    // The activated signal comes only from a choice by the user, so filling the box or setting its
    // index in code does not refill the guide list.
    connect(InpCategory, &QComboBox::activated, this, [this] { InpCategoryCloseUp(); });
    connect(InpCategoryFilter, &QComboBox::textActivated, this,
            [this](const QString& text) { InpCategoryFilterCloseUp(text); });
    InpCategoryFilter->lineEdit()->installEventFilter(this);
    // FillGuideList raises FChanging while it rebuilds the list, so that clearing the rows is not
    // taken for the choice of a topic.
    connect(lvGuide, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!FChanging) lvGuideChange();
    });
}

// Starts from the main window's editor settings and then overrides what does not suit a small
// read-only view. AssignTo has to come first, because the settings are read back from GuideText
// before they are changed. The shown topic becomes the only reserve word, so its name stands out
// in the text; before a topic is chosen the list is empty.
void TSqlGuidePage::ApplyGuideSettings()
{
    if (frmMain && frmMain->EditorProp) frmMain->EditorProp->AssignTo(GuideText);
    TEditorSettings s = GuideText->Settings();
    s.Ruler.Visible = false;
    s.Leftbar.Visible = false;
    s.WrapOption.WordWrap = false;
    s.View.Bracket.Color = Qt::blue;
    s.ReserveWords = ShownTopic.isEmpty() ? QStringList() : QStringList{ShownTopic};
    GuideText->setSettings(s);
    GuideText->setReadOnly(true);
}

// Each entry shows the caption and carries the category key as its data, which FillGuideList
// compares later. No category is selected afterwards, so the guide list stays as it is until the
// user picks one.
void TSqlGuidePage::LoadGuideCategories()
{
    CategoriesLoaded = true;
    LoadSqlGuideIndex();
    InpCategory->clear();
    for (const TCategoryInfo& c : std::as_const(SqlGuideIndex))
        InpCategory->addItem(c.Caption, c.CategoryKey);
    InpCategory->setCurrentIndex(-1);
}

// Applies the current category and filter together; both boxes and the Enter key end up here.
// Without a category it returns at once, so a filter alone never fills the list.
void TSqlGuidePage::InpCategoryCloseUp()
{
    if (InpCategory->currentIndex() < 0) return;
    lblCategoryFilter->setEnabled(true);
    InpCategoryFilter->setEnabled(true);
    lblSelGuid->clear();
    GuideText->clear();
    FillGuideList(InpCategoryFilter->currentText());
}

void TSqlGuidePage::InpCategoryFilterEnter()
{
    InpCategoryCloseUp();
    AddGuideFilterHistory();
}

// Moves the filter text to the front of the history in upper case, so spellings that differ only
// in case share one entry. With A, B, C stored, entering "b" gives B, A, C. The oldest entries
// beyond 32 are dropped, and an empty text is not stored.
void TSqlGuidePage::AddGuideFilterHistory()
{
    const QString text = InpCategoryFilter->currentText();
    if (text.isEmpty()) return;
    const QString upper = text.toUpper();
    GuidFilterHistory.removeOne(upper);
    GuidFilterHistory.prepend(upper);
    while (GuidFilterHistory.size() > 32)
        GuidFilterHistory.removeLast();
    // Clearing the combo also empties its edit field, so the text is put back after the items are
    // added.
    InpCategoryFilter->clear();
    InpCategoryFilter->addItems(GuidFilterHistory);
    InpCategoryFilter->setCurrentIndex(0);
    InpCategoryFilter->setEditText(upper);
}

// The special clear entry is a command and not a filter: it cuts the history down to that entry
// alone, saves it, and empties the edit field so that its caption is not used as filter text.
// Other entries are applied like a category choice.
void TSqlGuidePage::InpCategoryFilterCloseUp(const QString& chosen)
{
    if (chosen != zelvar::core::FilterClearItem) {
        InpCategoryCloseUp();
        return;
    }
    GuidFilterHistory = {zelvar::core::FilterClearItem};
    SaveGuidFilterItems();
    InpCategoryFilter->clear();
    InpCategoryFilter->addItems(GuidFilterHistory);
    InpCategoryFilter->setEditText(QString());
}

// Each section has the form category|name|comment. The key "ALL" lets every category through, and
// the filter matches anywhere in the name regardless of case, so "sel" finds "SELECT". An empty
// filter keeps all names.
void TSqlGuidePage::FillGuideList(const QString& filter)
{
    const QString key = InpCategory->currentData().toString();
    const bool all = key == QLatin1String("ALL");
    const QString upperFilter = filter.toUpper();
    const QString bar = QStringLiteral("|");
    const QIcon icon = sidePaneIcon(siGuideTopic);
    FChanging = true;
    lvGuide->clear();
    QList<QTreeWidgetItem*> items;
    for (const QString& section : std::as_const(SqlGuideSections)) {
        const QString category = GetDelimitedItem(section, bar, 0);
        const QString name = GetDelimitedItem(section, bar, 1);
        if (!all && category != key) continue;
        if (!upperFilter.isEmpty() && !name.toUpper().contains(upperFilter)) continue;
        auto* item = new QTreeWidgetItem({name, GetDelimitedItem(section, bar, 2)});
        item->setIcon(0, icon);
        items << item;
    }
    lvGuide->addTopLevelItems(items);
    FChanging = false;
}

// Shows the topic of the current row. A row whose name equals ShownTopic is skipped, so the text
// is not loaded again.
void TSqlGuidePage::lvGuideChange()
{
    QTreeWidgetItem* item = lvGuide->currentItem();
    if (!item || item->text(0) == ShownTopic) return;
    // Must be set before ApplyGuideSettings, which takes the reserve word from it.
    ShownTopic = item->text(0);
    lblSelGuid->setText(item->text(0) + QStringLiteral("： ") + item->text(1));
    ApplyGuideSettings();
    QStringList lines;
    // This runs inside a Qt signal, and exceptions must not travel through Qt's event handling, so
    // a read error ends here as a message.
    try {
        if (!ReadSqlGuideTopic(ShownTopic.toUpper(), lines)) return;
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()), 1);
        return;
    }
    GuideText->setText(lines.join(QStringLiteral("\n")));
    // Has to follow setText, since the colouring is attached to ranges of the text now loaded. The
    // two characters are the full-width less-than and greater-than signs.
    zelvar::sqleditor::colourBracketTexts(GuideText, QChar(0xFF1C), QChar(0xFF1E), Qt::blue);
    if (frmMain)
        frmMain->GotoEditorPosition(GuideText, 0, 0);
    else
        GuideText->setCursorPosition(0, 0);
}

// Sets the entries just before the menu opens. Select-all is off once the selection covers the
// whole text, and also for an empty text, as 0 is not less than 0. Printing needs both a hook and
// some text.
void TSqlGuidePage::GuideTextPopupPopup()
{
    SelectAll3->setEnabled(GuideText->selectedText().length() < GuideText->text().length());
    Copy3->setEnabled(GuideText->hasSelectedText());
    Print3->setEnabled(static_cast<bool>(printHook()) && GuideText->length() > 0);
}

void TSqlGuidePage::Print3Click()
{
    if (auto& hook = printHook())
        hook(Editor, lblSelGuid->text(), GuideText->text().split(QLatin1Char('\n')));
}

void TSqlGuidePage::Copy3Click()
{
    QApplication::clipboard()->clear();
    GuideText->copy();
}

void TSqlGuidePage::SelectAll3Click()
{
    // Setting the cursor drops the selection, so the second selectAll is the one that leaves the
    // text selected.
    GuideText->selectAll();
    GuideText->setCursorPosition(0, 0);
    GuideText->selectAll();
}

// Catches Return and the keypad's Enter in the filter's edit field. Returning true consumes the
// key, so the line edit and the combo do not handle it as well; all other events pass on.
bool TSqlGuidePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == InpCategoryFilter->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            InpCategoryFilterEnter();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace zelvar::sqleditor {

// Colours each bracketed text, brackets included, with an indicator that changes only the text
// colour and so lies over the lexer's styles. Pairs do not nest: a second opening bracket restarts
// the range, and a closing one without an opening is ignored.
void colourBracketTexts(QsciScintilla* editor, QChar open, QChar close, const QColor& color)
{
    editor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, GuideBracketIndicator,
                          QsciScintillaBase::INDIC_TEXTFORE);
    editor->SendScintilla(QsciScintillaBase::SCI_INDICSETFORE, GuideBracketIndicator, color);
    editor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, GuideBracketIndicator);
    // Removes the marks of an earlier call, so the function can be run again on the same editor.
    editor->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0UL, long(editor->length()));
    // Document positions count UTF-8 bytes; walk the text once, counting them.
    const QString text = editor->text();
    long pos = 0;
    long from = -1;
    for (const QChar c : text) {
        // A surrogate counts 2, so that a pair adds up to the 4 bytes of its UTF-8 form. For
        // "a＜b＞" the opening bracket is at 1 and the closing one at 5 with width 3, so the fill
        // starts at 1 and is 5 + 3 - 1 = 7 bytes long.
        const long width = c.isSurrogate() ? 2 : c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
        // A bracket left open at the end of a line is dropped, so it cannot colour the lines
        // below.
        if (c == QLatin1Char('\n')) {
            from = -1;
        } else if (c == open) {
            from = pos;
        } else if (c == close && from >= 0) {
            editor->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from),
                                  pos + width - from);
            from = -1;
        }
        pos += width;
    }
}

} // namespace zelvar::sqleditor
