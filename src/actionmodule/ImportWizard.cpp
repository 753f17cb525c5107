#include "actionmodule/ImportWizard.h"

#include "actionmodule/CatalogueQueries.h"
#include "actionmodule/DumpView.h"
#include "actionmodule/DumpkitHost.h"
#include "actionmodule/ExportParameters.h"
#include "actionmodule/ImportParameters.h"
#include "actionmodule/WizardFrame.h"

#include "core/FileUtils.h"
#include "grid/Wextable.h"
#include "platform/DateTime.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace zelvar::dumpkit {

namespace {

const QString kImportWizardTag = QStringLiteral("IMPORT");

struct PageTexts {
    const char16_t* title;
    const char16_t* explanation;
};

const PageTexts kImportWizardPages[4] = {
    {u"処理の選択",
     u"インポート(Import)は、Oracleデータベースのユーティリティです。\r\n"
     u"エクスポート・ユーティリティで作成されたダンプファイルから、データ・オブジェクトをデータベースに"
     u"格納します。\r\nインポート・モードを選択し、「次へ」ボタンを押して下さい。"},
    {u"オブジェクトの選択", u"インポートするオブジェクトを選択し、「次へ」ボタンを押して下さい。\r\n"
                            u"※ダンプ・ファイルを読込みインポートするオブジェクトを選択する場合は、「ダンプ・"
                            u"ファイルから参照」ボタンを押"
                            u"して下さい。"},
    {u"インポートを開始します｡", u"ダンプ・ファイルの内容を、データベースにインポートします。\r\n"
                                 u"接続ユーザー、出力オプション等を指定し「完了」ボタンを押して下さい。"},
    {u"インポートを実行しています。", u""},
};

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

QString notSet(const QString& field)
{
    return QStringLiteral("「%1」 が、設定されていません！").arg(field);
}

QString notFound(const QString& path)
{
    return QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(FileNameOrEmpty(path));
}

QString notDump(const QString& path)
{
    return QStringLiteral("「%1」 は、ダンプ・ファイルではありません！").arg(path);
}

// The target-user column: drawn as the grid draws it, then an unknown user is marked
// in red around the cell with its text written again on top.
class TargetUserDelegate : public QStyledItemDelegate {
public:
    TargetUserDelegate(TfrmMainImp* wizard, TWextable* grid)
        : QStyledItemDelegate(grid), wizard_(wizard), grid_(grid)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (grid_->DefaultDrawing()) grid_->DrawCell(painter, option.rect, index.column(), index.row());
        if (index.row() < grid_->FixedRows()) return;
        const QString cell = grid_->Cells(index.column(), index.row());
        if (!wizard_->IsUnknownTarget(cell)) return;
        painter->save();
        painter->setClipping(false);
        painter->fillRect(option.rect.adjusted(-2, -2, 2, 2), Qt::red);
        painter->setPen(grid_->palette().color(QPalette::WindowText));
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          cellValue(cell));
        painter->restore();
    }

private:
    TfrmMainImp* wizard_;
    TWextable* grid_;
};

} // namespace

qint64 GetFileSize64(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir() ? info.size() : -1;
}

bool IsScrollBarVisible(QWidget* window, int kind)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(window);
    if (!area) return false;
    QScrollBar* bar = kind == 1 ? area->verticalScrollBar() : area->horizontalScrollBar();
    return bar && bar->isVisibleTo(area) && bar->maximum() > bar->minimum();
}

QPointer<TfrmMainImp>& TfrmMainImp::instance()
{
    static QPointer<TfrmMainImp> open;
    return open;
}

