/*
 * Runs the query designer's options dialog, which moves settings between its controls and the
 * global OptBuilder variables and passes them on to the open SQL editors. The constructor builds
 * the controls, and FormCreate then loads the saved settings into them. User edits reach
 * ControlChange, which enables Apply; OK and Apply share storeSettings, which copies the controls
 * to the globals, saves them and has the editors apply them. A picked colour is written to its
 * global at once by ColorButtonChange. The colour button and radio group report only choices made
 * by the user, so filling them from code does not look like an edit.
 */
#include "sqleditor/DesignerPreferences.h"

#include "components/NumberEdit.h"
#include "core/SettingsEditor.h"
#include "shell/Main.h"
#include "sqleditor/DesignGrid.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/QueryDesigner.h"
#include "sqleditor/SQLEditor.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

using zelvar::core::fromQColor;
using zelvar::core::toQColor;

// Holds the dialog built last for as long as it lives, and null before the first one is built.
TfrmPreferences* frmPreferences = nullptr;

namespace zelvar::sqleditor {
namespace {

// The function-local static is built on first use, so it is ready whatever the order in which
// other files' globals are set up. The reference lets setColorChooser replace the stored value.
ColorChooser& colorChooser()
{
    static ColorChooser chooser;
    return chooser;
}

// A chooser set through setColorChooser takes the place of Qt's colour dialog. Returns false when
// the user cancels, which Qt reports as an invalid colour, and then leaves color unchanged.
bool chooseColor(QWidget* parent, QColor& color)
{
    if (colorChooser()) return colorChooser()(parent, color);
    const QColor chosen = QColorDialog::getColor(color, parent, QStringLiteral("色の設定"));
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
}

// Draws the framed colour sample used as icon by the button and its menu. Its 24 by 14 pixels
// match the icon size set in the TColorPickerButton constructor.
QIcon swatch(const QColor& color)
{
    QPixmap pm(24, 14);
    pm.fill(color);
    QPainter p(&pm);
    p.setPen(Qt::black);
    // A one-pixel outline reaches one pixel beyond the given width and height, so 23 by 13 keeps
    // the right and bottom edges inside the pixmap.
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}

// The named colours the drop-down offers, with their Japanese names.
struct NamedColor {
    TColor color;
    // Held as UTF-8 and read with QString::fromUtf8; a Latin-1 conversion would garble the names.
    const char* name;
};
// The menu lists the colours in this order.
constexpr NamedColor kNamedColors[] = {
    {zelvar::core::clBlack, "黒"},       {zelvar::core::clMaroon, "茶"},    {zelvar::core::clGreen, "緑"},
    {zelvar::core::clOlive, "オリーブ"}, {zelvar::core::clNavy, "紺"},      {zelvar::core::clPurple, "紫"},
    {zelvar::core::clTeal, "青緑"},      {zelvar::core::clGray, "灰色"},    {zelvar::core::clSilver, "銀色"},
    {zelvar::core::clRed, "赤"},         {zelvar::core::clLime, "黄緑"},    {zelvar::core::clYellow, "黄"},
    {zelvar::core::clBlue, "青"},        {zelvar::core::clFuchsia, "赤紫"}, {zelvar::core::clAqua, "水色"},
    {zelvar::core::clWhite, "白"},
};

// The position in this list is the number stored in the case settings: 0 lower case, 1 upper case,
// 2 first letter of each word. Reordering it would change the meaning of settings already saved.
const QStringList kCases = {QStringLiteral("小文字"), QStringLiteral("大文字"),
                            QStringLiteral("単語の先頭を大文字")};

// Repaints the diagrams of the open editors so that join lines show the link colour.
void repaintDiagrams()
{
    // An editor whose diagram has not been created has a null QBArea and is passed over.
    for (TfrmSQLEditor* editor : openSqlEditors())
        if (editor->QBArea) editor->QBArea->Canvas()->update();
}

} // namespace

// Returns the chooser that was in place, so the caller can put it back afterwards. Setting an
// empty one brings Qt's own dialog back.
ColorChooser setColorChooser(ColorChooser chooser)
{
    ColorChooser previous = std::move(colorChooser());
    colorChooser() = std::move(chooser);
    return previous;
}

// The dialog's result is not needed here, because the OK and Apply handlers have already stored
// the settings by the time it closes.
void showDesignerPreferences(QWidget* owner)
{
    TfrmPreferences dialog(owner);
    execDesignerDialog(&dialog);
}

} // namespace zelvar::sqleditor

