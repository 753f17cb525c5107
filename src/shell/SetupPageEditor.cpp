/*
 * Builds the options page for the editor's font, colours, marks and caret around FSample, the
 * page's own copy of the editor properties. LoadPage fills FSample from frmMain->EditorProp and
 * the controls from FSample; the handlers then change FSample and push it to the sample editor,
 * and StorePage copies it back. Colour elements are plain numbers from 0 to 26, used alike by the
 * name list, the enum and the default table, so these three must keep one order. Programmatic
 * changes to the font and size lists block signals, since their handlers would otherwise take them
 * for clicks.
 */
#include "SetupPageEditor.h"
#include "SetupColorButton.h"

#include "Main.h"

#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/SettingsValues.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zelvar::core;

namespace zelvar::shell {

// Walks the families once and keeps the order of the font database. The name tests come before the
// fixed-pitch query, so a dropped family is not asked about.
QStringList fixedPitchFontNames()
{
    // Whole names are compared, without regard to case: "COURIER NEW" is dropped, while a longer
    // name that merely begins with "Courier" is kept if it is fixed-pitch.
    static const QStringList dropped{QStringLiteral("Courier"), QStringLiteral("Courier New"),
                                     QStringLiteral("Lucida Console")};
    QStringList names;
    for (const QString& family : QFontDatabase::families()) {
        if (family.contains(u'@') || dropped.contains(family, Qt::CaseInsensitive)) continue;
        if (QFontDatabase::isFixedPitch(family)) names << family;
    }
    return names;
}

// Two families get short lists of their own and all others share sixteen sizes. The sizes are
// texts because selectSize looks for the font's size as text.
QStringList editorFontSizes(const QString& family)
{
    if (family.compare(QLatin1String("FixedSys"), Qt::CaseInsensitive) == 0) return {QStringLiteral("14")};
    if (family.compare(QLatin1String("Terminal"), Qt::CaseInsensitive) == 0)
        return {"4", "5", "6", "9", "10"};
    return {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};
}

// The position in this list is the element number that cmbColor hands to the colour functions. A
// new name must go in at the same place in Element and in the table of defaultEditorElementColor.
const QStringList& editorColorElements()
{
    static const QStringList items{
        "背景",         "半角英数",       "複数行コメント", "１行コメント", "全角・半角カナ",
        "数値",         "SQL予約語",      "選択文字",       "選択背景",     "文字列",
        "記号",         "アンダーライン", "改行文字",       "ＥＯＦ",       "ルーラー",
        "ルーラ(背景)", "ルーラ(マーク)", "左バー",         "左バー(背景)", "全角スペース",
        "半角スペース", "タブ文字",       "対応する括弧",   "検索強調文字", "検索強調背景",
        "ＵＲＬ",       "メールアドレス"};
    return items;
}

namespace {

// Numbers for the rows of editorColorElements, from 0 to 26. By that list eBracket is the
// multi-line comment and eComment the one-line comment; the matching bracket is eParen.
enum Element {
    eBackground,
    eAnk,
    eBracket,
    eComment,
    eDBCS,
    eInt,
    eReserve,
    eSelect,
    eSelectBk,
    eStr,
    eSymbol,
    eUnderline,
    eRetMark,
    eEofMark,
    eRuler,
    eRulerBk,
    eRulerMark,
    eLeftbar,
    eLeftbarBk,
    eDBSpace,
    eSpace,
    eTab,
    eParen,
    eHit,
    eHitBk,
    eUrl,
    eMail,
};

// Tells the four elements kept as marks in ExMarks from the rest. It returns a pointer so that
// null can mean "not a mark"; the constants are static because the pointer is used after the
// return.
const TEditorExMarks::Kind* markOf(int element)
{
    static const TEditorExMarks::Kind dbSpace = TEditorExMarks::DBSpaceMark,
                                      space = TEditorExMarks::SpaceMark, tab = TEditorExMarks::TabMark,
                                      paren = TEditorExMarks::ParenMark;
    switch (element) {
    case eDBSpace:
        return &dbSpace;
    case eSpace:
        return &space;
    case eTab:
        return &tab;
    case eParen:
        return &paren;
    default:
        return nullptr;
    }
}

} // namespace

namespace {

// Where an element's colour is kept among the settings and the hit colours; null for an
// element that has none there (the marks keep theirs apart).
QColor* elementColorSlot(TEditorSettings& s, TFountainColor& hit, int element)
{
    // The pointer leads into the caller's own s and hit. A caller that works on copies must write
    // them back, and must not keep the pointer longer than the copies live.
    switch (element) {
    case eBackground:
        return &s.View.Color;
    case eAnk:
        return &s.View.Ank.Color;
    case eDBCS:
        return &s.View.DBCS.Color;
    case eInt:
        return &s.View.Int.Color;
    case eStr:
        return &s.View.Str.Color;
    case eSymbol:
        return &s.View.Symbol.Color;
    case eUnderline:
        return &s.Marks.Underline.Color;
    case eRetMark:
        return &s.Marks.RetMark.Color;
    case eEofMark:
        return &s.Marks.EofMark.Color;
    case eRulerMark:
        return &s.Ruler.MarkColor;
    case eBracket:
        return &s.View.Bracket.Color;
    case eComment:
        return &s.View.Comment.Color;
    case eReserve:
        return &s.View.Reserve.Color;
    case eSelect:
        return &s.View.Select.Color;
    // Text and background of the selection are two elements but share one entry, as Color and
    // BkColor. The hit pair further down works the same way.
    case eSelectBk:
        return &s.View.Select.BkColor;
    // For the ruler and the left bar, Color is the background and FontColor the writing, unlike
    // the text kinds, where Color is the text itself.
    case eRuler:
        return &s.Ruler.FontColor;
    case eRulerBk:
        return &s.Ruler.Color;
    case eLeftbar:
        return &s.Leftbar.FontColor;
    case eLeftbarBk:
        return &s.Leftbar.Color;
    case eHit:
        return &hit.Color;
    case eHitBk:
        return &hit.BkColor;
    case eUrl:
        return &s.View.Url.Color;
    case eMail:
        return &s.View.Mail.Color;
    // Reached by the four marks and by numbers outside the list, such as the -1 of a combo box
    // without a selection.
    default:
        return nullptr;
    }
}

} // namespace

// Asks the marks first, then looks the element up in copies of the settings and hit colours,
// because elementColorSlot needs objects it may hand out for writing.
QColor editorElementColor(const TEditorExProp& prop, int element)
{
    if (const auto* kind = markOf(element)) return prop.ExMarks().Mark(*kind).Color;
    TEditorSettings s = prop.Settings();
    TFountainColor hit = prop.ExMarks().Hit();
    const QColor* slot = elementColorSlot(s, hit, element);
    if (!slot) return {};
    // A text kind without a colour of its own is drawn in the plain text colour.
    const bool textKind = element == eAnk || element == eDBCS || element == eInt || element == eStr ||
                          element == eSymbol || element == eUrl || element == eMail;
    // Elements outside textKind, such as eReserve, return an invalid colour as it is, and
    // showElement then disables the colour button.
    return textKind && !slot->isValid() ? s.View.FontColor : *slot;
}

// A mark is read, changed and set back on its own. Any other element is changed in local copies of
// the settings and hit colours, which are both written back at the end; a number without a slot
// returns before anything is written.
void setEditorElementColor(TEditorExProp& prop, int element, const QColor& color)
{
    if (const auto* kind = markOf(element)) {
        TEditorMark mark = prop.ExMarks().Mark(*kind);
        mark.Color = color;
        prop.ExMarks().setMark(*kind, mark);
        return;
    }
    TEditorSettings s = prop.Settings();
    TFountainColor hit = prop.ExMarks().Hit();
    QColor* slot = elementColorSlot(s, hit, element);
    if (!slot) return;
    *slot = color;
    // The background is also the background of every text kind and of hits: eleven
    // colours with the editor's own.
    if (element == eBackground) {
        // View.Select is not in this list, so the selection keeps its own background when the
        // editor's background changes.
        for (TFountainColor* f : {&s.View.Bracket, &s.View.Ank, &s.View.Comment, &s.View.DBCS, &s.View.Int,
                                  &s.View.Mail, &s.View.Reserve, &s.View.Str, &s.View.Symbol, &s.View.Url})
            f->BkColor = color;
        // This is the same field as element eHitBk, so a hit background chosen earlier is replaced
        // when the background is set after it.
        hit.BkColor = color;
    }
    // Both copies go back whichever element was set; the one not concerned just receives the
    // values it already had.
    prop.setSettings(s);
    prop.ExMarks().setHit(hit);
}

// Looks the element up by position, so element 6, the reserved words, gives clRed. The table holds
// 27 entries, one for each name in editorColorElements.
QColor defaultEditorElementColor(int element)
{
    static const TColor defaults[] = {clWindow,     clWindowText, clGreen,         clGreen,     clWindowText,
                                      clWindowText, clRed,        clHighlightText, clHighlight, clWindowText,
                                      clWindowText, clRed,        clMaroon,        clBlue,      clBlack,
                                      clSilver,     clBlue,       clBlack,         clSilver,    clGray,
                                      clGray,       clGray,       clRed,           clBlack,     clYellow,
                                      clBlue,       clBlue};
    // An index of -1 or one past the table gives an invalid colour instead of a read outside the
    // array. The cast keeps the comparison between signed numbers.
    if (element < 0 || element >= int(std::size(defaults))) return {};
    return toQColor(defaults[element]);
}

} // namespace zelvar::shell