TfrmMainImp::TfrmMainImp(QWidget* parent)
    : WizardFrame(QStringLiteral("frmMainImp"), QStringLiteral("インポート"), QStringLiteral("インポート"),
                  kImportWizardTag, 114, false, parent)
{
    lblExplanation->setMinimumHeight(64);
    addPages(buildModePage(), buildObjectPage(), buildOptionPage());
    btnDumpView = new QPushButton(QStringLiteral("ダンプ・ファイルから参照 ... "), this);
    btnDumpView->setObjectName(QStringLiteral("btnDumpView"));
    btnDumpView->setVisible(false);
    addLeadingButton(btnDumpView);
    connect(btnDumpView, &QPushButton::clicked, this, [this] { dumpViewClicked(); });
    resize(720, 600);

    // FormCreate: page 1, the user mode, the logon, the settings and the target users.
    FMode = ImportUsers;
    readLogon();
    importSettingsPath() = hostConfigFile();
    ImportOptions options;
    if (!importSettingsPath().isEmpty()) {
        try {
            TMemIniFile ini(importSettingsPath());
            options = readImportOptions(ini);
        } catch (const std::exception&) {
        }
    }
    if (options.program.isEmpty()) options.program = hostOracleHome() + QStringLiteral("/bin/imp");
    applyOptions(options);
    classicFields().applyTrailing(options);
    QStringList users;
    GetUserList(users);
    TargetUsers() = users;
    showPage(1);
}

QWidget* TfrmMainImp::buildModePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabModeSelect"));
    auto* gbxMode = new QGroupBox(QStringLiteral("処理選択(&M) "), page);
    gbxMode->setObjectName(QStringLiteral("gbxMode"));
    auto* v = new QVBoxLayout(gbxMode);
    auto* group = new QButtonGroup(page);
    struct Mode {
        QRadioButton** button;
        const char* name;
        int tag;
        QString caption, hint;
    };
    const Mode modes[] = {
        {&rbFull, "rbFull", ImportFull, QStringLiteral("ファイル全体をインポートする(&F)"),
         QStringLiteral("ダンプ・ファイル全体をインポートします。")},
        {&rbUser, "rbUser", ImportUsers, QStringLiteral("ユーザーを指定してインポートする(&U)"),
         QStringLiteral("指定したユーザーのオブジェクトを全てインポートします。")},
        {&rbTable, "rbTable", ImportTables, QStringLiteral("表を指定してインポートする(&T)"),
         QStringLiteral("指定した表、およびパーティションをインポートします。")},
    };
    for (const Mode& m : modes) {
        *m.button = new QRadioButton(m.caption, gbxMode);
        (*m.button)->setObjectName(QLatin1String(m.name));
        group->addButton(*m.button, m.tag);
        v->addWidget(*m.button);
        v->addWidget(buildHintLabel(m.hint, gbxMode));
        v->addSpacing(8);
    }
    v->addStretch(1);
    rbUser->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this](int tag) { modeClicked(tag); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(gbxMode);
    return page;
}

TWextable* TfrmMainImp::makeGrid(QWidget* parent, const char* name, const QStringList& titles)
{
    auto* grid = new TWextable(parent);
    grid->setObjectName(QLatin1String(name));
    grid->SetColCount(int(titles.size()));
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    grid->SetFixedCols(0);
    TGridOptions options = grid->Options();
    options.Include(goEditing);
    grid->SetOptions(options);
    grid->SetEnterLikeTab(true);
    for (int c = 0; c < titles.size(); ++c) {
        TColumn* column = grid->Columns()[c];
        column->Title().SetCaption(titles[c]);
        column->Title().SetAlignment(taCenter);
    }
    grid->viewport()->installEventFilter(this);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    return grid;
}

