// The options pages of output, data sheet, tools, desktop, compare, account, format,
// completion and network, each built standalone on a temporary program folder:
// loaded from the settings values, changed as a user would, stored and saved by its
// section's saver, with the rest of TELO.CFG kept byte for byte.
#include "core/SettingsFixture.h"

#include "shell/MainMenu.h"
#include "shell/SetupColorButton.h"
#include "shell/SetupPage.h"
#include "shell/UpdateCheck.h"

#include "core/SettingsConnections.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsEditor.h"
#include "core/SettingsOutput.h"
#include "core/SettingsTools.h"
#include "platform/TextCodec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

using namespace zelvar::test;

namespace {

// A colour as the colour chooser hands it back.
void choose(TSetupColorButton* button, TColor color)
{
    // SetColor and OnChange are two separate steps here: the colour is in the button first, so the
    // handler called with the button as its argument already finds the new value there.
    button->SetColor(color);
    button->OnChange(button);
}

// Plain function pointers without arguments or result, so one loop can load all sections and a
// second one can save them.
struct SectionIo {
    void (*load)();
    void (*save)();
};

// Every section the pages show, loaded and saved through the settings layer.
const SectionIo kSections[] = {
    {LoadOraUtilityPaths, SaveOraUtilityPaths},
    {LoadFolderSettings, SaveFolderSettings},
    {LoadDefOutputSettings, SaveDefOutputSettings},
    {LoadDataSheetSettings, SaveDataSheetSettings},
    {LoadDeskTopSettings, SaveDeskTopSettings},
    {LoadCompareColors, SaveCompareColors},
    {LoadOtnSettings, SaveOtnSettings},
    {LoadFormatterSettings, SaveFormatterSettings},
    {LoadComplementSettings, SaveComplementSettings},
    {LoadNetworkSettings, SaveNetworkSettings},
};

class SetupPagesTest : public SettingsFixture {
public:
    // The order matters: the fixture first, then the file, then loading, then saving, and the
    // baseline last. Sections and keys written here by hand have to survive the saves, and
    // AddRecNo=1 is the stored value the output page test starts from.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        state.btnAPPLY = &apply;
        // Keys of other sections and keys no page knows stay where they are.
        writeConfig({QStringLiteral("[Starting]"), QStringLiteral("SingleInstance=1"),
                     QStringLiteral("[Folder]"), QStringLiteral("Unknown=kept"), QStringLiteral("AddRecNo=1"),
                     QStringLiteral("[Other]"), QStringLiteral("Key=値")});
        // Loading fills the settings values from the short file above; the saves after it write
        // the keys that the file lacks. Without that first save a page's own save would add lines,
        // and a comparison line by line would no longer fit.
        for (const SectionIo& s : kSections)
            s.load();
        // The file as the savers write it: the baseline every page test compares with.
        for (const SectionIo& s : kSections)
            s.save();
        // The savers end lines with CR LF, so the split uses both characters; changedLines splits
        // in the same way and the positions agree.
        baseline = configText().split(QStringLiteral("\r\n"));
    }