namespace {

using namespace zelvar::shell;

// The text holds something for many of the elements to act on: both kinds of comment, full-width
// letters, numbers, a string, symbols, a tab and nested brackets. The word SELECT is there for the
// hit colours, since LoadPage sets it as the find string. The constructor decodes it as UTF-8.
const char* const SampleText = "/*\n"
                               "  社員一覧\n"
                               "*/\n"
                               "SELECT EMPNO    AS 社員番号,   -- 番号\n"
                               "       ENAME    AS 社員名,     -- 名前\n"
                               "       SAL * 12 AS 年収\n"
                               "  FROM EMP\n"
                               " WHERE DEPTNO = 10\n"
                               "   AND JOB   <> 'CLERK'\t-- タブ\n"
                               " ORDER BY (SAL + NVL(COMM, 0)) DESC;\n";

// The last selected index of the font and size lists: a selection enables Apply
// only when it differs.
int LastFontIndex = -1;
// Both indexes live outside the page object and so outlast it. LoadPage sets them anew through
// selectFont, which makes the row shown at loading the one later clicks are compared with.
int LastSizeIndex = -1;

// Most handlers copy the settings out of FSample, change one field, set them back and call
// sampleChanged. InpTeloPage is the exception: its choice stays in the control until StorePage
// reads it.
class TEditorPage : public TSetupPage {
public:
    // Creates the controls and connects them, but shows no stored values; those come with
    // LoadPage.
    explicit TEditorPage(TSetupState& state) : TSetupPage(state, 4)
    {
        auto* top = new QGridLayout(this);

        // Font and size.
        auto* fonts = new QHBoxLayout;
        FontList = new QListWidget;
        FontList->setObjectName(QStringLiteral("FontList"));
        FontList->addItems(fixedPitchFontNames());
        SizeList = new QListWidget;
        SizeList->setObjectName(QStringLiteral("SizeList"));
        SizeList->setFixedWidth(60);
        InpSize = new QLineEdit(QStringLiteral("9"));
        InpSize->setObjectName(QStringLiteral("InpSize"));
        InpSize->setFixedWidth(60);
        auto* fontCol = new QVBoxLayout;
        fontCol->addWidget(new QLabel(QStringLiteral("フォント：")));
        fontCol->addWidget(FontList);
        auto* sizeCol = new QVBoxLayout;
        sizeCol->addWidget(new QLabel(QStringLiteral("サイズ：")));
        sizeCol->addWidget(InpSize);
        sizeCol->addWidget(SizeList);
        fonts->addLayout(fontCol, 1);
        fonts->addLayout(sizeCol);
        top->addLayout(fonts, 0, 0);
        // The row change is used rather than a mouse click, so moving through the list with the
        // arrow keys updates the sample too.
        connect(FontList, &QListWidget::currentRowChanged, this, [this] { FontListClick(); });
        connect(SizeList, &QListWidget::currentRowChanged, this, [this] { SizeListClick(); });
        InpSize->installEventFilter(this);
        // textEdited comes from typing and not from setText, so filling the field from the size
        // list does not count as an edit here. The text is compared with what the field held when
        // it got the focus.
        connect(InpSize, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (text != FSizeAtEntry) Changed();
        });