QWidget* TfrmMainImp::buildObjectPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabObjectSelect"));
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(4);

    auto* dumpRow = new QHBoxLayout;
    InpDmpFile = new QLineEdit(page);
    InpDmpFile->setObjectName(QStringLiteral("InpDmpFile"));
    btnDumpFile = new QPushButton(QStringLiteral("参照... "), page);
    btnDumpFile->setObjectName(QStringLiteral("btnDumpFile"));
    btnDumpFile->setToolTip(QStringLiteral("参照"));
    auto* dumpLabel = new QLabel(QStringLiteral("ダンプ・ファイル："), page);
    dumpLabel->setBuddy(InpDmpFile);
    dumpRow->addWidget(dumpLabel);
    dumpRow->addWidget(InpDmpFile, 1);
    dumpRow->addWidget(btnDumpFile);
    layout->addLayout(dumpRow);

    gbxDumpInfo = new QGroupBox(QStringLiteral(" ダンプファイル情報 "), page);
    gbxDumpInfo->setObjectName(QStringLiteral("gbxDumpInfo"));
    auto* info = new QGridLayout(gbxDumpInfo);
    auto value = [this](const char* name) {
        auto* l = new QLabel(gbxDumpInfo);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    lblDateTime = value("lblDateTime");
    lblMode = value("lblMode");
    lblSize = value("lblSize");
    lblDumpUser = value("lblDumpUser");
    lblVersion = value("lblVersion");
    info->addWidget(new QLabel(QStringLiteral("日付："), gbxDumpInfo), 0, 0);
    info->addWidget(lblDateTime, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("モード："), gbxDumpInfo), 0, 2);
    info->addWidget(lblMode, 0, 3);
    info->addWidget(new QLabel(QStringLiteral("サイズ："), gbxDumpInfo), 1, 0);
    info->addWidget(lblSize, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("ユーザー："), gbxDumpInfo), 1, 2);
    info->addWidget(lblDumpUser, 1, 3);
    info->addWidget(new QLabel(QStringLiteral("バージョン："), gbxDumpInfo), 2, 0);
    info->addWidget(lblVersion, 2, 1);
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 1);
    layout->addWidget(gbxDumpInfo);

    UserGrid = makeGrid(page, "UserGrid", {QStringLiteral("FROM USER"), QStringLiteral("TO USER")});
    TColumn* to = UserGrid->Columns()[1];
    to->SetButtonStyle(cbsPickList);
    to->SetDropDownRows(20);
    UserGrid->setItemDelegateForColumn(1, new TargetUserDelegate(this, UserGrid));
    TablesGrid = makeGrid(page, "TablesGrid", {QStringLiteral("TABLES")});
    TablesGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TablesGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TablesGrid->horizontalHeader()->setStretchLastSection(true);
    lblUserGrid = new QLabel(QStringLiteral("対象ユーザーの指定(&U)"), page);
    lblUserGrid->setBuddy(UserGrid);
    lblTablesGrid = new QLabel(QStringLiteral("対象テーブルの指定(&T)"), page);
    lblTablesGrid->setBuddy(TablesGrid);
    UserGrid->setMinimumWidth(330);
    auto* grids = new QGridLayout;
    grids->addWidget(lblUserGrid, 0, 0);
    grids->addWidget(lblTablesGrid, 0, 1);
    grids->addWidget(UserGrid, 1, 0);
    grids->addWidget(TablesGrid, 1, 1);
    grids->setColumnStretch(1, 1);
    layout->addLayout(grids, 1);
    // Takes the room of the grids when they are hidden (the whole-file mode), so that the
    // header group keeps its height.
    layout->addStretch(0);

    auto makeMenu = [this](TWextable* grid, QAction** add, QAction** del, QAction** clear,
                           const char* prefix) {
        auto* menu = new QMenu(this);
        *add = menu->addAction(QStringLiteral("追加"));
        *del = menu->addAction(QStringLiteral("削除"));
        menu->addSeparator();
        *clear = menu->addAction(QStringLiteral("全てクリア"));
        (*add)->setObjectName(QStringLiteral("Add%1").arg(QLatin1String(prefix)));
        (*del)->setObjectName(QStringLiteral("Del%1").arg(QLatin1String(prefix)));
        (*clear)->setObjectName(QStringLiteral("Clear%1").arg(QLatin1String(prefix)));
        (*add)->setData(1);
        (*del)->setData(2);
        connect(*add, &QAction::triggered, this, [this, grid] { GridMenuCommand(grid, 1); });
        connect(*del, &QAction::triggered, this, [this, grid] { GridMenuCommand(grid, 2); });
        connect(*clear, &QAction::triggered, this, [this, grid] { ClearGrid(grid); });
        connect(menu, &QMenu::aboutToShow, this, [this, grid] { gridMenuAboutToShow(grid); });
        connect(grid, &QWidget::customContextMenuRequested, this,
                [menu, grid](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
        return menu;
    };
    UserMenu = makeMenu(UserGrid, &AddUser1, &DelUser1, &ClearUser1, "User1");
    TablesMenu = makeMenu(TablesGrid, &AddTables1, &DelTables1, &ClearTables1, "Tables1");

    connect(InpDmpFile, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    // Enter moves on like Tab (see eventFilter); leaving the field shows the header.
    InpDmpFile->installEventFilter(this);
    connect(btnDumpFile, &QPushButton::clicked, this, [this] { dumpFileClicked(); });
    return page;
}

QWidget* TfrmMainImp::buildOptionPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabOption"));
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(4);

    layout->addWidget(buildUserGroup(page));

    auto* gbxOption = new QGroupBox(QStringLiteral(" オプションの指定(&P) "), page);
    gbxOption->setObjectName(QStringLiteral("gbxOption"));
    auto* og = new QGridLayout(gbxOption);
    auto makeCheck = [](QWidget* parent, const char* name, const QString& caption, const QString& hint) {
        auto* c = new QCheckBox(caption, parent);
        c->setObjectName(QLatin1String(name));
        c->setToolTip(hint);
        return c;
    };
    InpBuffer = new QLineEdit(gbxOption);
    InpBuffer->setObjectName(QStringLiteral("InpBuffer"));
    InpBuffer->setToolTip(QStringLiteral("バッファ・サイズ(BUFFER)"));
    InpRecordLength = new QLineEdit(gbxOption);
    InpRecordLength->setObjectName(QStringLiteral("InpRecordLength"));
    InpRecordLength->setToolTip(QStringLiteral("レコード・サイズ(RECORDLENGTH)"));
    og->addWidget(new QLabel(QStringLiteral("バッファ長："), gbxOption), 0, 0);
    og->addWidget(InpBuffer, 0, 1);
    og->addWidget(new QLabel(QStringLiteral("バイト"), gbxOption), 0, 2);
    og->addWidget(new QLabel(QStringLiteral("レコード長："), gbxOption), 1, 0);
    og->addWidget(InpRecordLength, 1, 1);
    og->addWidget(new QLabel(QStringLiteral("バイト"), gbxOption), 1, 2);

    auto* gbxObjects = new QGroupBox(QStringLiteral(" 同時にエクスポートするオブジェクト "), gbxOption);
    gbxObjects->setObjectName(QStringLiteral("gbxObjects"));
    auto* objects = new QGridLayout(gbxObjects);
    cbxGrants =
        makeCheck(gbxObjects, "cbxGrants", QStringLiteral("権限"), QStringLiteral("権限の出力(GRANTS)"));
    cbxIndexes = makeCheck(gbxObjects, "cbxIndexes", QStringLiteral("インデックス"),
                           QStringLiteral("インデックスの出力(INDEXES)"));
    cbxRows =
        makeCheck(gbxObjects, "cbxRows", QStringLiteral("データ行"), QStringLiteral("データの出力(ROWS)"));
    cbxConstraints = makeCheck(gbxObjects, "cbxConstraints", QStringLiteral("制約"),
                               QStringLiteral("制約の出力(CONSTRAINTS)"));
    objects->addWidget(cbxGrants, 0, 0);
    objects->addWidget(cbxIndexes, 0, 1);
    objects->addWidget(cbxRows, 1, 0);
    objects->addWidget(cbxConstraints, 1, 1);
    og->addWidget(gbxObjects, 0, 3, 2, 1);

    auto* gbxIncType = new QGroupBox(QStringLiteral(" 増分インポートのタイプ "), gbxOption);
    gbxIncType->setObjectName(QStringLiteral("rgIncType"));
    gbxIncType->setToolTip(QStringLiteral("増分インポートのタイプ(INCTYPE)"));
    auto* il = new QHBoxLayout(gbxIncType);
    rgIncType = new QButtonGroup(gbxIncType);
    const QString items[] = {QStringLiteral("なし"), QStringLiteral("復元"), QStringLiteral("システム")};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(items[i], gbxIncType);
        b->setObjectName(QStringLiteral("rgIncType%1").arg(i));
        rgIncType->addButton(b, i);
        il->addWidget(b);
    }
    og->addWidget(gbxIncType, 2, 0, 1, 3);
    cbxIgnore = makeCheck(gbxOption, "cbxIgnore", QStringLiteral("エラーを無視"),
                          QStringLiteral("オブジェクト作成時、エラーを無視(IGNORE)"));
    cbxCommit = makeCheck(gbxOption, "cbxCommit", QStringLiteral("配列挿入後にコミット"),
                          QStringLiteral("配列挿入後にコミット(COMMIT)"));
    cbxDestroy = makeCheck(gbxOption, "cbxDestroy", QStringLiteral("表領域のデータファイルを再利用"),
                           QStringLiteral("表領域のデータファイルを再利用(DESTROY)"));
    auto* flags = new QVBoxLayout;
    flags->addWidget(cbxIgnore);
    flags->addWidget(cbxCommit);
    flags->addWidget(cbxDestroy);
    og->addLayout(flags, 2, 3, 2, 1);

    InpIndexFile = new QLineEdit(gbxOption);
    InpIndexFile->setObjectName(QStringLiteral("InpIndexFile"));
    InpIndexFile->setToolTip(QStringLiteral("索引情報を格納するファイルを指定(INDEXFILE)"));
    btnIndexFile = new QPushButton(QStringLiteral("..."), gbxOption);
    btnIndexFile->setObjectName(QStringLiteral("btnIndexFile"));
    btnIndexFile->setFixedWidth(32);
    auto* indexRow = new QHBoxLayout;
    indexRow->addWidget(new QLabel(QStringLiteral("表/索引情報："), gbxOption));
    indexRow->addWidget(InpIndexFile, 1);
    indexRow->addWidget(btnIndexFile);
    og->addLayout(indexRow, 3, 0, 1, 3);
    btnInit = new QPushButton(QStringLiteral("既定値に戻す"), gbxOption);
    btnInit->setObjectName(QStringLiteral("btnInit"));
    btnInit->setToolTip(QStringLiteral("オプションの値を、既定値に戻します"));
    og->addWidget(btnInit, 4, 3, Qt::AlignRight);
    og->setColumnStretch(3, 1);
    layout->addWidget(gbxOption);

    auto* runRow = new QHBoxLayout;
    cbxBackground = makeCheck(page, "cbxBackground", QStringLiteral("バックグラウンドで実行"), QString());
    cbxParDelete = makeCheck(page, "cbxParDelete", QStringLiteral("パラメータ・ファイルを残す"), QString());
    cbxLogDelete = makeCheck(page, "cbxLogDelete", QStringLiteral("ログ・ファイルを残す"), QString());
    runRow->addWidget(cbxBackground);
    runRow->addWidget(cbxParDelete);
    runRow->addWidget(cbxLogDelete);
    runRow->addStretch(1);
    layout->addLayout(runRow);

    addProgramRows(layout, page, QStringLiteral("Ｉｍｐｏｒｔユーティリティの設定"));
    layout->addStretch(1);

    connect(btnInit, &QPushButton::clicked, this, [this] { applyOptions(ImportOptions()); });
    connect(btnIndexFile, &QPushButton::clicked, this, [this] { indexFileClicked(); });
    return page;
}