// --- TColorPickerButton ------------------------------------------------------------------------

TColorPickerButton::TColorPickerButton(const QString& caption, TColor defaultColor, QWidget* parent)
    : QToolButton(parent), FColor(defaultColor), FDefault(defaultColor)
{
    // The menu is the whole interface of the button: with InstantPopup a click opens it directly.
    // It holds the named colours, then the free choice and the return to the default.
    setText(caption);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setIconSize(QSize(24, 14));
    ColorMenu = new QMenu(this);
    ColorMenu->setObjectName(QStringLiteral("ColorMenu"));
    for (const auto& named : zelvar::sqleditor::kNamedColors) {
        // Copied so that the lambda, which runs long after the loop, holds its own value.
        const TColor color = named.color;
        QAction* a =
            ColorMenu->addAction(zelvar::sqleditor::swatch(toQColor(color)), QString::fromUtf8(named.name));
        connect(a, &QAction::triggered, this, [this, color] { ChooseColor(color); });
    }
    ColorMenu->addSeparator();
    MoreColors = ColorMenu->addAction(QStringLiteral("その他の色..."));
    MoreColors->setObjectName(QStringLiteral("MoreColors"));
    connect(MoreColors, &QAction::triggered, this, [this] { MoreColorsClick(); });
    DefaultColorItem = ColorMenu->addAction(QStringLiteral("既定値に戻す"));
    DefaultColorItem->setObjectName(QStringLiteral("DefaultColorItem"));
    connect(DefaultColorItem, &QAction::triggered, this, [this] { DefaultColorClick(); });
    setMenu(ColorMenu);
    // Needed because the constructor sets FColor directly, without SetColor, and the icon would
    // otherwise stay empty.
    showColor();
}

// Changes the colour and icon without calling OnChange. FormCreate relies on this to load colours
// without triggering ColorButtonChange.
void TColorPickerButton::SetColor(TColor color)
{
    FColor = color;
    showColor();
}

// The path for a choice made by the user: the colour is set first, so an OnChange handler that
// asks for Color() gets the new one.
void TColorPickerButton::ChooseColor(TColor color)
{
    SetColor(color);
    if (OnChange) OnChange(this);
}

// Starts the chooser at the current colour. If it is cancelled, the colour stays and OnChange is
// not called.
void TColorPickerButton::MoreColorsClick()
{
    QColor color = toQColor(FColor);
    if (zelvar::sqleditor::chooseColor(this, color)) ChooseColor(fromQColor(color));
}

// Goes through ChooseColor, so OnChange is called even when the default colour is already set.
void TColorPickerButton::DefaultColorClick()
{
    ChooseColor(FDefault);
}

void TColorPickerButton::showColor()
{
    setIcon(zelvar::sqleditor::swatch(toQColor(FColor)));
}

// --- TPrefsRadioGroup --------------------------------------------------------------------------

TPrefsRadioGroup::TPrefsRadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], this);
        radio->setObjectName(QStringLiteral("Item%1").arg(i));
        // The button's id is its position in items, the same number that ItemIndex returns.
        group->addButton(radio, i);
        layout->addWidget(radio);
        FItems << radio;
    }
    layout->addStretch();
    // idClicked follows a click and not setChecked, so SetItemIndex never calls OnClick. OnClick
    // is tested at the time of the click because the owner assigns it after construction.
    connect(group, &QButtonGroup::idClicked, this, [this](int) {
        if (OnClick) OnClick();
    });
}

// Returns -1 while no button is checked, which is the state of a new group until SetItemIndex or a
// click.
int TPrefsRadioGroup::ItemIndex() const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i]->isChecked()) return i;
    return -1;
}

// value() gives null for an index outside the list, so such an index is ignored and the earlier
// choice stays.
void TPrefsRadioGroup::SetItemIndex(int index)
{
    if (QRadioButton* radio = FItems.value(index)) radio->setChecked(true);
}

// --- TfrmPreferences ---------------------------------------------------------------------------

TfrmPreferences::TfrmPreferences(QWidget* owner) : QDialog(owner)
{
    frmPreferences = this;
    buildForm();
    FormCreate();
}