        // Display marks.
        auto* marks = new QGroupBox(QStringLiteral(" 表示・非表示 "));
        auto* marksGrid = new QGridLayout(marks);
        // Object names and captions in the order of FShowBoxes. loadMarks uses the same positions
        // and ShowNonShowClick the same positions plus one, so a change of order here must be made
        // there as well.
        const std::pair<const char*, const char*> boxes[] = {{"cbUnderLine", "アンダーライン"},
                                                             {"cbRetMark", "改行文字"},
                                                             {"cbEofMark", "EOF（ファイルの末尾）"},
                                                             {"cbRuler", "ルーラー"},
                                                             {"cbLeftbar", "左バー"},
                                                             {"cbDBSpaceMark", "全角スペース"},
                                                             {"cbSpaceMark", "半角スペース"},
                                                             {"cbTabMark", "タブ文字"},
                                                             {"cbParenMark", "対応する括弧を強調する"}};
        for (int i = 0; i < 9; ++i) {
            auto* box = new QCheckBox(QString::fromUtf8(boxes[i].second));
            box->setObjectName(QLatin1String(boxes[i].first));
            FShowBoxes[i] = box;
            // The first five boxes fill column 0 and the other four column 1: box 6 goes to row 1
            // of column 1.
            marksGrid->addWidget(box, i < 5 ? i : i - 5, i < 5 ? 0 : 1);
            const int tag = i + 1;
            // clicked is not sent by setChecked, so loadMarks can set the boxes without running
            // this handler.
            connect(box, &QCheckBox::clicked, this, [this, tag] { ShowNonShowClick(tag); });
        }
        top->addWidget(marks, 0, 1);