void TfrmMainImp::applyOptions(const ImportOptions& o)
{
    classicFields().apply(o);
    if (QAbstractButton* b = rgIncType->button(o.incType)) b->setChecked(true);
    InpIndexFile->setText(o.indexFile);
    cbxIgnore->setChecked(o.ignore);
    cbxCommit->setChecked(o.commit);
    cbxDestroy->setChecked(o.destroy);
}

ImportOptions TfrmMainImp::formOptions() const
{
    ImportOptions o;
    classicFields().readLeading(o);
    o.incType = qMax(0, rgIncType->checkedId());
    o.indexFile = InpIndexFile->text();
    o.ignore = cbxIgnore->isChecked();
    o.commit = cbxCommit->isChecked();
    o.destroy = cbxDestroy->isChecked();
    classicFields().readTrailing(o);
    return o;
}

ClassicOptionFields TfrmMainImp::classicFields() const
{
    return {InpBuffer,      InpRecordLength, cbxGrants,    cbxIndexes,   cbxRows,
            cbxConstraints, cbxBackground,   cbxParDelete, cbxLogDelete, InpProgram};
}

QStringList& TfrmMainImp::TargetUsers()
{
    return UserGrid->Columns()[1]->PickList();
}

bool TfrmMainImp::IsUnknownTarget(const QString& cell)
{
    const QString value = cellValue(cell);
    return !value.isEmpty() && !TargetUsers().contains(value, Qt::CaseSensitive);
}

