// The about box (memory share and formats, the once-a-second refresh, the link only
// while online, the clicks that close it) and the SQL reference window (the shipped
// TELO.REF, version keys, the topic tree, local and web pages, re-selection).
#include "MainFormFixture.h"

#include "shell/About.h"
#include "shell/MainMenu.h"
#include "shell/Reference.h"
#include "shell/WebLinks.h"

#include "components/DecorControls.h"
#include "core/GuideFiles.h"
#include "core/ProgramLists.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace zelvar::test;
using namespace zelvar::shell;

namespace {

void clickAt(QWidget* w, const QPoint& at)
{
    const QPointF local(at);
    const QPointF global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class BrowserRecorder : public QObject {
    Q_OBJECT
public:
    BrowserRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~BrowserRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

class AboutTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        installWebLinks();
        onlineTest() = [this] { return online; };
        aboutMemoryStatus() = [this](TMemoryStatusEx& s) {
            s.ullTotalPhys = totalMb * 1024 * 1024;
            s.ullAvailPhys = availMb * 1024 * 1024;
        };
    }
    void TearDown() override
    {
        aboutMemoryStatus() = [](TMemoryStatusEx& s) { QueryMemoryStatus(s); };
        onlineTest() = [] { return IsInternetConnected(); };
        MainFormFixture::TearDown();
    }
    bool online = true;
    quint64 totalMb = 16384;
    quint64 availMb = 6000;
    BrowserRecorder browser;
};

} // namespace

TEST_F(AboutTest, ShowsTheProductAndTheMemoryShareInItsFormats)
{
    const struct {
        quint64 total, avail;
        const char *totalText, *availText, *share;
        int position;
    } cases[] = {
        {16384, 6000, "16,384 MB", "6,000 MB", "63%", 63}, // 10384 / 16384 = 63.4 %
        {999, 999, "999 MB", "999 MB", "0%", 0},
        {2048, 2, "2,048 MB", "2 MB", "100%", 100}, // 99.9 % rounds up
        {1048576, 524000, "1,048,576 MB", "524,000 MB", "50%", 50},
    };
    TfrmAbout about(&form());
    about.show();
    EXPECT_EQ(about.windowTitle(), "Zelvar のバージョン情報");
    EXPECT_EQ(about.lblProductName->text(), "Zelvar");
    EXPECT_EQ(about.lblVersion->text(), "ver 3.00.010");
    EXPECT_FALSE(about.lblEdition->text().isEmpty());
    EXPECT_EQ(about.lblHome->text(), makerHomePage());
    EXPECT_FALSE(about.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(about.lblVOSName->text().isEmpty());
    // The two library rows: Qt's version and the kernel's, as "ver major.minor.build".
    EXPECT_TRUE(about.lblVComctl32->text().startsWith(QStringLiteral("ver 6.")))
        << about.lblVComctl32->text().toStdString();
    EXPECT_TRUE(about.lblVShell32->text().startsWith(QStringLiteral("ver ")))
        << about.lblVShell32->text().toStdString();
    for (const auto& c : cases) {
        totalMb = c.total;
        availMb = c.avail;
        about.SystemInfoRefresh();
        EXPECT_EQ(about.lblVTotalPhys->text(), c.totalText);
        EXPECT_EQ(about.lblVAvailPhys->text(), c.availText);
        EXPECT_EQ(about.lblPhys->text(), c.share);
        EXPECT_EQ(about.pbrPhys->value(), c.position);
    }
}

TEST(AboutVersions, LibraryVersionTexts)
{
    const struct {
        const char *version, *text;
    } cases[] = {{"6.1.0-18-amd64", "ver 6.1.0"},
                 {"6.4.2", "ver 6.4.2"},
                 {"5.15", "ver 5.15.0"},
                 {"10.02.007.1", "ver 10.2.7"},
                 {"", ""},
                 {"unknown", ""},
                 {"6", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(versionLabelText(QLatin1String(c.version)), QLatin1String(c.text)) << c.version;
}

TEST_F(AboutTest, FirstFiveTicksCountThenEverySecondRefreshes)
{
    TfrmAbout about(&form());
    about.show();
    EXPECT_TRUE(about.Timer->isActive());
    EXPECT_EQ(about.Timer->interval(), 10);
    availMb = 8192;
    for (int i = 0; i < 5; ++i)
        about.TimerTimer();
    EXPECT_EQ(about.Timer->interval(), 10);
    EXPECT_EQ(about.lblVAvailPhys->text(), "6,000 MB") << "counted ticks do not refresh";
    about.TimerTimer();
    EXPECT_EQ(about.Timer->interval(), 1000);
    EXPECT_EQ(about.lblVAvailPhys->text(), "8,192 MB");
    // And the timer does it by itself while the box is open.
    availMb = 4096;
    QElapsedTimer clock;
    clock.start();
    while (about.lblVAvailPhys->text() != QLatin1String("4,096 MB") && clock.elapsed() < 60000)
        waitMs(50);
    EXPECT_EQ(about.lblVAvailPhys->text(), "4,096 MB");
}

TEST_F(AboutTest, ClicksCloseTheBoxAndTheLinkOpensTheHomePageOnlyOnline)
{
    const auto clickCloses = [&](auto pick) {
        TfrmAbout about(&form());
        about.resize(about.sizeHint());
        about.show();
        QWidget* target = pick(about);
        clickAt(target, QPoint(4, 4));
        return !about.isVisible();
    };
    EXPECT_TRUE(clickCloses([](TfrmAbout& a) -> QWidget* { return a.btnOk; }));
    EXPECT_TRUE(clickCloses([](TfrmAbout& a) -> QWidget* { return a.GradBox; }));
    EXPECT_TRUE(clickCloses([](TfrmAbout& a) -> QWidget* { return a.GraphicPanel; }));
    EXPECT_TRUE(clickCloses([](TfrmAbout& a) -> QWidget* { return &a; }));
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_TRUE(clickCloses([](TfrmAbout& a) -> QWidget* { return a.lblHome; }));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0].toString(), makerHomePage());

    online = false;
    TfrmAbout offline(&form());
    EXPECT_FALSE(offline.lblHome->isEnabled());
}

// --- the SQL reference window ----------------------------------------------------------------

namespace {

class ReferenceTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        registerReferenceWindow();
        registered << QStringLiteral("TfrmReference");
        referenceServerVersion() = [this] { return serverVersion; };
    }
    void TearDown() override
    {
        referenceServerVersion() = [] { return GetOracleVersion(); };
        ClearSqlReferenceIndex();
        ClearSqlReferenceTopics();
        MainFormFixture::TearDown();
    }
    void shipReference()
    {
        QFile::copy(binDir() + QStringLiteral("/TELO.REF"), BaseFolder + QStringLiteral("TELO.REF"));
        QDir().mkpath(BaseFolder + QStringLiteral("REF"));
        for (const QString& name : QDir(binDir() + QStringLiteral("/REF")).entryList(QDir::Files))
            QFile::copy(binDir() + QStringLiteral("/REF/") + name,
                        BaseFolder + QStringLiteral("REF/") + name);
    }
    TfrmReference* open()
    {
        form().resize(1000, 700);
        form().show();
        form().SQLReferenceProcExecute();
        return windowAs<TfrmReference>(findChildWindow(QStringLiteral("TfrmReference")));
    }
    // The tree as indented lines: two blanks per level.
    static QStringList treeLines(QTreeWidget* tree)
    {
        QStringList lines;
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            lines << QString(depth * 2, u' ') + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), 0);
        return lines;
    }
    QTreeWidgetItem* find(QTreeWidget* tree, const QString& text)
    {
        const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    QString serverVersion = QStringLiteral("10.2.0.1.0");
    BrowserRecorder browser;
};

} // namespace