TfrmPreferences::~TfrmPreferences()
{
    // Clears the global only if it still points here, so that destroying an older dialog does not
    // disconnect a newer one.
    if (frmPreferences == this) frmPreferences = nullptr;
}

// Creates both pages and the button row, without values. The four helpers below give each control
// its object name, and those for radio groups, check boxes and number fields also tie it to
// ControlChange, so a control made another way needs that link added by hand.
void TfrmPreferences::buildForm()
{
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(QStringLiteral("オプション"));
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    root->addWidget(PageControl, 1);

    auto radio = [this](QWidget* page, const char* name, const QString& title, const QStringList& items) {
        auto* g = new TPrefsRadioGroup(title, items, page);
        g->setObjectName(QLatin1String(name));
        g->OnClick = [this] { ControlChange(); };
        return g;
    };
    auto check = [this](QWidget* page, const char* name, const QString& text) {
        auto* c = new QCheckBox(text, page);
        c->setObjectName(QLatin1String(name));
        // clicked is used and not toggled, so that setChecked in FormCreate does not count as an
        // edit.
        connect(c, &QCheckBox::clicked, this, [this] { ControlChange(); });
        return c;
    };
    auto number = [this](QWidget* page, const char* name, int min, int max) {
        auto* n = new TNumberEdit(page);
        n->setObjectName(QLatin1String(name));
        n->SetMin(min);
        n->SetMax(max);
        n->SetLimit(true);
        n->setFixedWidth(60);
        n->OnChange = [this](QObject*) { ControlChange(); };
        return n;
    };
    auto label = [](QWidget* page, const char* name, const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, page);
        l->setObjectName(QLatin1String(name));
        // With a buddy set, the label's shortcut letter moves the focus to the number field, as
        // Alt+U does for the line length.
        l->setBuddy(buddy);
        return l;
    };

    // The basic page: how the statement is written.
    tsBasic = new QWidget(PageControl);
    tsBasic->setObjectName(QStringLiteral("tsBasic"));
    PageControl->addTab(tsBasic, QStringLiteral(" 基  本 "));
    auto* basic = new QGridLayout(tsBasic);
    rgKeywordCase =
        radio(tsBasic, "rgKeywordCase", QStringLiteral(" キーワード(&K) "), zelvar::sqleditor::kCases);
    rgTableCase =
        radio(tsBasic, "rgTableCase", QStringLiteral(" 表・ビュー名(&T) "), zelvar::sqleditor::kCases);
    rgItemCase = radio(tsBasic, "rgItemCase", QStringLiteral(" 列名(&M) "), zelvar::sqleditor::kCases);
    rgKeywordAlign = radio(tsBasic, "rgKeywordAlign", QStringLiteral(" キーワードの位置揃え(&I) "),
                           {QStringLiteral("左側に揃える"), QStringLiteral("右側に揃える")});
    const QStringList place = {QStringLiteral("アイテムの前"), QStringLiteral("アイテムの後")};
    rgCommaSeparator = radio(tsBasic, "rgCommaSeparator", QStringLiteral(" カンマ（，）の位置(&D) "), place);
    rgAndSeparator = radio(tsBasic, "rgAndSeparator", QStringLiteral(" AND/ORの位置(&B) "), place);
    basic->addWidget(rgKeywordCase, 0, 0);
    basic->addWidget(rgTableCase, 0, 1);
    basic->addWidget(rgItemCase, 0, 2);
    basic->addWidget(rgKeywordAlign, 1, 0);
    basic->addWidget(rgCommaSeparator, 1, 1);
    basic->addWidget(rgAndSeparator, 1, 2);
    auto* layoutBox = new QGroupBox(QStringLiteral(" レイアウト "), tsBasic);
    auto* layoutGrid = new QGridLayout(layoutBox);
    cbSeparateLine = check(layoutBox, "cbSeparateLine", QStringLiteral("キーワードを別行にする(&L)"));
    cbSingleItem = check(layoutBox, "cbSingleItem", QStringLiteral("１行１アイテムにする(&S)"));
    // This is a second connection on the same signal. check() has already connected ControlChange,
    // so both run on each click, ControlChange first.
    connect(cbSingleItem, &QCheckBox::clicked, this, [this] { cbSingleItemClick(); });
    // storeSettings clamps to the same limits, 10 and 100; change both places together. The same
    // goes for the table width and the spacing below.
    InpRightMargin = number(layoutBox, "InpRightMargin", 10, 100);
    lblRightMargin = label(layoutBox, "lblRightMargin", QStringLiteral("１行の文字数(&U)："), InpRightMargin);
    cbAddOwner = check(layoutBox, "cbAddOwner", QStringLiteral("スキーマ名を常に付ける(&Y)"));
    cbOraSyntaxUsed = check(layoutBox, "cbOraSyntaxUsed", QStringLiteral("Oracle構文を使う(&O)"));
    layoutGrid->addWidget(cbSeparateLine, 0, 0);
    layoutGrid->addWidget(cbAddOwner, 0, 1, 1, 2);
    layoutGrid->addWidget(cbSingleItem, 1, 0);
    layoutGrid->addWidget(cbOraSyntaxUsed, 1, 1, 1, 2);
    auto* marginRow = new QHBoxLayout;
    marginRow->addSpacing(20);
    marginRow->addWidget(lblRightMargin);
    marginRow->addWidget(InpRightMargin);
    marginRow->addStretch();
    layoutGrid->addLayout(marginRow, 2, 0);
    basic->addWidget(layoutBox, 2, 0, 1, 3);
    basic->setRowStretch(3, 1);

    // The advanced page: aliases, table windows, the grid and the diagram.
    tsAdvanced = new QWidget(PageControl);
    tsAdvanced->setObjectName(QStringLiteral("tsAdvanced"));
    PageControl->addTab(tsAdvanced, QStringLiteral(" 高度な設定 "));
    auto* advanced = new QGridLayout(tsAdvanced);
    auto* aliasBox = new QGroupBox(QStringLiteral(" 別名 "), tsAdvanced);
    auto* aliasRow = new QHBoxLayout(aliasBox);
    // The stored alias method is the position in this list, 0 for no automatic alias, so a new
    // method belongs at the end.
    rgAliasMethod = radio(aliasBox, "rgAliasMethod", QStringLiteral(" 命名方法(&H) "),
                          {QStringLiteral("自動生成しない"), QStringLiteral("アルファベット順 ( A,B,C ... )"),
                           QStringLiteral("先頭１文字 ( Employees → E )")});
    rgAliasCase =
        radio(aliasBox, "rgAliasCase", QStringLiteral(" 文字の設定(&B) "), zelvar::sqleditor::kCases);
    aliasRow->addWidget(rgAliasMethod, 1);
    aliasRow->addWidget(rgAliasCase, 1);
    advanced->addWidget(aliasBox, 0, 0, 1, 2);

    auto* tableBox = new QGroupBox(QStringLiteral(" テーブル "), tsAdvanced);
    auto* tableGrid = new QGridLayout(tableBox);
    rgEmphasis = radio(tableBox, "rgEmphasis", QStringLiteral(" 列名の強調表示(&P) "),
                       {QStringLiteral("主キー"), QStringLiteral("リンク列")});
    rgArrangement = radio(tableBox, "rgArrangement", QStringLiteral(" テーブルの配置方法(&R) "),
                          {QStringLiteral("横に並べる"), QStringLiteral("縦に並べる")});
    // This replaces the handler that radio() assigned, since OnClick holds just one. That is why
    // rgArrangementClick calls ControlChange itself.
    rgArrangement->OnClick = [this] { rgArrangementClick(); };
    InpDefTblWidth = number(tableBox, "InpDefTblWidth", 90, 200);
    lblTblWidth = label(tableBox, "lblTblWidth", QStringLiteral("幅："), InpDefTblWidth);
    InpCrevice = number(tableBox, "InpCrevice", 10, 100);
    lblCrevice = label(tableBox, "lblCrevice", QStringLiteral("間隔："), InpCrevice);
    cbItemHeight = check(tableBox, "cbItemHeight", QStringLiteral("列の高さに合せる"));
    cbTextWidth = check(tableBox, "cbTextWidth", QStringLiteral("列名の最大幅にあわせる"));
    connect(cbTextWidth, &QCheckBox::clicked, this, [this] { cbTextWidthClick(); });
    tableGrid->addWidget(rgEmphasis, 0, 0, 1, 2);
    tableGrid->addWidget(rgArrangement, 0, 2, 1, 2);
    tableGrid->addWidget(lblTblWidth, 1, 0);
    tableGrid->addWidget(InpDefTblWidth, 1, 1);
    tableGrid->addWidget(cbTextWidth, 1, 2, 1, 2);
    tableGrid->addWidget(lblCrevice, 2, 0);
    tableGrid->addWidget(InpCrevice, 2, 1);
    tableGrid->addWidget(cbItemHeight, 2, 2, 1, 2);
    advanced->addWidget(tableBox, 1, 0, 1, 2);

    auto* gridBox = new QGroupBox(QStringLiteral(" デザイングリッド "), tsAdvanced);
    auto* gridRow = new QVBoxLayout(gridBox);
    cbGridStyle = check(gridBox, "cbGridStyle", QStringLiteral("ストライプ表示"));
    // The colour given here is the one the default menu item returns to. The colour first shown
    // comes from the settings, through FormCreate.
    btnStripColor = new TColorPickerButton(QStringLiteral("ストライプの色："), zelvar::core::clAqua, gridBox);
    btnStripColor->setObjectName(QStringLiteral("btnStripColor"));
    gridRow->addWidget(cbGridStyle);
    gridRow->addWidget(btnStripColor, 0, Qt::AlignLeft);
    advanced->addWidget(gridBox, 2, 0);

    auto* linkBox = new QGroupBox(QStringLiteral(" リンク線 "), tsAdvanced);
    auto* linkRow = new QVBoxLayout(linkBox);
    cbAutoLink = check(linkBox, "cbAutoLink", QStringLiteral("自動でリンクを張る"));
    connect(cbAutoLink, &QCheckBox::clicked, this, [this] { cbAutoLinkClick(); });
    btnLinkColor = new TColorPickerButton(QStringLiteral("リンク線の色："), zelvar::core::clBlack, linkBox);
    btnLinkColor->setObjectName(QStringLiteral("btnLinkColor"));
    linkRow->addWidget(cbAutoLink);
    linkRow->addWidget(btnLinkColor, 0, Qt::AlignLeft);
    advanced->addWidget(linkBox, 2, 1);

    auto* diagramBox = new QGroupBox(QStringLiteral(" ダイアグラム "), tsAdvanced);
    auto* diagramRow = new QHBoxLayout(diagramBox);
    btnDiagramColor = new TColorPickerButton(QStringLiteral("色："), zelvar::core::clSilver, diagramBox);
    btnDiagramColor->setObjectName(QStringLiteral("btnDiagramColor"));
    diagramRow->addWidget(btnDiagramColor);
    diagramRow->addStretch();
    advanced->addWidget(diagramBox, 3, 0, 1, 2);
    advanced->setRowStretch(4, 1);
    // The three colour buttons share one handler, which tells them apart by pointer. A further
    // button must be added both to this list and to ColorButtonChange.
    for (TColorPickerButton* b : {btnStripColor, btnLinkColor, btnDiagramColor})
        b->OnChange = [this](TColorPickerButton* button) { ColorButtonChange(button); };

    auto* bottom = new QHBoxLayout;
    root->addLayout(bottom);
    lblLogo = new QLabel(QStringLiteral("Zelvar"), this);
    lblLogo->setObjectName(QStringLiteral("lblLogo"));
    QFont logo = lblLogo->font();
    logo.setBold(true);
    logo.setItalic(true);
    logo.setPointSize(logo.pointSize() + 3);
    lblLogo->setFont(logo);
    lblLogo->setStyleSheet(QStringLiteral("color: gray;"));
    bottom->addWidget(lblLogo);
    bottom->addStretch();
    auto button = [this, bottom](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Qt makes a dialog's push buttons auto-default, so a focused one would take the Enter
        // key. With that off, Enter goes to OK, which is made the default below.
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    btnOK = button("btnOK", QStringLiteral("&OK"));
    btnOK->setDefault(true);
    btnCancel = button("btnCancel", QStringLiteral("キャンセル(&C)"));
    btnApply = button("btnApply", QStringLiteral("適用(&A)"));
    btnHelp = button("btnHelp", QStringLiteral("ヘルプ(&H)"));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
}