WizardFrame::PageText TfrmMainImp::pageText(int page) const
{
    // The whole-file mode has no choice from the dump: its button is not mentioned.
    if (page == 2 && FMode == ImportFull)
        return {text(kImportWizardPages[1].title),
                text(kImportWizardPages[1].explanation).section(QStringLiteral("\r\n"), 0, 0)};
    return {text(kImportWizardPages[page - 1].title), text(kImportWizardPages[page - 1].explanation)};
}

void TfrmMainImp::pageShown(int page)
{
    // The whole-file mode chooses and checks its dump file on page 2 too, without grids
    // and without the choice from the dump.
    const bool objects = FMode != ImportFull;
    btnDumpView->setVisible(page == 2 && objects);
    if (page != 2) return;
    lblUserGrid->setVisible(objects);
    UserGrid->setVisible(objects);
    lblTablesGrid->setVisible(FMode == ImportTables);
    TablesGrid->setVisible(FMode == ImportTables);
    SetColumnWidths();
}

void TfrmMainImp::updateButtons()
{
    btnNext->setEnabled(currentPage() != 2 || !InpDmpFile->text().isEmpty());
}

void TfrmMainImp::modeClicked(int tag)
{
    if (tag != FMode) {
        ClearGrid(UserGrid);
        ClearGrid(TablesGrid);
    }
    FMode = tag;
}