TEST(ReferenceKeys, FirstFourCharactersOfTheVersionText)
{
    EXPECT_EQ(referenceVersionKey(QStringLiteral("10.2.0.1.0")), "10.2");
    EXPECT_EQ(referenceVersionKey(QStringLiteral("9.2.0.8.0")), "9.2.");
    EXPECT_EQ(referenceVersionKey(QStringLiteral("11")), "11");
    EXPECT_EQ(referenceVersionKey(QString()), "");
}

TEST_F(ReferenceTest, HeadingsGroupTopicsAndTopicsBeforeTheFirstHeadingHangUnderTheRoot)
{
    const QString file = BaseFolder + QStringLiteral("TELO.REF");
    writeFile(file, "[Index]\r\nA=10.2|Ten\r\nB=9.2.|Nine\r\n"
                    "[10.2|INTRO|REF/intro.html]\r\n"
                    "[10.2|DML|nul]\r\n[10.2|SELECT|REF/select.html]\r\n[10.2|INSERT|REF/insert.html]\r\n"
                    "[9.2.|OLD|REF/old.html]\r\n"
                    "[10.2|FUNCTIONS|NUL]  \r\n[10.2|NVL|REF/nvl.html]\r\n"
                    "[10.2|EMPTY|NUL]\r\n");
    TfrmReference* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "SQLリファレンス - 10.2");
    EXPECT_EQ(treeLines(w->RefTree), (QStringList{"SQL リファレンス", "  INTRO", "  DML", "    SELECT",
                                                  "    INSERT", "  FUNCTIONS", "    NVL", "  EMPTY"}));
    EXPECT_EQ(w->RefTree->currentItem(), w->RefTree->topLevelItem(0));
    EXPECT_TRUE(find(w->RefTree, QStringLiteral("DML"))->isExpanded());
    EXPECT_EQ(w->cmbOraVer->currentText(), "Ten");
    EXPECT_EQ(w->TopicLoads(), 1);
}

