// The options pages of data output (5), definition output (6) and the data sheet (7).
#include "SetupColorButton.h"
#include "SetupPagesCommon.h"

#include "components/ListControls.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zelvar::shell::setup;

namespace {

// The browse button beside a folder or file field.
QToolButton* browseButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    return b;
}

// A folder or file field with its label and browse button on one grid row.
void addPathRow(QGridLayout* grid, int row, const QString& caption, QLineEdit* edit, QToolButton* button)
{
    // The label is made without a parent; the layout hands it to the widget that the grid is set
    // on, which then deletes it.
    grid->addWidget(new QLabel(caption), row, 0);
    grid->addWidget(edit, row, 1);
    // The row of the file extension passes nullptr, which leaves its third column empty.
    if (button) grid->addWidget(button, row, 2);
}

// The output pages' folder buttons: the chosen folder replaces the field's text,
// which is focused and selected.
void browseFolder(TSetupPage* page, QLineEdit* edit, const QString& what,
                  const std::function<void()>& changed)
{
    // The text in what completes the title: データ出力 gives データ出力フォルダを指定して下さい。 The field's present
    // text serves as the starting folder.
    const QString folder =
        folderChooser()(page, QStringLiteral("%1フォルダを指定して下さい。").arg(what), edit->text());
    // An empty answer is a cancel: text, focus and change state stay as they were.
    if (folder.isEmpty()) return;
    edit->setText(folder);
    edit->setFocus();
    edit->selectAll();
    // setText already leads to Changed through textChanged, but only when the text differs. This
    // call also reports a choice of the folder that was already there.
    changed();
}

// Page 5. Edits stay in the controls until StorePage copies them to the options.
class TDataOutputPage : public TSetupPage {
public:
    explicit TDataOutputPage(TSetupState& state) : TSetupPage(state, 5)
    {
        auto* v = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        InpOutFolder = lineEdit(this, "InpOutFolder");
        auto* button = browseButton(this, "btnOutFolder");
        grid->addWidget(label(this, QStringLiteral("HTML/Excel/CSV/TEXT/XML の出力フォルダ：")), 0, 0, 1, 2);
        grid->addWidget(InpOutFolder, 1, 0);
        grid->addWidget(button, 1, 1);
        v->addLayout(grid);
        auto* options = groupBox(this, QStringLiteral(" 出力オプション "));
        auto* h = new QHBoxLayout(options);
        cbAddColName = checkBox(options, "cbAddColName", QStringLiteral("列名"));
        cbAddRecNo = checkBox(options, "cbAddRecNo", QStringLiteral("レコード番号"));
        h->addWidget(cbAddColName);
        h->addWidget(cbAddRecNo);
        h->addStretch();
        v->addWidget(options);
        v->addStretch();
        connect(InpOutFolder, &QLineEdit::textChanged, this, [this] { Changed(); });
        connect(cbAddColName, &QCheckBox::toggled, this, [this] { Changed(); });
        connect(cbAddRecNo, &QCheckBox::toggled, this, [this] { Changed(); });
        connect(button, &QToolButton::clicked, this, [this] {
            // browseFolder is not a member of the page, so the page passes its Changed as a
            // callback.
            browseFolder(this, InpOutFolder, QStringLiteral("データ出力"), [this] { Changed(); });
        });
    }

    void LoadPage() override
    {
        InpOutFolder->setText(OptOutFolder);
        cbAddColName->setChecked(OptAddColName);
        cbAddRecNo->setChecked(OptAddRecNo);
    }
    void StorePage() override
    {
        OptOutFolder = InpOutFolder->text();
        OptAddColName = cbAddColName->isChecked();
        OptAddRecNo = cbAddRecNo->isChecked();
    }

private:
    QLineEdit* InpOutFolder;
    QCheckBox* cbAddColName;
    QCheckBox* cbAddRecNo;
};