void TfrmMainImp::backClicked()
{
    btnNext->setEnabled(true);
    if (currentPage() == 2)
        showPage(1);
    else if (currentPage() == 3)
        showPage(2);
}

void TfrmMainImp::nextOnPage(int page)
{
    switch (page) {
    case 1:
        showPage(2);
        InpDmpFile->setFocus();
        break;
    case 2:
        if (checkObjectPage()) showPage(3);
        break;
    case 3:
        runImport();
        break;
    }
}

bool TfrmMainImp::checkObjectPage()
{
    UserGrid->HideEditor();
    TablesGrid->HideEditor();
    if (FMode != ImportFull) {
        for (int r = 1; r < UserGrid->RowCount(); ++r) {
            if (!IsUnknownTarget(UserGrid->Cells(1, r))) continue;
            hostShowMessage(
                QStringLiteral("「%1」 は、存在しません！\r\nユーザー作成後、再度 「インポート ウィザード」 "
                               "を実行して下さい。")
                    .arg(cellValue(UserGrid->Cells(1, r))),
                1);
            return false;
        }
        auto anyValue = [](TWextable* grid, int col) {
            for (int r = 1; r < grid->RowCount(); ++r)
                if (!cellValue(grid->Cells(col, r)).isEmpty()) return true;
            return false;
        };
        if (!anyValue(UserGrid, 0)) {
            hostShowMessage(notSet(QStringLiteral("対象ユーザー")), 2);
            UserGrid->setFocus();
            return false;
        }
        if (FMode == ImportTables && !anyValue(TablesGrid, 0)) {
            hostShowMessage(notSet(QStringLiteral("対象テーブル")), 2);
            TablesGrid->setFocus();
            return false;
        }
    }
    const QString path = InpDmpFile->text();
    if (!QFileInfo(path).isFile()) {
        hostShowMessage(notFound(path), 2);
        InpDmpFile->setFocus();
        return false;
    }
    DumpInfo.FileName = path;
    if (!DumpInfo.GetDumpFileInfo()) {
        hostShowMessage(notDump(path), 2);
        InpDmpFile->setFocus();
        return false;
    }
    return true;
}