        // Colours and text attributes.
        auto* colours = new QGroupBox(QStringLiteral(" 配色 "));
        auto* coloursRow = new QHBoxLayout(colours);
        cmbColor = new QComboBox;
        cmbColor->setObjectName(QStringLiteral("cmbColor"));
        cmbColor->addItems(editorColorElements());
        cmbColor->setMaxVisibleItems(25);
        btnEditorColor = new TSetupColorButton(QStringLiteral("btnEditorColor"), 0, zelvar::core::clWindow);
        coloursRow->addWidget(cmbColor, 1);
        coloursRow->addWidget(btnEditorColor);
        // Connected after addItems, because filling an empty combo box makes row 0 current and
        // sends this signal. The colour button must exist by now, as the handler uses it.
        connect(cmbColor, &QComboBox::currentIndexChanged, this, [this] { cmbColorChange(); });
        btnEditorColor->OnChange = [this](TSetupColorButton*) { btnEditorColorChange(); };
        auto* attributes = new QGroupBox(QStringLiteral(" 文字属性 "));
        auto* attributesRow = new QHBoxLayout(attributes);
        cbBold = new QCheckBox(QStringLiteral("太字"));
        cbBold->setObjectName(QStringLiteral("cbBold"));
        cbItalic = new QCheckBox(QStringLiteral("斜体"));
        cbItalic->setObjectName(QStringLiteral("cbItalic"));
        attributesRow->addWidget(cbBold);
        attributesRow->addWidget(cbItalic);
        connect(cbBold, &QCheckBox::clicked, this, [this] { cbBoldClick(); });
        connect(cbItalic, &QCheckBox::clicked, this, [this] { cbItalicClick(); });
        auto* colourCol = new QVBoxLayout;
        colourCol->addWidget(colours);
        colourCol->addWidget(attributes);
        top->addLayout(colourCol, 1, 0);