// Page 6 covers the script folders, the script format and the default choice of what a definition
// script contains. A checkbox added here needs its lines in LoadPage and StorePage; its change
// report comes from the findChildren loop near the end of the constructor.
class TDefOutputPage : public TSetupPage {
public:
    explicit TDefOutputPage(TSetupState& state) : TSetupPage(state, 6)
    {
        auto* v = new QVBoxLayout(this);
        auto* folders = groupBox(this, QStringLiteral(" スクリプト収納フォルダ "));
        auto* grid = new QGridLayout(folders);
        InpFileFolder = lineEdit(folders, "InpFileFolder");
        InpFileExt = lineEdit(folders, "InpFileExt");
        InpDefFile = lineEdit(folders, "InpDefFile");
        InpDefFolder = lineEdit(folders, "InpDefFolder");
        InpFavoritesFolder = lineEdit(folders, "InpFavoritesFolder");
        InpFileExt->setMaximumWidth(80);
        auto* btnFileFolder = browseButton(folders, "btnFileFolder");
        auto* btnDefFile = browseButton(folders, "btnDefFile");
        auto* btnDefFolder = browseButton(folders, "btnDefFolder");
        auto* btnFavoritesFolder = browseButton(folders, "btnFavoritesFolder");
        addPathRow(grid, 0, QStringLiteral("ファイル出力："), InpFileFolder, btnFileFolder);
        addPathRow(grid, 1, QStringLiteral("拡張子："), InpFileExt, nullptr);
        addPathRow(grid, 2, QStringLiteral("定義ファイル："), InpDefFile, btnDefFile);
        addPathRow(grid, 3, QStringLiteral("仕様書出力："), InpDefFolder, btnDefFolder);
        addPathRow(grid, 4, QStringLiteral("お気に入り："), InpFavoritesFolder, btnFavoritesFolder);
        v->addWidget(folders);

        auto* format = groupBox(this, QStringLiteral(" スクリプト書式オプション "));
        auto* fv = new QVBoxLayout(format);
        // The item order is the stored number: 0 writes the schema name each time, 1 only for a
        // schema other than the logon user's, and 2 leaves it out. Moving an item would change the
        // meaning of settings already stored.
        rgOutputSchema = new TRadioGroup(
            QStringLiteral("rgOutputSchema"), QStringLiteral(" スキーマ名の出力"),
            {QStringLiteral("常に出力"), QStringLiteral("ログインユーザと異なるスキーマの時、出力"),
             QStringLiteral("出力しない")},
            format);
        fv->addWidget(rgOutputSchema);
        cbAddColumn = checkBox(format, "cbAddColumn", QStringLiteral("ビューを出力する時､項目名を出力する"));
        cbAddForce =
            checkBox(format, "cbAddForce", QStringLiteral("ビューを出力する時､FORCEオプションを付加する"));
        cbAddDefOff = checkBox(format, "cbAddDefOff", QStringLiteral("「SET DEFINE OFF」を付加する"));
        cbAddCommit = checkBox(format, "cbAddCommit", QStringLiteral("「COMMIT」を付加する"));
        for (QCheckBox* b : {cbAddColumn, cbAddForce, cbAddDefOff, cbAddCommit})
            fv->addWidget(b);
        v->addWidget(format);

        auto* data = groupBox(this, QStringLiteral(" 出力データの既定値 "));
        auto* dg = new QGridLayout(data);
        cbOutputData = checkBox(data, "cbOutputData", QStringLiteral("データ(ＩＮＳＥＲＴ文)"));
        cbExtent = checkBox(data, "cbExtent", QStringLiteral("エクステント情報"));
        cbPict = checkBox(data, "cbPict", QStringLiteral("領域使用率"));
        cbAddGrant = checkBox(data, "cbAddGrant", QStringLiteral("オブジェクト権限"));
        cbAddIndex = checkBox(data, "cbAddIndex", QStringLiteral("従属インデックス"));
        // The list order fills the grid with three boxes to a row: index 0 to 2 go to row 0, index
        // 3 and 4 to row 1 in columns 0 and 1.
        const QList<QCheckBox*> dataBoxes{cbOutputData, cbExtent, cbPict, cbAddGrant, cbAddIndex};
        for (int i = 0; i < dataBoxes.size(); ++i)
            dg->addWidget(dataBoxes[i], i / 3, i % 3);
        v->addWidget(data);
        v->addStretch();

        for (QLineEdit* e : {InpFileFolder, InpFileExt, InpDefFile, InpDefFolder, InpFavoritesFolder})
            connect(e, &QLineEdit::textChanged, this, [this] { Changed(); });
        // findChildren also goes down into the group boxes, so it reaches the nine checkboxes made
        // above. It has to run after they exist; a box created later would send no change report.
        for (QCheckBox* b : findChildren<QCheckBox*>())
            connect(b, &QCheckBox::toggled, this, [this] { Changed(); });
        // Radio buttons are not QCheckBox objects, so the loop above does not reach them and the
        // group reports through its callback.
        rgOutputSchema->OnClick = [this] { Changed(); };
        // The three folder connections below copy this local into their lambdas, as it is gone
        // when the constructor returns; a capture by reference would dangle.
        const auto changed = [this] { Changed(); };
        connect(btnFileFolder, &QToolButton::clicked, this,
                [=, this] { browseFolder(this, InpFileFolder, QStringLiteral("スクリプト収納"), changed); });
        connect(btnDefFolder, &QToolButton::clicked, this,
                [=, this] { browseFolder(this, InpDefFolder, QStringLiteral("仕様書収納"), changed); });
        connect(btnFavoritesFolder, &QToolButton::clicked, this,
                [=, this] { browseFolder(this, InpFavoritesFolder, QStringLiteral("お気に入り"), changed); });
        connect(btnDefFile, &QToolButton::clicked, this, [this] { btnDefFileClick(); });
    }