    // A page built, loaded as the dialog loads it, with Apply off.
    TSetupPage* open(int number)
    {
        // A factory returns null for a number that is not its own, so the second is asked when the
        // first declines. A number unknown to both gives null here too. The former page is deleted
        // by the reset, and widget pointers found in it must not be used after another open.
        TSetupPage* made = CreateOutputSetupPage(number, state);
        if (!made) made = CreateMoreSetupPage(number, state);
        page.reset(made);
        if (!page) return nullptr;
        // Filling the widgets fires the same signals as a user's change. Loading tells the page to
        // disregard them, and it is lowered again at once so that later changes count.
        state.Loading = true;
        page->LoadPage();
        state.Loading = false;
        // The button is shared by all pages opened in a test, so whatever an earlier page left is
        // cleared and a later check sees the changes made after this point.
        apply.setEnabled(false);
        return page.get();
    }
    // Searches the whole widget tree of the current page by object name and type. A name that is
    // missing, or that belongs to a widget of another type, is reported as a failure with the
    // name, and null is returned.
    template <class T> T* find(const char* name) const
    {
        T* w = page->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The lines of TELO.CFG that differ from the baseline (the file keeps its length).
    QStringList changedLines() const
    {
        // Lines are compared by position, so one inserted line would make all those after it look
        // changed; the size check reports that case by itself. The loop stops at the shorter list,
        // and the result holds the new text of a line, not the old one.
        const QStringList now = configText().split(QStringLiteral("\r\n"));
        EXPECT_EQ(now.size(), baseline.size());
        QStringList changed;
        for (int i = 0; i < std::min(now.size(), baseline.size()); ++i)
            if (now[i] != baseline[i]) changed << now[i];
        return changed;
    }

    TSetupState state;
    QPushButton apply;
    // Declared after state and apply, hence destroyed before them: the page is built on state, and
    // state points to apply.
    std::unique_ptr<TSetupPage> page;
    QStringList baseline;
};

// Runs one full round per page: open, change one widget, store, save, compare. The rounds share
// one file and one set of settings values, so an earlier change stays in place while the later
// pages are checked.
TEST_F(SetupPagesTest, EveryPageStoresAChangedValueAndItsSaverTouchesOnlyThatLine)
{
    struct Case {
        int number;
        void (*save)();
        std::function<void(SetupPagesTest&)> change;
        QString line; // the one line that changes
    };
    // The changed value has to differ from the one the page loads, otherwise Apply stays off and
    // no line changes. The third radio button, at index 2, gives OutputSchema=2: the index itself
    // is what is stored.
    const QList<Case> cases = {
        {3, SaveOraUtilityPaths,
         [](SetupPagesTest& t) {
             t.find<QLineEdit>("InpSQLPlus")->setText(QStringLiteral("/opt/x/sqlplus"));
         },
         QStringLiteral("SQLPlus=/opt/x/sqlplus")},
        {5, SaveFolderSettings,
         [](SetupPagesTest& t) { t.find<QCheckBox>("cbAddColName")->setChecked(false); },
         QStringLiteral("AddColName=0")},
        {6, SaveDefOutputSettings,
         [](SetupPagesTest& t) {
             t.find<QGroupBox>("rgOutputSchema")->findChildren<QRadioButton*>().at(2)->click();
         },
         QStringLiteral("OutputSchema=2")},
        {7, SaveDataSheetSettings,
         [](SetupPagesTest& t) { choose(t.find<TSetupColorButton>("btnNullColor"), zelvar::core::clBlue); },
         QStringLiteral("NullColor=clBlue")},
        {8, SaveDeskTopSettings,
         [](SetupPagesTest& t) { t.find<QCheckBox>("cbShowLogo")->setChecked(false); },
         QStringLiteral("ShowLogo=0")},
        {9, SaveCompareColors,
         [](SetupPagesTest& t) { choose(t.find<TSetupColorButton>("btnAddClr"), zelvar::core::clLime); },
         QStringLiteral("AddClr=clLime")},
        {10, SaveOtnSettings, [](SetupPagesTest& t) { t.find<QCheckBox>("cbAutoLogon")->setChecked(true); },
         QStringLiteral("AutoLogon=1")},
        {11, SaveFormatterSettings,
         [](SetupPagesTest& t) { t.find<QComboBox>("InpKeywordCase")->setCurrentIndex(2); },
         QStringLiteral("KeywordCase=2")},
        {12, SaveComplementSettings, [](SetupPagesTest& t) { t.find<QSpinBox>("InpCompLine")->setValue(9); },
         QStringLiteral("CompLine=9")},
        {13, SaveNetworkSettings,
         [](SetupPagesTest& t) { t.find<QCheckBox>("cbAutoUpdate")->setChecked(true); },
         QStringLiteral("AutoUpdate=1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // ASSERT leaves the whole test, not just this round, because the steps below need a page.
        ASSERT_NE(open(c.number), nullptr);
        EXPECT_FALSE(apply.isEnabled()) << "loading enabled Apply";
        c.change(*this);
        EXPECT_TRUE(apply.isEnabled());
        state.Loading = true;
        page->StorePage();
        state.Loading = false;
        c.save();
        // Compared as a list with exactly one entry, so a saver that writes nothing fails just as
        // one that alters a second line does.
        EXPECT_EQ(changedLines(), QStringList{c.line});
        // The next page compares with this file.
        baseline = configText().split(QStringLiteral("\r\n"));
    }
    // This key stands in the Folder section, which page 5 has rewritten by now, so the saver kept
    // a key it does not know.
    EXPECT_TRUE(configText().contains(QStringLiteral("Unknown=kept\r\n")));
    // Numbers outside a factory's range must give null; open relies on this to pass from the first
    // factory to the second.
    EXPECT_EQ(CreateOutputSetupPage(4, state), nullptr);
    EXPECT_EQ(CreateMoreSetupPage(1, state), nullptr);
}

TEST_F(SetupPagesTest, OutputPageKeepsTheStoredRecordNumberOption)
{
    // The value comes from AddRecNo=1 in the file written by SetUp. If it were false, the checks
    // below would say nothing about keeping it.
    ASSERT_TRUE(OptAddRecNo);
    open(5);
    EXPECT_TRUE(find<QCheckBox>("cbAddRecNo")->isChecked());
    // A second field is changed to show that StorePage really took values from the page, while the
    // untouched record number option stayed true.
    find<QLineEdit>("InpOutFolder")->setText(QStringLiteral("/tmp/elsewhere"));
    page->StorePage();
    EXPECT_TRUE(OptAddRecNo);
    EXPECT_EQ(OptOutFolder, QStringLiteral("/tmp/elsewhere"));
}

TEST_F(SetupPagesTest, DataSheetFontSizeFromTheListOrKeptWhenNotListed)
{
    // A reference to the shared font, so the checks after StorePage read what the page has written
    // and not a copy.
    auto& font = zelvar::core::defaultDataSheetFont().font;
    zelvar::core::setFontStyleBits(font, 8); // strike-out only
    font.setPointSize(13);
    open(7);
    auto* size = find<QComboBox>("cmbDefSize");
    // Size 13 is not in the list, and -1 is a combo box without a selection. StorePage must then
    // leave the point size alone rather than read a number from an empty choice.
    EXPECT_EQ(size->currentIndex(), -1);
    find<QCheckBox>("cbDefFontBold")->setChecked(true);
    page->StorePage();
    EXPECT_EQ(font.pointSize(), 13);
    // Bold set by its box, the strike-out bit that the page does not show kept.
    EXPECT_EQ(zelvar::core::fontStyleBits(font), 1 | 8);

    font.setPointSize(12);
    page->LoadPage();
    EXPECT_EQ(size->currentText(), QStringLiteral("12"));
    size->setCurrentIndex(size->findText(QStringLiteral("16")));
    page->StorePage();
    EXPECT_EQ(font.pointSize(), 16);
}

TEST_F(SetupPagesTest, DataSheetColoursResetToTheirDefaultsByButton)
{
    open(7);
    const QList<std::pair<const char*, TColor>> defaults = {
        {"btnFontColor", zelvar::core::clBlack},        {"btnBackColor", zelvar::core::clWhite},
        {"btnNullColor", zelvar::core::clRed},          {"btnSelectBackColor", zelvar::core::clNavy},
        {"btnSelectFontColor", zelvar::core::clWhite},  {"btnStripColor", zelvar::core::clAqua},
        {"btnMarkerBackColor", zelvar::core::clYellow}, {"btnMarkerFontColor", zelvar::core::clBlack},
        {"btnDisabledBackColor", zelvar::core::clGray}, {"btnDisabledFontColor", zelvar::core::clWhite},
    };
    for (const auto& [name, def] : defaults) {
        auto* b = find<TSetupColorButton>(name);
        // Purple is none of the defaults in the table, so the reset has a real change to make for
        // every button.
        b->SetColor(zelvar::core::clPurple);
        // Apply goes off again for each button; otherwise the first reset would satisfy the check
        // for all the others.
        apply.setEnabled(false);
        b->ResetToDefault();
        EXPECT_EQ(b->Color(), def) << name;
        EXPECT_TRUE(apply.isEnabled()) << name;
    }
    page->StorePage();
    EXPECT_EQ(OptSheetNullColor, zelvar::core::clRed);
    // The font colour is kept together with the data sheet font, unlike the null colour, which has
    // a settings value of its own.
    EXPECT_EQ(zelvar::core::defaultDataSheetFont().color, zelvar::core::clBlack);
}

TEST_F(SetupPagesTest, IntFetchCountShowsByTheStoredValuesThenByTheBoxAlone)
{
    // The option is on but the count is 0, and loading hides the count field then. The first click
    // unchecks the box and the field stays hidden; the second checks it and the field appears,
    // although the stored count is still 0.
    OptIntFetch = true;
    OptIntFetchCount = 0;
    open(7);
    auto* count = find<QSpinBox>("InpIntFetchCount");
    auto* box = find<QCheckBox>("cbIntFetch");
    // The page is never shown, so isVisible would be false for all its widgets. isHidden tells
    // whether the widget itself was hidden.
    EXPECT_TRUE(count->isHidden());
    EXPECT_TRUE(find<QLabel>("lblIntFetch1")->isHidden());
    box->click();
    EXPECT_TRUE(count->isHidden());
    box->click();
    EXPECT_FALSE(count->isHidden());
    EXPECT_FALSE(find<QLabel>("lblIntFetch2")->isHidden());

    OptIntFetchCount = 500;
    page->LoadPage();
    EXPECT_FALSE(count->isHidden());
    EXPECT_TRUE(find<QSpinBox>("InpDefaultColWidth2")->isHidden());
}

TEST_F(SetupPagesTest, ShortCompObjectStrSetsItsTypesAndIsSavedWithFourteen)
{
    // Read by position: 1, x, 1, 1 check the first, third and fourth types. A character other than
    // 1 counts as unchecked, and so do the ten positions that the short string lacks.
    OptCompObjectStr = QStringLiteral("1x11");
    OptCompComma = false;
    open(12);
    auto* list = find<QListWidget>("clbxCompObject");
    ASSERT_EQ(list->count(), 14);
    QString shown;
    for (int i = 0; i < list->count(); ++i)
        shown += list->item(i)->checkState() == Qt::Checked ? u'1' : u'0';
    EXPECT_EQ(shown, QStringLiteral("10110000000000"));
    EXPECT_FALSE(find<QComboBox>("cmbCompColumnSort")->isEnabled());
    find<QCheckBox>("cbCompComma")->setChecked(true);
    EXPECT_TRUE(find<QComboBox>("cmbCompColumnSort")->isEnabled());
    page->StorePage();
    SaveComplementSettings();
    // The line breaks on both sides make this match the whole line, so a value shorter or longer
    // than fourteen characters would fail.
    EXPECT_TRUE(configText().contains(QStringLiteral("\r\nCompObjectStr=10110000000000\r\n")));
}

TEST_F(SetupPagesTest, SelectAllFirstUnchecksWhenAnyTypeIsCheckedElseChecks)
{
    // The list is looked up anew at each call, because open replaces the page and a kept pointer
    // would belong to the deleted one.
    const auto states = [this] {
        auto* list = find<QListWidget>("clbxCompObject");
        QString s;
        for (int i = 0; i < list->count(); ++i)
            s += list->item(i)->checkState() == Qt::Checked ? u'1' : u'0';
        return s;
    };
    const QString all(14, u'1'), none(14, u'0');
    // With "01" the second type is checked, so the first click clears all fourteen and the next
    // checks them. With "0" nothing is checked and the two clicks work the other way round.
    for (const QString& stored : {QStringLiteral("01"), QStringLiteral("0")}) {
        SCOPED_TRACE(stored.toStdString());
        OptCompObjectStr = stored;
        open(12);
        auto* button = find<QPushButton>("btnSelectAll");
        const bool anyChecked = stored.contains(u'1');
        button->click();
        EXPECT_EQ(states(), anyChecked ? none : all);
        EXPECT_TRUE(apply.isEnabled());
        button->click();
        EXPECT_EQ(states(), anyChecked ? all : none);
    }
}

TEST_F(SetupPagesTest, CompletionColumnSortEnablesApplyOnlyWhenChosenDifferent)
{
    OptCompColumnSort = 1;
    open(12);
    auto* sort = find<QComboBox>("cmbCompColumnSort");
    // Qt emits activated when a user picks an entry, even the current one, and not for
    // setCurrentIndex. The test therefore emits it by hand; index 1 equals the stored value, so
    // Apply stays off.
    emit sort->activated(1);
    EXPECT_FALSE(apply.isEnabled());
    sort->setCurrentIndex(0);
    emit sort->activated(0);
    EXPECT_TRUE(apply.isEnabled());
}

TEST_F(SetupPagesTest, DesktopFlagsAndPanelsFollowTheUsersChanges)
{
    // Known starting values, set before the page opens: the position is not the first entry, and
    // the task bar and the fixed width are off, so both dependent fields start hidden.
    OptTaskBarPos = 1;
    OptBookmarkStyle = 0;
    OptShowTaskBar = false;
    OptFixButtonWidth = false;
    open(8);
    EXPECT_FALSE(state.TaskBarChanged);
    EXPECT_TRUE(find<QWidget>("pnlTaskBar")->isHidden());
    EXPECT_TRUE(find<QSpinBox>("seButtonWidth")->isHidden());

    // The position list closed on the stored value changes nothing.
    auto* pos = find<QComboBox>("cmbTaskBarPos");
    emit pos->activated(1);
    EXPECT_FALSE(state.TaskBarChanged);
    EXPECT_FALSE(apply.isEnabled());
    emit pos->activated(0);
    EXPECT_TRUE(state.TaskBarChanged);

    // Lowered by hand, so that the next check can be met by the two clicks below and not by the
    // earlier position change.
    state.TaskBarChanged = false;
    find<QCheckBox>("cbShowTaskBar")->click();
    find<QCheckBox>("cbFixButtonWidth")->click();
    EXPECT_TRUE(state.TaskBarChanged);
    EXPECT_FALSE(find<QWidget>("pnlTaskBar")->isHidden());
    EXPECT_FALSE(find<QSpinBox>("seButtonWidth")->isHidden());
    find<QCheckBox>("cbSendsInStatusBar")->click();
    EXPECT_TRUE(pos->isHidden());

    const auto style = find<QGroupBox>("rgDispMode")->findChildren<QRadioButton*>();
    // Button 0 is the stored style, and picking it again must not raise the flag; button 1 is a
    // real change.
    style.at(0)->click();
    EXPECT_FALSE(state.BookmarkChanged);
    style.at(1)->click();
    EXPECT_TRUE(state.BookmarkChanged);
    state.BookmarkChanged = false;
    // The click below has to turn the option off, so it must be on at the start for the panel to
    // end up hidden.
    ASSERT_TRUE(OptShowBookmark);
    find<QCheckBox>("cbShowBookmark")->click();
    EXPECT_TRUE(state.BookmarkChanged);
    EXPECT_TRUE(find<QWidget>("pnlBookmark")->isHidden());

    // Loading again sets no flag.
    state.TaskBarChanged = state.BookmarkChanged = false;
    // Nothing was stored, so loading moves the clicked widgets back to their old values. Their
    // signals fire during this, and Loading has to keep them from raising the flags.
    state.Loading = true;
    page->LoadPage();
    state.Loading = false;
    EXPECT_FALSE(state.TaskBarChanged || state.BookmarkChanged);
}

TEST_F(SetupPagesTest, AccountFieldsFollowAutoLogonAndTheMaskSwitches)
{
    OptOtnAutoLogon = false;
    open(10);
    auto* user = find<QLineEdit>("InpOtnUserName");
    auto* password = find<QLineEdit>("InpOtnPassWord");
    EXPECT_FALSE(user->isEnabled());
    find<QCheckBox>("cbAutoLogon")->click();
    EXPECT_TRUE(user->isEnabled() && password->isEnabled());
    // The password is masked when the page opens, and enabling the fields does not unmask it.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    user->setText(QStringLiteral("someone"));
    password->setText(QStringLiteral("secret"));
    page->StorePage();
    SaveOtnSettings();
    // Both kept only in their protected form.
    EXPECT_FALSE(configText().contains(QStringLiteral("someone")));
    EXPECT_FALSE(configText().contains(QStringLiteral("secret")));
    // Reads the saved file back, which shows that the protected form can be turned into the
    // original text again.
    LoadOtnSettings();
    EXPECT_EQ(OptOtnUserName, QStringLiteral("someone"));
    EXPECT_EQ(OptOtnPassword, QStringLiteral("secret"));
}

TEST_F(SetupPagesTest, AutoSetFillsTheToolPathsFromTheClientHome)
{
    struct Case {
        QString home;
        bool instant;
        QString sqlplus; // empty: the failure message
    };
    // An ordinary client has its tools in bin below the home; an instant client has them in the
    // home folder itself. The second home ends in a slash, which must not be doubled in the path.
    const QList<Case> cases = {
        {QStringLiteral("/opt/client"), false, QStringLiteral("/opt/client/bin/sqlplus")},
        {QStringLiteral("/opt/instant/"), true, QStringLiteral("/opt/instant/sqlplus")},
        {QString(), false, QString()},
    };
    // A copy, because the function returns a reference to a shared value that the loop assigns to.
    // It is put back at the end so that later tests find the former home.
    const QString savedHome = zelvar::core::oraUtilityClientHome();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home.toStdString());
        zelvar::core::oraUtilityClientHome() = c.home;
        OptInstantClient = c.instant;
        messages.clear();
        open(3);
        // A marker value: after a failure it must still be there, and after a success it must have
        // been replaced.
        find<QLineEdit>("InpSQLPlus")->setText(QStringLiteral("old"));
        find<QPushButton>("btnAutoSet")->click();
        if (c.sqlplus.isEmpty()) {
            EXPECT_EQ(messages, QStringList{QStringLiteral("エラー: ORACLE HOME の取得に失敗しました！")});
            EXPECT_EQ(find<QLineEdit>("InpSQLPlus")->text(), QStringLiteral("old"));
            continue;
        }
        EXPECT_EQ(find<QLineEdit>("InpSQLPlus")->text(), c.sqlplus);
        EXPECT_TRUE(find<QLineEdit>("InpWrap")->text().endsWith(QStringLiteral("wrap")));
        EXPECT_TRUE(find<QLineEdit>("InpPing")->text().endsWith(QStringLiteral("ping")));
        EXPECT_TRUE(apply.isEnabled());
    }
    zelvar::core::oraUtilityClientHome() = savedHome;
    OptInstantClient = false;
}

TEST_F(SetupPagesTest, NetworkWithoutProxyStoresEmptyAddressAndPortZero)
{
    OptAutoUpdate = false;
    OptUsesProxy = true;
    OptProxyName = QStringLiteral("proxy.example");
    OptPortNo = 8080;
    open(13);
    EXPECT_FALSE(find<QPushButton>("btnConnectionNetwork")->isEnabled());
    EXPECT_TRUE(find<QLineEdit>("InpProxyName")->isEnabled());
    // The option was loaded as on, so this click turns it off and disables the address field and
    // its comment.
    find<QCheckBox>("cbUsesProxy")->click();
    EXPECT_FALSE(find<QLineEdit>("InpProxyName")->isEnabled());
    EXPECT_FALSE(find<QLabel>("lblProxyComment")->isEnabled());
    page->StorePage();
    SaveNetworkSettings();
    EXPECT_FALSE(OptUsesProxy);
    EXPECT_TRUE(OptProxyName.isEmpty());
    EXPECT_EQ(OptPortNo, 0);
    // Storing without a proxy drops proxy.example and 8080. The keys stay in the file with an
    // empty and a zero value; they are not removed.
    EXPECT_TRUE(configText().contains(QStringLiteral("ProxyName=\r\nPortNo=0\r\n")));
}

// A proxy on the loopback that answers every request with a version file.
class LocalProxy {
public:
    LocalProxy()
    {
        // No port is given, so the system picks a free one; the test asks serverPort for it.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // Takes all waiting connections, as one signal may stand for several; null ends the
            // loop.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in pieces, so the bytes are gathered and the answer
                    // waits for the blank line that ends the headers.
                    requests += socket->readAll();
                    if (!requests.contains("\r\n\r\n")) return;
                    // Content-Length must match the body: 6 + 4 + 8 characters and three line ends
                    // of 2 make 24. Change it together with the version text.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 24\r\n"
                                  "Connection: close\r\n\r\nZelvar\r\n2026\r\n3.00.010\r\n");
                    // Closes after the pending bytes have been written, so the answer is not cut
                    // off.
                    socket->disconnectFromHost();
                });
                // The socket is deleted later, from the event loop, since it is still emitting its
                // own signal here.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QTcpServer server;
    QByteArray requests;
};