// Reads the saved settings into the globals and then fills the controls from them, so the dialog
// opens with the stored state. It must run after buildForm, which creates the controls.
void TfrmPreferences::FormCreate()
{
    LoadBuilderSettings();
    // While this is set, ControlChange ignores any control that reports being filled as a change.
    FLoading = true;
    rgKeywordCase->SetItemIndex(OptBuilderKeywordCase);
    rgTableCase->SetItemIndex(OptBuilderTableCase);
    rgItemCase->SetItemIndex(OptBuilderItemCase);
    rgKeywordAlign->SetItemIndex(OptBuilderKeywordAlign);
    rgCommaSeparator->SetItemIndex(OptBuilderCommaSeparator);
    rgAndSeparator->SetItemIndex(OptBuilderAndSeparator);
    cbAddOwner->setChecked(OptBuilderAddOwner);
    cbSeparateLine->setChecked(OptBuilderSeparateLine);
    cbSingleItem->setChecked(OptBuilderSingleItem);
    InpRightMargin->SetValue(OptBuilderRightMargin);
    cbOraSyntaxUsed->setChecked(OptBuilderOraSyntaxUsed);
    rgAliasMethod->SetItemIndex(OptBuilderAliasMethod);
    rgAliasCase->SetItemIndex(OptBuilderAliasCase);
    rgEmphasis->SetItemIndex(OptBuilderEmphasis);
    // Setting the two stored-only choices fires none of their handlers.
    rgArrangement->SetItemIndex(OptBuilderArrangement);
    cbAutoLink->setChecked(OptBuilderAutoLink);
    InpDefTblWidth->SetValue(OptBuilderDefTblWidth);
    InpCrevice->SetValue(OptBuilderCrevice);
    cbItemHeight->setChecked(OptBuilderItemHeight);
    cbTextWidth->setChecked(OptBuilderTextWidth);
    btnStripColor->SetColor(OptBuilderStripColor);
    cbGridStyle->setChecked(OptBuilderGridStyle);
    btnLinkColor->SetColor(OptBuilderLinkColor);
    btnDiagramColor->SetColor(OptBuilderDiagramColor);
    FLoading = false;
    // Setting a check box from code does not run its click handler, so the dependent fields are
    // enabled or disabled here by the same rule as in cbTextWidthClick and cbSingleItemClick.
    InpDefTblWidth->setEnabled(!OptBuilderTextWidth);
    lblTblWidth->setEnabled(!OptBuilderTextWidth);
    lblRightMargin->setEnabled(!OptBuilderSingleItem);
    InpRightMargin->setEnabled(!OptBuilderSingleItem);
    // Comes last, so that the dialog opens with nothing to apply.
    btnApply->setEnabled(false);
}