    // The setters also fire the signals connected in the constructor whenever a value differs from
    // what the control holds.
    void LoadPage() override
    {
        InpFileFolder->setText(OptSqlFolder);
        InpFileExt->setText(OptSqlFileExt);
        InpDefFile->setText(OptDefFile);
        InpDefFolder->setText(OptDefFolder);
        InpFavoritesFolder->setText(OptFavoritesFolder);
        // A number without an item takes every button up, and ItemIndex then gives -1; StorePage
        // relies on that to leave the option alone.
        rgOutputSchema->SetItemIndex(OptOutputSchema);
        cbOutputData->setChecked(OptOutputData);
        cbExtent->setChecked(OptExtent);
        cbPict->setChecked(OptPict);
        cbAddColumn->setChecked(OptAddColumn);
        cbAddForce->setChecked(OptAddForce);
        cbAddGrant->setChecked(OptAddGrant);
        cbAddIndex->setChecked(OptAddIndex);
        cbAddDefOff->setChecked(OptAddDefOff);
        cbAddCommit->setChecked(OptAddCommit);
    }
    void StorePage() override
    {
        OptSqlFolder = InpFileFolder->text();
        OptSqlFileExt = InpFileExt->text();
        OptDefFile = InpDefFile->text();
        OptDefFolder = InpDefFolder->text();
        OptFavoritesFolder = InpFavoritesFolder->text();
        // A schema choice that is somehow unset keeps the stored one.
        if (rgOutputSchema->ItemIndex() >= 0) OptOutputSchema = rgOutputSchema->ItemIndex();
        OptOutputData = cbOutputData->isChecked();
        OptExtent = cbExtent->isChecked();
        OptPict = cbPict->isChecked();
        OptAddColumn = cbAddColumn->isChecked();
        OptAddForce = cbAddForce->isChecked();
        OptAddGrant = cbAddGrant->isChecked();
        OptAddIndex = cbAddIndex->isChecked();
        OptAddDefOff = cbAddDefOff->isChecked();
        OptAddCommit = cbAddCommit->isChecked();
    }

private:
    // Unlike a chosen folder, the file has to exist to be taken over. After a cancel nothing
    // changes; after a refusal the old text stays and the field still gets the focus.
    void btnDefFileClick()
    {
        const QString current = InpDefFile->text();
        // The folder of the current file plus its name, so that the dialog can open at the file
        // now set. With an empty field no name is added.
        const QString start = IncludeBackslash(ExtractFileDirOrBase(current)) + QFileInfo(current).fileName();
        const QString chosen = fileChooser()(this, QStringLiteral("定義ファイルを開く"), start,
                                             QStringLiteral("定義ファイル (*.DEF *.def)"));
        if (chosen.isEmpty()) return;
        if (QFileInfo::exists(chosen)) {
            InpDefFile->setText(chosen);
            InpDefFile->selectAll();
            // Reports a renewed choice of the same file too, for which textChanged stays silent.
            Changed();
        } else {
            showFileNotFound(QFileInfo(chosen).fileName());
        }
        InpDefFile->setFocus();
    }