TEST_F(SetupPagesTest, ConnectionTestKeepsTheProxyInMemoryOnly)
{
    LocalProxy proxy;
    // Names under .invalid never resolve, so a request sent directly must fail and a success
    // proves that the proxy was used.
    qputenv("ZELVAR_VERSION_URL", "http://zelvar-version.invalid/TELO.VER");
    auto& online = zelvar::shell::onlineTest();
    const auto savedOnline = online;
    bool isOnline = true;
    // The callable holds a reference to a local variable, so the test can go offline later by
    // changing isOnline. The former callable has to be restored before that variable ends.
    online = [&isOnline] { return isOnline; };
    OptAutoUpdate = true;
    OptUsesProxy = false;
    OptProxyName.clear();
    OptPortNo = 0;
    SaveNetworkSettings();
    const QByteArray before = configBytes();

    open(13);
    find<QCheckBox>("cbUsesProxy")->click();
    find<QLineEdit>("InpProxyName")->setText(QStringLiteral("127.0.0.1"));
    find<QLineEdit>("InpProxyPort")->setText(QString::number(proxy.server.serverPort()));
    // The proxy lives in this same thread, so the click must process events until the answer is
    // in; the message is checked right after it.
    find<QPushButton>("btnConnectionNetwork")->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Zelvar: *** 接続に成功しました！ ***")});
    // The full address in the request line is the form used towards a proxy; a server asked
    // directly would get the path alone.
    EXPECT_TRUE(proxy.requests.startsWith("GET http://zelvar-version.invalid/TELO.VER"));
    // In memory at once (Cancel would not undo it), on disk not yet.
    EXPECT_TRUE(OptUsesProxy);
    EXPECT_EQ(OptProxyName, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(OptPortNo, proxy.server.serverPort());
    EXPECT_EQ(configBytes(), before);

    // A proxy that refuses, then the machine offline: failure, then nothing shown.
    messages.clear();
    // The port no longer listens, so the connection is refused, while the page still holds the
    // same address and port.
    proxy.server.close();
    find<QPushButton>("btnConnectionNetwork")->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Zelvar: *** 接続に失敗しました！ ***")});
    messages.clear();
    isOnline = false;
    find<QPushButton>("btnConnectionNetwork")->click();
    EXPECT_TRUE(messages.isEmpty());

    online = savedOnline;
    qunsetenv("ZELVAR_VERSION_URL");
    OptUsesProxy = false;
    OptProxyName.clear();
    OptPortNo = 0;
}

} // namespace