void TfrmPreferences::ControlChange()
{
    if (!FLoading) btnApply->setEnabled(true);
}

// The width field is only greyed out. It keeps its number, and storeSettings still stores it, so
// it is there again when the box is cleared.
void TfrmPreferences::cbTextWidthClick()
{
    const bool on = cbTextWidth->isChecked();
    InpDefTblWidth->setEnabled(!on);
    lblTblWidth->setEnabled(!on);
}

// One item per line leaves the line length without use, so its field and label are disabled while
// the box is checked; the number is kept.
void TfrmPreferences::cbSingleItemClick()
{
    const bool on = cbSingleItem->isChecked();
    lblRightMargin->setEnabled(!on);
    InpRightMargin->setEnabled(!on);
}

// The message appears only when the box is being checked. The box stays checked, and storeSettings
// keeps the choice.
void TfrmPreferences::cbAutoLinkClick()
{
    if (cbAutoLink->isChecked() && frmMain) frmMain->ShowNotAvailableMessage();
}

// Index 1 is the vertical arrangement, the one that brings the message; choosing index 0 only
// enables Apply.
void TfrmPreferences::rgArrangementClick()
{
    ControlChange();
    if (rgArrangement->ItemIndex() == 1 && frmMain) frmMain->ShowNotAvailableMessage();
}