        // Other settings.
        auto* other = new QGroupBox(QStringLiteral(" その他設定 "));
        auto* otherGrid = new QGridLayout(other);
        gbxTabSpaceCount = new QGroupBox(QStringLiteral(" タブの文字数 "));
        gbxTabSpaceCount->setObjectName(QStringLiteral("gbxTabSpaceCount"));
        auto* tabRow = new QHBoxLayout(gbxTabSpaceCount);
        FTabGroup = new QButtonGroup(this);
        // The width doubles as the button's id, so idClicked delivers it directly and
        // FTabGroup->button(4) finds the button for a stored width of 4.
        for (int width : {2, 4, 6, 8}) {
            auto* radio = new QRadioButton(QString::number(width));
            FTabGroup->addButton(radio, width);
            tabRow->addWidget(radio);
        }
        // Gives the group a selection from the start, which stays if the stored width is none of
        // the four offered.
        FTabGroup->button(8)->setChecked(true);
        connect(FTabGroup, &QButtonGroup::idClicked, this, [this](int width) {
            TEditorSettings s = FSample.Settings();
            s.Caret.TabSpaceCount = width;
            FSample.setSettings(s);
            sampleChanged();
        });
        gbxCaretStyle = new QGroupBox(QStringLiteral(" カーソル形状"));
        gbxCaretStyle->setObjectName(QStringLiteral("gbxCaretStyle"));
        auto* caretRow = new QHBoxLayout(gbxCaretStyle);
        FCaretGroup = new QButtonGroup(this);
        auto* lineCaret = new QRadioButton(QStringLiteral("Windows風"));
        auto* blockCaret = new QRadioButton(QStringLiteral("DOS風"));
        // Ids 0 and 1 are the values StorePage writes to Caret.Style.
        FCaretGroup->addButton(lineCaret, 0);
        FCaretGroup->addButton(blockCaret, 1);
        caretRow->addWidget(lineCaret);
        caretRow->addWidget(blockCaret);
        connect(FCaretGroup, &QButtonGroup::idClicked, this, [this](int style) {
            TEditorSettings s = FSample.Settings();
            s.Caret.Style = style;
            FSample.setSettings(s);
            sampleChanged();
        });
        cbFreeCaret = new QCheckBox(QStringLiteral("フリーカーソル"));
        cbFreeCaret->setObjectName(QStringLiteral("cbFreeCaret"));
        connect(cbFreeCaret, &QCheckBox::clicked, this, [this](bool on) {
            TEditorSettings s = FSample.Settings();
            s.Caret.FreeCaret = on;
            FSample.setSettings(s);
            sampleChanged();
        });
        cbFindMark = new QCheckBox(QStringLiteral("検索文字列の強調表示"));
        cbFindMark->setObjectName(QStringLiteral("cbFindMark"));
        // The find mark belongs to ExMarks and not to the settings, so it is changed through Mark
        // and setMark.
        connect(cbFindMark, &QCheckBox::clicked, this, [this](bool on) {
            TEditorMark mark = FSample.ExMarks().Mark(TEditorExMarks::FindMark);
            mark.Visible = on;
            FSample.ExMarks().setMark(TEditorExMarks::FindMark, mark);
            sampleChanged();
        });
        otherGrid->addWidget(gbxTabSpaceCount, 0, 0);
        otherGrid->addWidget(gbxCaretStyle, 0, 1);
        otherGrid->addWidget(cbFreeCaret, 1, 0);
        otherGrid->addWidget(cbFindMark, 1, 1);
        top->addWidget(other, 1, 1);

        // The sample.
        Samples = new TEditorEx;
        Samples->setObjectName(QStringLiteral("Samples"));
        Samples->setText(QString::fromUtf8(SampleText));
        Samples->setReadOnly(true);
        Samples->setMinimumHeight(150);
        // The sample is created without a parent; putting it into the layout gives it to the page,
        // which then deletes it.
        top->addWidget(Samples, 2, 0, 1, 2);

        // Defaults and the side pane.
        auto* bottom = new QHBoxLayout;
        btnDefault = new QPushButton(QStringLiteral("既定値に戻す"));
        btnDefault->setObjectName(QStringLiteral("btnDefault"));
        connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
        auto* telo = new QGroupBox(QStringLiteral(" テーロ・ウィンドウ "));
        auto* teloRow = new QHBoxLayout(telo);
        InpTeloPage = new QComboBox;
        InpTeloPage->setObjectName(QStringLiteral("InpTeloPage"));
        InpTeloPage->addItems({QStringLiteral("ＳＱＬエクスプローラ"), QStringLiteral("お気に入り"),
                               QStringLiteral("オブジェクト・ビュー"), QStringLiteral("ＳＱＬガイド")});
        // Connected after the items are added, since the first item added becomes current and
        // would be reported as an edit.
        connect(InpTeloPage, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
        teloRow->addWidget(new QLabel(QStringLiteral("初期頁：")));
        teloRow->addWidget(InpTeloPage, 1);
        bottom->addWidget(telo, 1);
        bottom->addStretch();
        bottom->addWidget(btnDefault, 0, Qt::AlignBottom);
        top->addLayout(bottom, 3, 0, 1, 2);
        // Gives extra height to the row of the sample, so the other groups keep their size when
        // the dialog grows.
        top->setRowStretch(2, 1);
    }

    // FSample must be assigned first, because the controls below are set from it. Without a main
    // window or its EditorProp, FSample keeps what it holds and the controls show that. The dialog
    // is expected to have Loading set, as some of these calls send change signals that end in
    // Changed.
    void LoadPage() override
    {
        if (frmMain && frmMain->EditorProp) FSample.Assign(frmMain->EditorProp);
        cmbColor->setCurrentIndex(0);
        // button() returns null for a width that has no radio button, for example 3; the selection
        // then stays as it was.
        if (QAbstractButton* b = FTabGroup->button(FSample.Settings().Caret.TabSpaceCount))
            b->setChecked(true);
        btnEditorColor->SetColor(zelvar::core::fromQColor(FSample.Settings().View.Color));
        loadMarks();
        // Any style other than 0 selects the second button, so a stored 2 is shown as 1.
        FCaretGroup->button(FSample.Settings().Caret.Style != 0 ? 1 : 0)->setChecked(true);
        selectFont();
        cbBold->setChecked(FSample.font().bold());
        cbItalic->setChecked(FSample.font().italic());
        // Gives the sample some hits, so that the hit colours and the find mark can be seen in it.
        FSample.setFindString(QStringLiteral("SELECT"));
        // The setting counts from 1 and the combo box from 0: 3 selects row 2. A value outside the
        // list, such as 0 or 9, falls back to the first row.
        const int page = OptTeloPage - 1;
        InpTeloPage->setCurrentIndex(page >= 0 && page < InpTeloPage->count() ? page : 0);
        // Called outright because setCurrentIndex(0) sends no signal when row 0 is already
        // current, and the button would then keep an old default colour.
        showElement();
        applySample();
    }