    QLineEdit *InpFileFolder, *InpFileExt, *InpDefFile, *InpDefFolder, *InpFavoritesFolder;
    TRadioGroup* rgOutputSchema;
    QCheckBox *cbOutputData, *cbExtent, *cbPict, *cbAddColumn, *cbAddForce, *cbAddGrant, *cbAddIndex,
        *cbAddDefOff, *cbAddCommit;
};

// The data sheet's default colours: button, caption, value and default, by tag.
struct SheetColor {
    const char* name;
    const char* caption;
    TColor* value; // null: the default font's colour
    TColor def;
};

// The index serves as the slot in FColors, as the button's number minus one, and as the place on
// the page: 0 to 7 go into the box of default colours, 8 and 9 into the box for the disabled
// filter area. A row put in between shifts the ones after it, and the addColor calls in the
// constructor have to follow.
const SheetColor kSheetColors[] = {
    {"btnFontColor", "フォント：", nullptr, zelvar::core::clBlack},
    {"btnBackColor", "背景：", &OptSheetBackColor, zelvar::core::clWhite},
    {"btnNullColor", "NULL/BLOB/CLOB：", &OptSheetNullColor, zelvar::core::clRed},
    {"btnSelectBackColor", "選択背景：", &OptSheetSelectBackColor, zelvar::core::clNavy},
    {"btnSelectFontColor", "選択フォント：", &OptSheetSelectFontColor, zelvar::core::clWhite},
    {"btnStripColor", "ストライプ：", &OptGridStripColor, zelvar::core::clAqua},
    {"btnMarkerBackColor", "マーカー背景：", &OptSheetMarkerBackColor, zelvar::core::clYellow},
    {"btnMarkerFontColor", "マーカーフォント：", &OptSheetMarkerFontColor, zelvar::core::clBlack},
    {"btnDisabledBackColor", "背景：", &OptDisabledBackColor, zelvar::core::clGray},
    {"btnDisabledFontColor", "フォント：", &OptDisabledFontColor, zelvar::core::clWhite},
};

// LoadPage looks up the font's point size here as text and StorePage turns the text back into a
// number, so the entries have to be plain whole numbers.
const QStringList kFontSizes{
    QStringLiteral("8"),  QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
    QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
    QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
    QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};

