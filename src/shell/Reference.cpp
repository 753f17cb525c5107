/*
 * Shows a reference as a version list, a topic tree and a page. The constructor lays out the
 * widgets and runs FormCreate, which restores the position and loads the version index; the first
 * show event runs FormShow, which picks the version and fills the tree through LoadTopics. A topic
 * chosen in the tree goes through RefTreeChange to Navigate, which decides between the window and
 * the user's browser. The index and the topics are lists outside the class, filled by the core
 * loaders before the window reads them.
 */
#include "Reference.h"

#include "Main.h"
#include "WebLinks.h"
#include "WindowOpeners.h"

#include "core/DataModule.h"
#include "core/FileUtils.h"
#include "core/GuideFiles.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zelvar::shell {

QString referenceVersionKey(const QString& versionText)
{
    // A plain cut, with no look at the dots: "11.2.0.4.0" gives "11.2" and "9.2.0.8.0" gives
    // "9.2.". A shorter text comes back whole.
    return versionText.left(4);
}

// Returned by reference, so a caller replaces the source for the whole program by assigning to it.
// FormShow takes an empty function as an empty version text.
std::function<QString()>& referenceServerVersion()
{
    static std::function<QString()> source = [] { return GetOracleVersion(); };
    return source;
}

void registerReferenceWindow()
{
    WindowClass cls;
    cls.isInstance = instanceOf<TfrmReference>();
    cls.create = [](const WindowArgs& args) -> QWidget* { return new TfrmReference(args.owner); };
    registerWindowClass(QStringLiteral("TfrmReference"), std::move(cls));
}

} // namespace zelvar::shell