    // Copies FSample into the shared editor properties. The page goes on working afterwards, as
    // Apply leaves the dialog open.
    void StorePage() override
    {
        OptTeloPage = InpTeloPage->currentIndex() + 1;
        // The word SELECT serves the sample alone. It is taken out for the Assign below, so that
        // it cannot reach the shared properties, and put back afterwards.
        FSample.setFindString(QString());
        TEditorSettings s = FSample.Settings();
        // checkedId is -1 when no button is checked, which counts as style 0 here.
        s.Caret.Style = FCaretGroup->checkedId() == 1 ? 1 : 0;
        FSample.setSettings(s);
        if (frmMain && frmMain->EditorProp) frmMain->EditorProp->Assign(&FSample);
        FSample.setFindString(QStringLiteral("SELECT"));
    }

protected:
    // Watches the size field alone and hands every other event to the base class. The focus event
    // is noted but passed on, since the field needs it too.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == InpSize) {
            if (event->type() == QEvent::FocusIn) FSizeAtEntry = InpSize->text();
            if (event->type() == QEvent::KeyPress) {
                auto* key = static_cast<QKeyEvent*>(event);
                // Key_Return is the main key and Key_Enter the one on the keypad. Returning true
                // ends the event here, so the key does not travel on to the dialog, where it could
                // press the default button.
                if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                    InpSizeEnter();
                    return true;
                }
            }
        }
        return TSetupPage::eventFilter(watched, event);
    }