TEST_F(ReferenceTest, VersionKeysSelectTheirEntryAndReselectingReloadsNothing)
{
    shipReference();
    const struct {
        const char* version;
        const char* selected;
        const char* topic; // a topic only this version lists
    } cases[] = {{"10.2.0.1.0", "10g Release 2 (10.2)", "MERGE"},
                 {"9.2.0.8.0", "9i Release 2 (9.2)", nullptr},
                 {"11.2.0.1.0", "11g Release 2 (11.2)", "MERGE"}};
    for (const auto& c : cases) {
        serverVersion = QLatin1String(c.version);
        TfrmReference* w = open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->cmbOraVer->currentText(), QLatin1String(c.selected)) << c.version;
        EXPECT_EQ(find(w->RefTree, QStringLiteral("MERGE")) != nullptr, c.topic != nullptr) << c.version;
        EXPECT_NE(find(w->RefTree, QStringLiteral("SELECT")), nullptr);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A key without an index entry: the first entry is selected, the key's topics
    // (none) loaded, the root alone shown.
    serverVersion = QStringLiteral("12.1.0.2.0");
    TfrmReference* w = open();
    EXPECT_EQ(w->cmbOraVer->currentIndex(), 0);
    EXPECT_EQ(treeLines(w->RefTree), QStringList{"SQL リファレンス"});
    // Choosing another version loads its topics; choosing it again loads nothing.
    const int loads = w->TopicLoads();
    w->cmbOraVer->setCurrentIndex(2);
    w->cmbOraVerCloseUp();
    EXPECT_EQ(w->TopicLoads(), loads + 1);
    EXPECT_NE(find(w->RefTree, QStringLiteral("SELECT")), nullptr);
    QTreeWidgetItem* root = w->RefTree->topLevelItem(0);
    w->cmbOraVerCloseUp();
    EXPECT_EQ(w->TopicLoads(), loads + 1);
    EXPECT_EQ(w->RefTree->topLevelItem(0), root) << "the tree was not rebuilt";
}

TEST_F(ReferenceTest, TopicsShowTheirPagesAndWebPagesOpenInTheBrowser)
{
    shipReference();
    TfrmReference* w = open();
    ASSERT_NE(w, nullptr);
    w->RefTree->setCurrentItem(find(w->RefTree, QStringLiteral("SELECT")));
    EXPECT_TRUE(w->wbbrwsrRef->source().toLocalFile().endsWith(QLatin1String("/REF/select.html")));
    EXPECT_TRUE(w->wbbrwsrRef->toPlainText().contains(QStringLiteral("FROM")));
    // A heading opens nothing.
    w->RefTree->setCurrentItem(find(w->RefTree, QStringLiteral("関数")));
    EXPECT_TRUE(w->wbbrwsrRef->source().toLocalFile().endsWith(QLatin1String("/REF/select.html")));
    EXPECT_TRUE(browser.opened.isEmpty());
    // A page on the web goes to the user's browser; the window keeps its page.
    w->RefTree->setCurrentItem(find(w->RefTree, QStringLiteral("SQL リファレンス (Web)")));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0].host(), "docs.oracle.com");
    EXPECT_TRUE(w->wbbrwsrRef->source().toLocalFile().endsWith(QLatin1String("/REF/select.html")));
    // A missing page shows an empty page.
    w->Navigate(QStringLiteral("REF/none.html"));
    EXPECT_TRUE(w->wbbrwsrRef->toPlainText().isEmpty());
    // The end button closes the window.
    w->btnEnd->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(childCount(), 0);
}

TEST_F(ReferenceTest, TheKeyComesFromTheConnectedServer)
{
    REQUIRE_SERVER();
    shipReference();
    referenceServerVersion() = [] { return GetOracleVersion(); };
    qputenv("ZELVAR_SERVER_VERSION", "9");
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("REFV9")));
    TfrmReference* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->VersionKey(), "9.2.");
    EXPECT_EQ(w->cmbOraVer->currentText(), "9i Release 2 (9.2)");
}

TEST_F(ReferenceTest, WithoutTheIndexTheListIsEmptyAndTheTreeHoldsTheRoot)
{
    TfrmReference* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cmbOraVer->count(), 0);
    EXPECT_EQ(treeLines(w->RefTree), QStringList{"SQL リファレンス"});
    w->cmbOraVerCloseUp();
    EXPECT_EQ(w->TopicLoads(), 1);
}

#include "AboutReferenceTest.moc"