// Writes the picked colour to its global before asking for the repaint, so drawing code that reads
// the global gets the new value. It does not save; SaveBuilderSettings runs only from
// storeSettings.
void TfrmPreferences::ColorButtonChange(TColorPickerButton* button)
{
    // The colour takes effect at once, before OK or Apply (and stays after Cancel).
    if (button == btnDiagramColor)
        OptBuilderDiagramColor = button->Color();
    else if (button == btnStripColor)
        OptBuilderStripColor = button->Color();
    else if (button == btnLinkColor)
        OptBuilderLinkColor = button->Color();
    zelvar::sqleditor::repaintDiagrams();
    ControlChange();
}

// Copies every control to its global, then saves, then has the editors apply the result. The
// copying must come first, because both later steps work from the globals. It ends the same way
// for OK and Apply.
void TfrmPreferences::storeSettings()
{
    // Brings a typed number back into range before it is stored and drops any fraction: 250 in the
    // table width is stored as 200, and 5 in the spacing as 10. The field itself is not rewritten.
    auto clampValue = [](TNumberEdit* edit, int min, int max) {
        return std::clamp(int(edit->Value()), min, max);
    };
    OptBuilderKeywordCase = rgKeywordCase->ItemIndex();
    OptBuilderTableCase = rgTableCase->ItemIndex();
    OptBuilderItemCase = rgItemCase->ItemIndex();
    OptBuilderKeywordAlign = rgKeywordAlign->ItemIndex();
    OptBuilderCommaSeparator = rgCommaSeparator->ItemIndex();
    OptBuilderAndSeparator = rgAndSeparator->ItemIndex();
    OptBuilderAddOwner = cbAddOwner->isChecked();
    OptBuilderSeparateLine = cbSeparateLine->isChecked();
    OptBuilderSingleItem = cbSingleItem->isChecked();
    OptBuilderRightMargin = clampValue(InpRightMargin, 10, 100);
    OptBuilderOraSyntaxUsed = cbOraSyntaxUsed->isChecked();
    OptBuilderAliasMethod = rgAliasMethod->ItemIndex();
    OptBuilderAliasCase = rgAliasCase->ItemIndex();
    OptBuilderEmphasis = rgEmphasis->ItemIndex();
    OptBuilderArrangement = rgArrangement->ItemIndex();
    OptBuilderDefTblWidth = clampValue(InpDefTblWidth, 90, 200);
    OptBuilderCrevice = clampValue(InpCrevice, 10, 100);
    OptBuilderItemHeight = cbItemHeight->isChecked();
    OptBuilderTextWidth = cbTextWidth->isChecked();
    OptBuilderStripColor = btnStripColor->Color();
    OptBuilderGridStyle = cbGridStyle->isChecked();
    OptBuilderLinkColor = btnLinkColor->Color();
    OptBuilderAutoLink = cbAutoLink->isChecked();
    OptBuilderDiagramColor = btnDiagramColor->Color();
    SaveBuilderSettings();
    // The main window passes the settings on when there is one. Without it the open editors are
    // updated directly, so the dialog also works when no main window exists.
    if (frmMain)
        frmMain->ApplyDesignerSettingsToEditors();
    else
        for (TfrmSQLEditor* editor : zelvar::sqleditor::openSqlEditors())
            editor->ApplyDesignerSettings();
}