// Page 7 edits two kinds of state: the data sheet options and the shared default font from
// defaultDataSheetFont, which holds family, size, style and font colour. LoadPage reads both and
// StorePage writes both.
class TDataSheetPage : public TSetupPage {
public:
    explicit TDataSheetPage(TSetupState& state) : TSetupPage(state, 7)
    {
        auto* v = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;

        auto* show = groupBox(this, QStringLiteral(" 表示設定 "));
        auto* sv = new QVBoxLayout(show);
        cbShowNull = checkBox(show, "cbShowNull", QStringLiteral("明示的にNULLを表示"));
        cbShowMemo = checkBox(show, "cbShowMemo", QStringLiteral("メモを表示する"));
        cbGridStyle = checkBox(show, "cbGridStyle", QStringLiteral("ストライプを表示する"));
        for (QCheckBox* b : {cbShowNull, cbShowMemo, cbGridStyle})
            sv->addWidget(b);
        // Created under the page, but adding it to the layout of show makes show its parent. The
        // search for checkboxes at the end of the constructor still reaches the two boxes inside.
        auto* lines = groupBox(this, QStringLiteral(" 枠線の表示 "));
        auto* lh = new QHBoxLayout(lines);
        cbHorizontalLine = checkBox(lines, "cbHorizontalLine", QStringLiteral("水平"));
        cbVerticalLine = checkBox(lines, "cbVerticalLine", QStringLiteral("垂直"));
        lh->addWidget(cbHorizontalLine);
        lh->addWidget(cbVerticalLine);
        sv->addWidget(lines);
        sv->addStretch();
        top->addWidget(show);

        auto* colors = groupBox(this, QStringLiteral(" 既定の色 "));
        auto* cg = new QGridLayout(colors);
        // Two colours to a row, each taking a caption column and a button column: index 5 lands in
        // row 2, with its caption in column 2 and its button in column 3.
        for (int i = 0; i < 8; ++i)
            addColor(colors, cg, i, i / 2, (i % 2) * 2);
        top->addWidget(colors);
        v->addLayout(top);

        auto* middle = new QHBoxLayout;
        auto* disabled = groupBox(this, QStringLiteral(" フィルタ入力不可領域の色 "));
        auto* dg = new QGridLayout(disabled);
        addColor(disabled, dg, 8, 0, 0);
        addColor(disabled, dg, 9, 1, 0);
        middle->addWidget(disabled);

        auto* font = groupBox(this, QStringLiteral(" 既定のフォント "));
        auto* fg = new QGridLayout(font);
        cmbDefFont = new TFontNameComboBox(font);
        cmbDefFont->setObjectName(QStringLiteral("cmbDefFont"));
        cmbDefSize = choiceList(font, "cmbDefSize", kFontSizes);
        cbDefFontBold = checkBox(font, "cbDefFontBold", QStringLiteral("太字"));
        cbDefFontItalic = checkBox(font, "cbDefFontItalic", QStringLiteral("斜体"));
        cbDefFontUnderLine = checkBox(font, "cbDefFontUnderLine", QStringLiteral("下線"));
        fg->addWidget(label(font, QStringLiteral("フォント名：")), 0, 0);
        fg->addWidget(cmbDefFont, 0, 1, 1, 3);
        fg->addWidget(label(font, QStringLiteral("サイズ：")), 1, 0);
        fg->addWidget(cmbDefSize, 1, 1);
        auto* styles = new QHBoxLayout;
        styles->addWidget(cbDefFontBold);
        styles->addWidget(cbDefFontItalic);
        styles->addWidget(cbDefFontUnderLine);
        fg->addLayout(styles, 2, 0, 1, 4);
        middle->addWidget(font, 1);
        v->addLayout(middle);

        auto* bottom = new QHBoxLayout;
        auto* widths = groupBox(this, QStringLiteral(" 列幅の指定 "));
        auto* wg = new QGridLayout(widths);
        // A stored width outside 0 to 9999 is cut to the nearest limit when it is loaded, and
        // StorePage then writes the cut value: 12000 becomes 9999.
        InpDefaultColWidth1 = spinEdit(widths, "InpDefaultColWidth1", 0, 9999);
        InpDefaultColWidth2 = spinEdit(widths, "InpDefaultColWidth2", 0, 9999);
        cbSizeColToHeader = checkBox(widths, "cbSizeColToHeader", QStringLiteral("列名に調整"));
        wg->addWidget(label(widths, QStringLiteral("横方向出力時：")), 0, 0);
        wg->addWidget(InpDefaultColWidth1, 0, 1);
        wg->addWidget(label(widths, QStringLiteral("ピクセル")), 0, 2);
        // The vertical width has no use on this page; it stays hidden with its labels.
        auto* lblWidth2 = label(widths, QStringLiteral("縦方向出力時："));
        auto* lblWidth2Unit = label(widths, QStringLiteral("ピクセル"));
        wg->addWidget(lblWidth2, 1, 0);
        wg->addWidget(InpDefaultColWidth2, 1, 1);
        wg->addWidget(lblWidth2Unit, 1, 2);
        // A widget hidden by an explicit hide() stays hidden when its page is shown. LoadPage and
        // StorePage still pass the value through the hidden spin box, so the option is carried
        // along.
        for (QWidget* w : {static_cast<QWidget*>(lblWidth2), static_cast<QWidget*>(InpDefaultColWidth2),
                           static_cast<QWidget*>(lblWidth2Unit)})
            w->hide();
        wg->addWidget(cbSizeColToHeader, 2, 0, 1, 3);
        bottom->addWidget(widths);

        auto* action = groupBox(this, QStringLiteral(" 動作の指定 "));
        auto* ag = new QGridLayout(action);
        cbEnterLikeTab = checkBox(action, "cbEnterLikeTab", QStringLiteral("[Enter]キーでセルを移動する"));
        cbAutoCommit =
            checkBox(action, "cbAutoCommit", QStringLiteral("データ編集時に自動的 COMMIT する *1"));
        cbAllowEdit = checkBox(action, "cbAllowEdit", QStringLiteral("初期状態をデータ編集可能にする"));
        cbShowFilter = checkBox(action, "cbShowFilter", QStringLiteral("フィルタ画面を表示する"));
        cbAutoComplete =
            checkBox(action, "cbAutoComplete", QStringLiteral("条件式でオートコンプリートを使う *2"));
        cbIntFetch = checkBox(action, "cbIntFetch", QStringLiteral("初期表示データを制限する"));
        ag->addWidget(cbEnterLikeTab, 0, 0);
        ag->addWidget(cbAutoCommit, 1, 0);
        ag->addWidget(cbAllowEdit, 2, 0);
        ag->addWidget(cbShowFilter, 3, 0);
        ag->addWidget(cbAutoComplete, 4, 0);
        ag->addWidget(cbIntFetch, 5, 0);
        auto* fetch = new QHBoxLayout;
        lblIntFetch1 = label(action, QStringLiteral("先頭から"), "lblIntFetch1");
        // 0 can be entered here; LoadPage takes a stored 0 as the sign to leave the count hidden.
        InpIntFetchCount = spinEdit(action, "InpIntFetchCount", 0, 99999999);
        lblIntFetch2 = label(action, QStringLiteral("行"), "lblIntFetch2");
        fetch->addSpacing(20);
        fetch->addWidget(lblIntFetch1);
        fetch->addWidget(InpIntFetchCount);
        fetch->addWidget(lblIntFetch2);
        fetch->addStretch();
        ag->addLayout(fetch, 6, 0);
        bottom->addWidget(action, 1);
        v->addLayout(bottom);
        v->addWidget(label(this, QStringLiteral("*1 CLOB,BLOB項目を編集する場合は、チェックして下さい。")));
        v->addWidget(label(this, QStringLiteral("*2 次回起動時から、有効となります。")));
        v->addStretch();

        // Runs after the last checkbox is made, so that the boxes in the nested groups report
        // their changes too. cbIntFetch gets a second connection below; Qt calls the two in the
        // order in which they were connected.
        for (QCheckBox* b : findChildren<QCheckBox*>())
            connect(b, &QCheckBox::toggled, this, [this] { Changed(); });
        for (QSpinBox* s : {InpDefaultColWidth1, InpDefaultColWidth2, InpIntFetchCount})
            connect(s, &QSpinBox::valueChanged, this, [this] { Changed(); });
        connect(cmbDefSize, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
        cmbDefFont->OnChange = [this](QObject*) { Changed(); };
        // The count shows by the box alone once the page is loaded.
        connect(cbIntFetch, &QCheckBox::toggled, this, [this](bool on) {
            // While loading, the toggle is ignored, because LoadPage sets the visibility itself at
            // its end and takes the count into account.
            if (!State().Loading) showIntFetchCount(on);
        });
    }

    void LoadPage() override
    {
        // Only read here; StorePage takes the same object by a plain reference in order to change
        // it.
        const auto& f = zelvar::core::defaultDataSheetFont();
        for (size_t i = 0; i < std::size(kSheetColors); ++i)
            FColors[i]->SetColor(kSheetColors[i].value ? *kSheetColors[i].value : f.color);
        // A family that is not installed selects nothing, and storing keeps it.
        if (cmbDefFont->findText(f.font.family(), Qt::MatchExactly) >= 0)
            cmbDefFont->SetValue(f.font.family());
        else
            cmbDefFont->setCurrentIndex(-1);
        // findText gives -1 for a size that is not in kFontSizes, 13 for example, and index -1
        // leaves the box empty. A font set in pixels has the point size -1 and ends the same way.
        cmbDefSize->setCurrentIndex(cmbDefSize->findText(QString::number(f.font.pointSize())));
        cbDefFontBold->setChecked(f.font.bold());
        cbDefFontUnderLine->setChecked(f.font.underline());
        cbDefFontItalic->setChecked(f.font.italic());
        cbShowNull->setChecked(OptShowNull);
        cbShowMemo->setChecked(OptShowMemo);
        cbGridStyle->setChecked(OptGridStrip);
        cbHorizontalLine->setChecked(OptHorizontalLine);
        cbVerticalLine->setChecked(OptVerticalLine);
        InpDefaultColWidth1->setValue(OptDefaultColWidth);
        InpDefaultColWidth2->setValue(OptDefaultColWidth2);
        cbSizeColToHeader->setChecked(OptSizeColToHeader);
        cbEnterLikeTab->setChecked(OptEnterLikeTab);
        cbAutoCommit->setChecked(OptAutoCommit);
        cbAllowEdit->setChecked(OptAllowEdit);
        cbShowFilter->setChecked(OptShowFilter);
        cbAutoComplete->setChecked(OptAutoComplete);
        cbIntFetch->setChecked(OptIntFetch);
        InpIntFetchCount->setValue(OptIntFetchCount);
        // With the limit on but a count of 0, the count controls stay hidden after loading;
        // switching the box off and on again brings them up. With a count of 100 they show from
        // the start.
        showIntFetchCount(OptIntFetch && OptIntFetchCount > 0);
    }

    void StorePage() override
    {
        // The reference is essential: a copy would take the new family, size, style and colour and
        // lose them at the end of the method.
        auto& f = zelvar::core::defaultDataSheetFont();
        // Both arms of the conditional are lvalues of the same type, so the assignment lands in
        // the option or, for the row with the null pointer, in the shared font.
        for (size_t i = 0; i < std::size(kSheetColors); ++i)
            (kSheetColors[i].value ? *kSheetColors[i].value : f.color) = FColors[i]->Color();
        const QString family = cmbDefFont->Value();
        if (!family.isEmpty()) f.font.setFamily(family);
        // A size that was not in the list left the list empty: the font keeps its size.
        bool ok = false;
        // An empty text makes toInt fail, and ok is then false. The test for more than 0 is needed
        // because setPointSize demands a positive size. With 13 in the font and no new choice, 13
        // stays.
        const int size = cmbDefSize->currentText().toInt(&ok);
        if (ok && size > 0) f.font.setPointSize(size);
        // Bits 1, 2 and 4 are bold, italic and underline. They are cleared first so that an
        // unchecked box removes its style, while other bits stay. From 6, italic and underline,
        // the mask leaves 0, and a check on bold alone gives 1.
        int bits = zelvar::core::fontStyleBits(f.font) & ~(1 | 2 | 4);
        if (cbDefFontBold->isChecked()) bits |= 1;
        if (cbDefFontItalic->isChecked()) bits |= 2;
        if (cbDefFontUnderLine->isChecked()) bits |= 4;
        zelvar::core::setFontStyleBits(f.font, bits);
        OptShowNull = cbShowNull->isChecked();
        OptShowMemo = cbShowMemo->isChecked();
        OptGridStrip = cbGridStyle->isChecked();
        OptHorizontalLine = cbHorizontalLine->isChecked();
        OptVerticalLine = cbVerticalLine->isChecked();
        OptDefaultColWidth = InpDefaultColWidth1->value();
        OptDefaultColWidth2 = InpDefaultColWidth2->value();
        OptSizeColToHeader = cbSizeColToHeader->isChecked();
        OptEnterLikeTab = cbEnterLikeTab->isChecked();
        OptAutoCommit = cbAutoCommit->isChecked();
        OptAllowEdit = cbAllowEdit->isChecked();
        OptShowFilter = cbShowFilter->isChecked();
        OptAutoComplete = cbAutoComplete->isChecked();
        OptIntFetch = cbIntFetch->isChecked();
        // The count is stored even when the limit is off or the controls are hidden, so it is
        // there again when the limit is switched on.
        OptIntFetchCount = InpIntFetchCount->value();
    }

private:
    // Makes the button for one table row, enters it in FColors and puts caption and button in
    // neighbouring columns. It has to run once for each index, since LoadPage and StorePage walk
    // the whole table and would use a null pointer for a row left out.
    void addColor(QWidget* parent, QGridLayout* grid, int index, int row, int column)
    {
        const SheetColor& c = kSheetColors[index];
        auto* button = new TSetupColorButton(QLatin1String(c.name), index + 1, c.def, parent);
        button->OnChange = [this](TSetupColorButton*) { Changed(); };
        FColors[index] = button;
        grid->addWidget(label(parent, QString::fromUtf8(c.caption)), row, column);
        grid->addWidget(button, row, column + 1);
    }
    // Caption, count and unit belong together and are switched as one. The spin box keeps its
    // value while hidden.
    void showIntFetchCount(bool on)
    {
        lblIntFetch1->setVisible(on);
        InpIntFetchCount->setVisible(on);
        lblIntFetch2->setVisible(on);
    }

    TSetupColorButton* FColors[std::size(kSheetColors)] = {};
    TFontNameComboBox* cmbDefFont;
    QComboBox* cmbDefSize;
    QCheckBox *cbDefFontBold, *cbDefFontItalic, *cbDefFontUnderLine;
    QCheckBox *cbShowNull, *cbShowMemo, *cbGridStyle, *cbHorizontalLine, *cbVerticalLine;
    QSpinBox *InpDefaultColWidth1, *InpDefaultColWidth2, *InpIntFetchCount;
    QCheckBox *cbSizeColToHeader, *cbEnterLikeTab, *cbAutoCommit, *cbAllowEdit, *cbShowFilter,
        *cbAutoComplete, *cbIntFetch;
    QLabel *lblIntFetch1, *lblIntFetch2;
};

} // namespace

// Makes the page for 5, 6 or 7; nullptr tells the caller that another number is not handled here.
// No parent is passed to the page, so ownership goes to the caller with the raw pointer.
TSetupPage* CreateOutputSetupPage(int number, TSetupState& state)
{
    switch (number) {
    case 5:
        return new TDataOutputPage(state);
    case 6:
        return new TDefOutputPage(state);
    case 7:
        return new TDataSheetPage(state);
    default:
        return nullptr;
    }
}