void TfrmMainImp::ShowDumpHeader()
{
    const QString path = InpDmpFile->text();
    if (path.isEmpty()) return;
    try {
        DumpInfo.FileName = path;
        if (!DumpInfo.GetDumpFileInfo()) {
            hostShowMessage(notDump(path), 2);
            return;
        }
    } catch (const std::exception& e) {
        // A path that cannot be opened: the open error; the labels keep their values.
        hostShowMessage(QString::fromStdString(e.what()), 1);
        return;
    }
    const QDateTime written = QFileInfo(path).lastModified();
    lblDateTime->setText(written.isValid() ? FormatDateTime(QStringLiteral("yyyy/mm/dd") + QLatin1Char(' ') +
                                                                platform::FormatSettings().LongTimeFormat,
                                                            platform::fromQDateTime(written))
                                           : QStringLiteral("***"));
    const double kb = RoundDecimal(1, double(GetFileSize64(path)) / 1024.0);
    lblSize->setText(FormatFloat(QStringLiteral("#,##0 KB"), kb));
    lblMode->setText(DumpInfo.Mode());
    lblDumpUser->setText(DumpInfo.User());
    lblVersion->setText(DumpInfo.Version());
}

void TfrmMainImp::dumpFileClicked()
{
    const QString current = InpDmpFile->text();
    const QString folder = current.isEmpty() ? IncludeBackslash(hostAppDir() + QStringLiteral("/DATA"))
                                             : FileDirOrHostDir(current);
    QFileDialog dialog(this, QStringLiteral("ファイルの参照"), folder,
                       QStringLiteral("ダンプ・ファイル (*.DMP *.dmp);;すべてのファイル (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("DMP"));
    dialog.selectFile(FileNameOrEmpty(current));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    InpDmpFile->setText(dialog.selectedFiles().first());
    InpDmpFile->selectAll();
    InpDmpFile->setFocus();
    ShowDumpHeader();
}

void TfrmMainImp::indexFileClicked()
{
    const QString current = InpIndexFile->text();
    QFileDialog dialog(this, QStringLiteral("名前を付けて保存"), FileDirOrHostDir(current),
                       QStringLiteral("ＳＱＬファイル (*.SQL *.sql);;すべてのファイル (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("SQL"));
    dialog.selectFile(FileNameOrEmpty(current));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    InpIndexFile->setText(dialog.selectedFiles().first());
    InpIndexFile->setFocus();
}

void TfrmMainImp::dumpViewClicked()
{
    const QString path = InpDmpFile->text();
    if (path.isEmpty()) return;
    TfrmExpView view(this, path, rbUser->isChecked() ? 1 : 0);
    if (view.exec() == QDialog::Accepted) TakeDumpChoice(view.SelectedEntries());
}

void TfrmMainImp::TakeDumpChoice(const QStringList& entries)
{
    UserGrid->HideEditor();
    TablesGrid->HideEditor();
    auto fill = [](TWextable* grid, const QList<QStringList>& rows) {
        grid->SetRowCount(qMax(2, int(rows.size()) + 1));
        grid->ClearRow(1);
        for (int i = 0; i < rows.size(); ++i)
            for (int c = 0; c < rows[i].size(); ++c)
                grid->SetCells(c, i + 1, rows[i][c]);
    };
    QList<QStringList> users, tables;
    if (FMode == ImportUsers) {
        for (const QString& user : entries)
            users << QStringList{user, user};
    } else {
        QStringList owners;
        for (const QString& entry : entries) {
            const qsizetype dot = entry.indexOf(QLatin1Char('.'));
            const QString owner = dot < 0 ? QString() : entry.left(dot);
            tables << QStringList{entry.mid(dot + 1)};
            if (!owner.isEmpty() && !owners.contains(owner)) owners << owner;
        }
        for (const QString& owner : owners)
            users << QStringList{owner, owner};
        fill(TablesGrid, tables);
    }
    fill(UserGrid, users);
    SetColumnWidths();
}

void TfrmMainImp::SetColumnWidths()
{
    const int width = IsScrollBarVisible(UserGrid, 1) ? 143 : 152;
    UserGrid->SetColWidths(0, width);
    UserGrid->SetColWidths(1, width);
}

void TfrmMainImp::ClearGrid(TWextable* grid)
{
    grid->HideEditor();
    if (grid == UserGrid) grid->SetCol(0);
    grid->SetRowCount(2);
    grid->ClearRow(1);
    if (grid == UserGrid) SetColumnWidths();
}

void TfrmMainImp::GridMenuCommand(TWextable* grid, int tag)
{
    const bool users = grid == UserGrid;
    const int col = users ? uCol : tCol;
    const int row = users ? uRow : tRow;
    if (col < 0 || row < 1 || row >= grid->RowCount()) return;
    grid->HideEditor();
    if (tag == 1) {
        if (users) grid->SetCol(0);
        grid->InsertRows(row, 1);
    } else if (grid->RowCount() - grid->FixedRows() <= 1) {
        grid->ClearRow(1);
    } else {
        grid->ClearRow(row);
        grid->DeleteRows(row, 1);
    }
    if (users) SetColumnWidths();
}

void TfrmMainImp::gridMenuAboutToShow(TWextable* grid)
{
    const bool users = grid == UserGrid;
    const bool onData = (users ? uCol : tCol) >= 0 && (users ? uRow : tRow) >= 1;
    (users ? AddUser1 : AddTables1)->setVisible(onData);
    (users ? DelUser1 : DelTables1)->setVisible(onData);
}

bool TfrmMainImp::validate()
{
    const bool specify = rbUserSpecify->isChecked();
    return validateFields({
        {InpDmpFile, QStringLiteral("出力ファイル"), true, 2},
        {InpUser, QStringLiteral("ユーザＩＤ"), specify},
        {InpPass, QStringLiteral("パスワード"), specify},
        {InpBuffer, QStringLiteral("バッファ長"), true},
        {InpRecordLength, QStringLiteral("レコード長"), true},
        {InpProgram, QStringLiteral("プログラム名"), true},
    });
}

void TfrmMainImp::OutputStartEvent()
{
    static const char16_t* const modes[] = {u"(全ファイル)", u"(ユーザー・モード)", u"(表モード)"};
    hostWriteEventLog(0, kImportWizardTag,
                      QStringLiteral("インポート開始しました。 ") + text(modes[qBound(1, FMode, 3) - 1]));
}

void TfrmMainImp::runImport()
{
    if (!validate()) return;
    if (platform::messageBox(
            QStringLiteral("%1を実行します。 実行してもいいですか？").arg(QStringLiteral("インポート")),
            QStringLiteral("確認"), platform::MB_YESNO | platform::MB_ICONQUESTION, this) != platform::IDYES)
        return;
    const QString dumpFile = InpDmpFile->text();
    const ImportOptions options = formOptions();
    if (!importSettingsPath().isEmpty()) {
        TMemIniFile ini(importSettingsPath());
        writeImportOptions(ini, options, dumpFile);
        ini.UpdateFile();
    }

    UserGrid->HideEditor();
    TablesGrid->HideEditor();
    QList<UserMapping> users;
    for (int r = 1; r < UserGrid->RowCount(); ++r)
        users << UserMapping{UserGrid->Cells(0, r), UserGrid->Cells(1, r)};
    QStringList tables;
    for (int r = 1; r < TablesGrid->RowCount(); ++r)
        tables << TablesGrid->Cells(0, r);
    const QStringList lines = importParameterLines(FMode, dumpFile, options, users, tables);
    runClassicTool(dumpFile, lines, options, &hostRunImport);
}

bool TfrmMainImp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == InpDmpFile && event->type() == QEvent::KeyPress) {
        // Enter moves to the next control and presses no button of the wizard.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ShowDumpHeader();
            enterMoving_ = true;
            focusNextChild();
            enterMoving_ = false;
            return true;
        }
    }
    if (watched == InpDmpFile && event->type() == QEvent::FocusOut) {
        // Leaving the field for another control shows the header; a message box or a
        // menu taking the focus for a moment does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (!enterMoving_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ShowDumpHeader();
    }
    if (event->type() == QEvent::MouseButtonPress) {
        for (TWextable* grid : {UserGrid, TablesGrid}) {
            if (!grid || watched != grid->viewport()) continue;
            const QModelIndex index = grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            const int col = index.isValid() ? index.column() : -1;
            const int row = index.isValid() ? index.row() : -1;
            (grid == UserGrid ? uCol : tCol) = col;
            (grid == UserGrid ? uRow : tRow) = row;
        }
    }
    return WizardFrame::eventFilter(watched, event);
}

void showImportWizard()
{
    showWizardModal<TfrmMainImp>();
}

} // namespace zelvar::dumpkit