// The settings are stored before accept closes the dialog, while the controls can still be read.
void TfrmPreferences::btnOKClick()
{
    storeSettings();
    accept();
}

// The dialog stays open, and Apply is disabled again until the next edit calls ControlChange.
void TfrmPreferences::btnApplyClick()
{
    storeSettings();
    btnApply->setEnabled(false);
}

// Closing without storeSettings drops the edits, since the controls' values are copied to the
// globals only there. Picked colours are the exception, as ColorButtonChange has already written
// them.
void TfrmPreferences::btnCancelClick()
{
    reject();
}

void TfrmPreferences::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 56);
}

// --- the editor's side -------------------------------------------------------------------------

void TfrmSQLEditor::ApplyDesignerSettings()
{
    // The diagram exists only once QBArea has been created. The palette is copied and only its
    // Window colour replaced, so the canvas keeps its other colours.
    if (QBArea) {
        QPalette pal = QBArea->Canvas()->palette();
        pal.setColor(QPalette::Window, toQColor(OptBuilderDiagramColor));
        QBArea->Canvas()->setPalette(pal);
        QBArea->Canvas()->update();
    }
    // The grid is handled apart from the diagram and skipped when there is none. The stripe colour
    // is passed on even in the normal style, so it is already set when stripes are turned on.
    if (TColumnsGrid* grid = zelvar::sqleditor::designGrid(this)) {
        grid->SetGridStyle(OptBuilderGridStyle ? gsStriped : gsNormal);
        grid->SetStripeColor(toQColor(OptBuilderStripColor));
    }
}