namespace {

// Each node keeps its image number under this role, because RefTreeChange cannot tell a topic from
// a heading by the icon.
constexpr int kImageRole = Qt::UserRole + 1;

const QString kSection = QStringLiteral("Reference");

bool isWebAddress(const QString& page)
{
    // Only these two schemes count as the web, in any letter case; Navigate takes other text for a
    // file path.
    return page.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           page.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

TfrmReference::TfrmReference(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    setObjectName(QStringLiteral("frmReference"));
    setWindowTitle(QStringLiteral("SQLリファレンス"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    btnEnd = new QToolButton(body);
    btnEnd->setObjectName(QStringLiteral("btnEnd"));
    btnEnd->setText(QStringLiteral("終了(&E)"));
    btnEnd->setToolTip(QStringLiteral("閉じる"));
    btnEnd->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    btnEnd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnEnd->setAutoRaise(true);
    bar->addWidget(btnEnd);
    bar->addStretch(1);
    layout->addLayout(bar);

    HSplit = new QSplitter(Qt::Horizontal, body);
    HSplit->setObjectName(QStringLiteral("HSplit"));
    HSplit->setChildrenCollapsible(false);
    pnlLeft = new QWidget(HSplit);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setMinimumWidth(100);
    auto* left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    cmbOraVer = new QComboBox(pnlLeft);
    cmbOraVer->setObjectName(QStringLiteral("cmbOraVer"));
    cmbOraVer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbOraVer->setMinimumContentsLength(8);
    RefTree = new QTreeWidget(pnlLeft);
    RefTree->setObjectName(QStringLiteral("RefTree"));
    RefTree->setHeaderHidden(true);
    RefTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Long topics scroll sideways rather than being cut.
    RefTree->header()->setStretchLastSection(false);
    RefTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    left->addWidget(cmbOraVer);
    left->addWidget(RefTree, 1);
    wbbrwsrRef = new QTextBrowser(HSplit);
    wbbrwsrRef->setObjectName(QStringLiteral("wbbrwsrRef"));
    // The browser must not follow links itself: the anchorClicked handler below sends local files
    // to the window and the rest to the user's browser.
    wbbrwsrRef->setOpenLinks(false);
    HSplit->addWidget(pnlLeft);
    HSplit->addWidget(wbbrwsrRef);
    // Only the page pane takes up extra width when the window grows; the tree keeps its own.
    HSplit->setStretchFactor(1, 1);
    HSplit->setSizes({240, 500});
    layout->addWidget(HSplit, 1);
    setWidget(body);
    resize(760, 520);

    connect(btnEnd, &QToolButton::clicked, this, &QMdiSubWindow::close);
    // The activated signal comes from the user's choice only, so filling the box in FormShow does
    // not load the topics a second time.
    connect(cmbOraVer, qOverload<int>(&QComboBox::activated), this, [this] { cmbOraVerCloseUp(); });
    connect(RefTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { RefTreeChange(node); });
    connect(HSplit, &QSplitter::splitterMoved, this, [this] { HSplitMoved(); });
    connect(wbbrwsrRef, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // A relative link is resolved against the page on show: "b.htm" in /ref/a.htm becomes
        // /ref/b.htm.
        const QUrl target = wbbrwsrRef->source().resolved(url);
        if (target.isLocalFile())
            wbbrwsrRef->setSource(target);
        else
            zelvar::shell::openWebPage(target.toString());
    });
    // Comes last, since FormCreate takes the size set above as the design size.
    FormCreate();
}

TfrmReference::~TfrmReference()
{
    FormDestroy();
}

void TfrmReference::FormCreate()
{
    if (OptSaveWinInfo) {
        // Read before LoadFormPos, which may change the size.
        const QSize design = size();
        LoadFormPos(WindowFilePath(QStringLiteral("TOOLS")), kSection);
        // Nothing stored and no object browser to take the size from: the form's own size.
        const QSize browser = frmMain ? frmMain->GetObjectListSize() : QSize();
        // One missing dimension brings back both: with FWidth 600, FHeight 0 and no main window,
        // the form returns to 760 by 520. A default QSize is -1 by -1, which the <= 0 tests cover.
        if ((FWidth == 0 && browser.width() <= 0) || (FHeight == 0 && browser.height() <= 0)) resize(design);
    }
    // Has to be done before the first show, because FormShow fills the version box from this
    // index.
    LoadSqlReferenceIndex();
    TfrmBaseClassMDIForm::FormCreate();
}

void TfrmReference::showEvent(QShowEvent* event)
{
    TfrmBaseClassMDIForm::showEvent(event);
    // Show events come again whenever the window is hidden and shown, but FormShow appends to the
    // title and reloads the tree, so it may run only once.
    if (FShown) return;
    FShown = true;
    FormShow();
}

void TfrmReference::FormShow()
{
    FVersionKey = zelvar::shell::referenceVersionKey(
        zelvar::shell::referenceServerVersion() ? zelvar::shell::referenceServerVersion()() : QString());
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + FVersionKey);
    cmbOraVer->clear();
    // 0 also means "no match yet": the first version stays selected if no name equals the key, and
    // -1 stands for an empty index. With the names "9.2.", "10.2", "11.2" and the key "11.2", the
    // loop ends with 2.
    int selected = SqlReferenceIndex.isEmpty() ? -1 : 0;
    for (int i = 0; i < SqlReferenceIndex.size(); ++i) {
        cmbOraVer->addItem(SqlReferenceIndex[i].Text);
        if (selected == 0 && SqlReferenceIndex[i].Name == FVersionKey) selected = i;
    }
    cmbOraVer->setCurrentIndex(selected);
    // Remembered so that choosing the same version again does not rebuild the tree.
    FSelectedIndex = selected;
    LoadTopics(FVersionKey);
}

void TfrmReference::LoadTopics(const QString& category)
{
    ++FTopicLoads;
    LoadSqlReferenceTopics(category);
    RefTree->hide();
    RefTree->setUpdatesEnabled(false);
    {
        // Clearing the tree and setting the root as current would otherwise send
        // currentItemChanged to RefTreeChange in the middle of the rebuild. The page on show stays
        // until a topic is chosen.
        const QSignalBlocker block(RefTree);
        RefTree->clear();
        auto icon = [this](int image) {
            switch (image) {
            case imgRoot:
                return style()->standardIcon(QStyle::SP_DirHomeIcon);
            case imgHeading:
                return style()->standardIcon(QStyle::SP_DirIcon);
            default:
                return style()->standardIcon(QStyle::SP_FileIcon);
            }
        };
        auto node = [&](QTreeWidgetItem* parent, const QString& text, int image) {
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(RefTree);
            item->setText(0, text);
            item->setIcon(0, icon(image));
            item->setData(0, kImageRole, image);
            return item;
        };
        QTreeWidgetItem* root = node(nullptr, QStringLiteral("SQL リファレンス"), imgRoot);
        QTreeWidgetItem* group = nullptr;
        for (const TKeyword& k : SqlReferenceTopics) {
            // The page "NUL", in any letter case, marks a heading, and the entries after it go
            // under it until the next one. Entries before the first heading hang directly on the
            // root.
            if (k.Page.toUpper() == QLatin1String("NUL"))
                group = node(root, k.Keyword, imgHeading);
            else
                node(group ? group : root, k.Keyword, imgTopic);
        }
        RefTree->expandAll();
        RefTree->setCurrentItem(root);
    }
    RefTree->setUpdatesEnabled(true);
    RefTree->show();
    RefTree->setFocus();
}

void TfrmReference::cmbOraVerCloseUp()
{
    const int index = cmbOraVer->currentIndex();
    // Also returns for -1, the index of an empty box.
    if (index < 0 || index >= SqlReferenceIndex.size() || index == FSelectedIndex) return;
    FSelectedIndex = index;
    LoadTopics(SqlReferenceIndex[index].Name);
}

void TfrmReference::RefTreeChange(QTreeWidgetItem* node)
{
    // The root and the headings have no page, so choosing one leaves the last page in view.
    if (!node || node->data(0, kImageRole).toInt() != imgTopic) return;
    // The lookup goes by the node's text, so two topics with the same text open the same page.
    Navigate(FindSqlReferenceTopic(node->text(0)));
}

void TfrmReference::HSplitMoved()
{
    // Keeps the box 5 pixels narrower than the tree, 235 for a tree of 240, and never below 0.
    cmbOraVer->setFixedWidth(std::max(0, RefTree->width() - 5));
}

void TfrmReference::Navigate(const QString& page)
{
    if (isWebAddress(page)) {
        zelvar::shell::openWebPage(page);
        return;
    }
    if (page.isEmpty()) {
        wbbrwsrRef->setSource(QUrl());
        wbbrwsrRef->clear();
        return;
    }
    // No separator is put in between, so BaseFolder has to end with one.
    const QString path = QFileInfo(page).isAbsolute() ? page : BaseFolder + page;
    // A missing file or a folder gives a blank page, without a message.
    if (!QFileInfo(path).isFile()) {
        wbbrwsrRef->clear();
        return;
    }
    wbbrwsrRef->setSource(QUrl::fromLocalFile(path));
}

void TfrmReference::FormDestroy()
{
    // Runs from the destructor while the widgets still exist, and writes to the same file and
    // section that FormCreate reads.
    if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("TOOLS")), kSection);
    TfrmBaseClassMDIForm::FormDestroy();
}