private:
    // The way out for handlers of user edits. LoadPage and the size and font handlers call
    // applySample directly, because they must not report an edit in every case.
    void sampleChanged()
    {
        Changed();
        applySample();
    }
    void applySample() { FSample.AssignTo(Samples); }

    // Boxes 0 to 4 come from the settings and 5 to 8 from ExMarks. The references stay in step
    // with FSample here, since setChecked does not run the click handlers that change it.
    void loadMarks()
    {
        const TEditorSettings& s = FSample.Settings();
        const TEditorExMarks& m = FSample.ExMarks();
        FShowBoxes[0]->setChecked(s.Marks.Underline.Visible);
        FShowBoxes[1]->setChecked(s.Marks.RetMark.Visible);
        FShowBoxes[2]->setChecked(s.Marks.EofMark.Visible);
        FShowBoxes[3]->setChecked(s.Ruler.Visible);
        FShowBoxes[4]->setChecked(s.Leftbar.Visible);
        FShowBoxes[5]->setChecked(m.Mark(TEditorExMarks::DBSpaceMark).Visible);
        FShowBoxes[6]->setChecked(m.Mark(TEditorExMarks::SpaceMark).Visible);
        FShowBoxes[7]->setChecked(m.Mark(TEditorExMarks::TabMark).Visible);
        FShowBoxes[8]->setChecked(m.Mark(TEditorExMarks::ParenMark).Visible);
        cbFreeCaret->setChecked(s.Caret.FreeCaret);
        cbFindMark->setChecked(m.Mark(TEditorExMarks::FindMark).Visible);
    }

    // Selects the sample font's family and size in the lists (the size only when listed).
    void selectFont()
    {
        const QFont font = FSample.font();
        // Compares the whole name without regard to case. A family that is not in the list, for
        // example "Courier New", leaves the list without a selection.
        const auto found = FontList->findItems(font.family(), Qt::MatchFixedString);
        {
            // Without the block, the new row would run FontListClick, which sets the font again.
            // The inner braces end the block before the size list is dealt with.
            QSignalBlocker block(FontList);
            FontList->setCurrentItem(found.isEmpty() ? nullptr : found.first());
            if (!found.isEmpty()) FontList->scrollToItem(found.first());
        }
        LastFontIndex = FontList->currentRow();
        // The sizes must be filled before one is selected, because filling clears the list. This
        // also works for a family that FontList does not show.
        fillSizes(font.family());
        selectSize();
    }
    void fillSizes(const QString& family)
    {
        // Clearing and refilling can move the current row, which would otherwise reach
        // SizeListClick as if the user had chosen a size.
        QSignalBlocker block(SizeList);
        SizeList->clear();
        SizeList->addItems(editorFontSizes(family));
    }
    void selectSize()
    {
        // A font whose size is set in pixels reports -1 here, which is not in the list, so no row
        // is selected.
        const QString size = QString::number(FSample.font().pointSize());
        const auto found = SizeList->findItems(size, Qt::MatchExactly);
        QSignalBlocker block(SizeList);
        if (found.isEmpty()) {
            SizeList->setCurrentRow(-1);
        } else {
            SizeList->setCurrentItem(found.first());
            InpSize->setText(size);
        }
        // Remembers the row, or -1, so that SizeListClick can tell a new choice from the size
        // already shown.
        LastSizeIndex = SizeList->currentRow();
    }

    // Changes the family alone and keeps the point size, even if the new family does not offer it:
    // going from 12 points to Terminal, whose sizes are 4, 5, 6, 9 and 10, leaves the size list
    // without a selection and the sample font at 12.
    void FontListClick()
    {
        const int index = FontList->currentRow();
        // The row is -1 when nothing is current; item(-1) would return null.
        if (index < 0) return;
        if (index != LastFontIndex) Changed();
        LastFontIndex = index;
        const QString family = FontList->item(index)->text();
        fillSizes(family);
        // Working on a copy of the font keeps its size, bold and italic.
        QFont font = FSample.font();
        font.setFamily(family);
        FSample.setFont(font);
        selectSize();
        applySample();
    }
    void SizeListClick()
    {
        const int index = SizeList->currentRow();
        if (index < 0) return;
        if (index != LastSizeIndex) Changed();
        LastSizeIndex = index;
        // setText does not send textEdited, so whether Apply comes on is decided by the row
        // comparison above.
        InpSize->setText(SizeList->item(index)->text());
        setSampleSize(InpSize->text().toInt());
    }
    // Takes over a typed size on Return or Enter. Sizes missing from the list, such as 13, are
    // accepted, and the selection in SizeList is left alone.
    void InpSizeEnter()
    {
        const QString text = InpSize->text().trimmed();
        if (text.isEmpty()) return;
        bool ok = false;
        const int size = text.toInt(&ok);
        // "abc", "0" and "-3" all end here with the message, and the sample font stays as it was.
        if (!ok || size <= 0) {
            ShowMsg(QStringLiteral("'%1' は有効な整数値ではありません").arg(text), 1);
            return;
        }
        setSampleSize(size);
    }
    // The size must be above 0, as setPointSize requires. InpSizeEnter checks that, and the list
    // offers no other sizes.
    void setSampleSize(int size)
    {
        QFont font = FSample.font();
        font.setPointSize(size);
        FSample.setFont(font);
        applySample();
    }

    // Bold and italic go to the font and to the style of every coloured text kind.
    void setStyleBit(int bit, bool on)
    {
        // Bit 1 is bold and bit 2 italic, the values cbBoldClick and cbItalicClick pass in.
        TEditorSettings s = FSample.Settings();
        if (bit == 1)
            s.Font.setBold(on);
        else
            s.Font.setItalic(on);
        // Just the one bit is touched: a Style of 3 with bold switched off becomes 3 & ~1 = 2, so
        // italic stays. View.Url and View.Mail are not in the list and keep their style.
        for (TFountainColor* f : {&s.View.Bracket, &s.View.Ank, &s.View.Comment, &s.View.DBCS, &s.View.Int,
                                  &s.View.Reserve, &s.View.Select, &s.View.Str, &s.View.Symbol})
            f->Style = on ? (f->Style | bit) : (f->Style & ~bit);
        FSample.setSettings(s);
        sampleChanged();
    }
    void cbBoldClick() { setStyleBit(1, cbBold->isChecked()); }
    void cbItalicClick() { setStyleBit(2, cbItalic->isChecked()); }

    // Brings the colour button in line with the chosen element: its colour, the default it can go
    // back to, and whether it can be used at all.
    void showElement()
    {
        const QColor color = editorElementColor(FSample, cmbColor->currentIndex());
        btnEditorColor->setEnabled(color.isValid());
        if (color.isValid()) btnEditorColor->SetColor(zelvar::core::fromQColor(color));
        btnEditorColor->SetDefaultColor(
            zelvar::core::fromQColor(defaultEditorElementColor(cmbColor->currentIndex())));
    }
    void cmbColorChange()
    {
        Changed();
        showElement();
    }
    // Runs for the element cmbColor shows at that moment. For row 0 the colour also spreads to the
    // backgrounds of the text kinds and the hits.
    void btnEditorColorChange()
    {
        // A colour chosen or the element's default ("既定値に戻す").
        setEditorElementColor(FSample, cmbColor->currentIndex(),
                              zelvar::core::toQColor(btnEditorColor->Color()));
        sampleChanged();
    }

    // The tag is the box's position plus one, 1 to 9. Tags 1 to 5 change the copied settings and
    // must set them back; tags 6 to 9 write to ExMarks through setMark and leave the copy unused.
    void ShowNonShowClick(int tag)
    {
        const bool on = FShowBoxes[tag - 1]->isChecked();
        TEditorSettings s = FSample.Settings();
        auto setMark = [this, on](TEditorExMarks::Kind kind) {
            TEditorMark mark = FSample.ExMarks().Mark(kind);
            mark.Visible = on;
            FSample.ExMarks().setMark(kind, mark);
        };
        switch (tag) {
        case 1:
            s.Marks.Underline.Visible = on;
            FSample.setSettings(s);
            break;
        case 2:
            s.Marks.RetMark.Visible = on;
            FSample.setSettings(s);
            break;
        case 3:
            s.Marks.EofMark.Visible = on;
            FSample.setSettings(s);
            break;
        case 4:
            s.Ruler.Visible = on;
            FSample.setSettings(s);
            break;
        case 5:
            s.Leftbar.Visible = on;
            FSample.setSettings(s);
            break;
        case 6:
            setMark(TEditorExMarks::DBSpaceMark);
            break;
        case 7:
            setMark(TEditorExMarks::SpaceMark);
            break;
        case 8:
            setMark(TEditorExMarks::TabMark);
            break;
        case 9:
            setMark(TEditorExMarks::ParenMark);
            break;
        default:
            break;
        }
        sampleChanged();
    }

    // Resets the shared editor settings at once (Cancel does not undo it) and shows them.
    void btnDefaultClick()
    {
        if (!frmMain || !frmMain->EditorProp) return;
        frmMain->SetDefaultEditorProperties();
        // The copy must be taken again after the reset, or the page would still show and later
        // store the old values.
        FSample.Assign(frmMain->EditorProp);
        // Set after the Assign, so that the sample has its hits whatever find string came with the
        // shared properties.
        FSample.setFindString(QStringLiteral("SELECT"));
        // Also resets the remembered rows, so that the default font and size count as the ones
        // already shown.
        selectFont();
        cbBold->setChecked(false);
        cbItalic->setChecked(false);
        cmbColor->setCurrentIndex(0);
        // Applies to FSample, and through element 0 also to the backgrounds of the text kinds and
        // the hits.
        setEditorElementColor(FSample, 0, defaultEditorElementColor(0));
        loadMarks();
        if (QAbstractButton* b = FTabGroup->button(FSample.Settings().Caret.TabSpaceCount))
            b->setChecked(true);
        FCaretGroup->button(0)->setChecked(true);
        InpTeloPage->setCurrentIndex(0);
        showElement();
        // Loading is off during a click, so this enables Apply although the shared properties have
        // already been reset.
        sampleChanged();
    }

    // The page's working copy. Edits gather here and reach the shared properties when StorePage
    // runs.
    TEditorExProp FSample;
    QListWidget *FontList, *SizeList;
    QLineEdit* InpSize;
    // The size text at the moment the field got the focus, noted by eventFilter.
    QString FSizeAtEntry;
    QCheckBox* FShowBoxes[9];
    QComboBox* cmbColor;
    TSetupColorButton* btnEditorColor;
    QCheckBox *cbBold, *cbItalic, *cbFreeCaret, *cbFindMark;
    QGroupBox *gbxTabSpaceCount, *gbxCaretStyle;
    QButtonGroup *FTabGroup, *FCaretGroup;
    TEditorEx* Samples;
    QPushButton* btnDefault;
    QComboBox* InpTeloPage;
};

} // namespace

// The page has no parent yet, so the caller takes charge of it. It holds a reference to state,
// which must therefore live as long as the page.
TSetupPage* CreateEditorSetupPage(TSetupState& state)
{
    return new TEditorPage(state);
}
