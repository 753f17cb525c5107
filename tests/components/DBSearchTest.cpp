// The wildcard matcher and the search component with its dialog and messages.
#include "components/DBSearch.h"
#include "DBVGridFixture.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace zelvar::test;
using zelvar::platform::MessageRequest;

namespace {

// Sets the LIKE wildcards for a test and restores the program's pair after it.
struct LikeWildcards {
    // These initializers run before the constructor's body, so they read the old pair before it is
    // overwritten. The pair is program-wide, and a test that left it changed would upset
    // DefaultWildcardsAndCallerCopiesUpperCased.
    QString oldMulti = zelvar::components::searchMultiCharPattern();
    QChar oldSingle = zelvar::components::searchSingleCharPattern();
    LikeWildcards()
    {
        zelvar::components::setSearchMultiCharPattern(QStringLiteral("%"));
        zelvar::components::setSearchSingleCharPattern(QLatin1Char('_'));
    }
    ~LikeWildcards()
    {
        zelvar::components::setSearchMultiCharPattern(oldMulti);
        zelvar::components::setSearchSingleCharPattern(oldSingle);
    }
};

// Takes its strings by value because MatchSearchText upper-cases the ones it is given when case
// does not count.
bool match(QString text, QString search, bool caseSensitive, bool wildcards)
{
    return MatchSearchText(text, search, caseSensitive, wildcards);
}

// Records the message boxes shown while it lives; answers OK.
struct DBSearchTestMessageLog {
    std::vector<MessageRequest> shown;
    zelvar::platform::MessageHandler old;
    DBSearchTestMessageLog()
    {
        // The handler answers in place of a real box, which would block the test. It holds this
        // object's address, so the log must stay where it was built until the destructor puts the
        // old handler back.
        old = zelvar::platform::setMessageHandler([this](const MessageRequest& r) {
            shown.push_back(r);
            return zelvar::platform::IDOK;
        });
    }
    ~DBSearchTestMessageLog() { zelvar::platform::setMessageHandler(old); }
};

// Answers the search dialog once it is shown: fills it and presses OK or Cancel.
void answerDialog(const QString& text, bool caseSensitive, bool exact, bool ok, QString* shownText = nullptr)
{
    // Must be called before the search: the timer fires only when the dialog's event loop runs,
    // long after this function has returned. That is why the arguments are captured by copy, and
    // why shownText must point to something that outlives the dialog.
    QTimer::singleShot(0, [=] {
        TDbsearchFrm* form = TDbsearchFrm::Instance();
        ASSERT_TRUE(form->isVisible());
        if (shownText) *shownText = form->InpLocateText->text();
        // Both boxes are expected to be clear at every opening, even after a search that had
        // ticked them.
        EXPECT_FALSE(form->cbxCaseSensitive->isChecked());
        EXPECT_FALSE(form->cbxExactMatch->isChecked());
        form->InpLocateText->setText(text);
        form->cbxCaseSensitive->setChecked(caseSensitive);
        form->cbxExactMatch->setChecked(exact);
        (ok ? form->btnOk : form->btnCancel)->click();
    });
}

// Builds an open data set with one record per value. The type decides the field class: otLong
// makes NAME a memo field.
std::unique_ptr<MemDataSet> dbSearchTestNames(std::vector<QByteArray> values,
                                              uint16_t type = zelvar::oci::otVarchar2)
{
    auto ds = std::make_unique<MemDataSet>();
    ds->Columns = {column(QStringLiteral("ID"), zelvar::oci::otNumber, 22, 9),
                   column(QStringLiteral("NAME"), type, 200)};
    // Counted up before use, so the IDs start at 1 and equal the record numbers the tests check.
    int id = 0;
    for (auto& v : values)
        ds->Rows.push_back({QByteArray::number(++id), v});
    ds->Open();
    return ds;
}

} // namespace

TEST(DBSearchMatch, SubstringAndWildcardTable)
{
    LikeWildcards like;
    struct Case {
        const char* text;
        const char* search;
        bool caseSensitive, wildcards, expected;
    };
    // Without wildcards the search text may stand anywhere in the value; with them the pattern
    // must cover the whole value, so "AB" does not match "ABC". After a "%" the matcher goes to
    // the first place where the next piece fits and does not try a later one: in "CABC" it takes
    // the leading C, and the "ABC" left over makes the match fail. A line break at the end of the
    // value is ignored.
    const Case cases[] = {
        {"xxABCxx", "abc", false, false, true},
        {"xxABCxx", "abc", true, false, false},
        {"ＡＢＣ", "ａｂｃ", false, false, false}, // full-width letters never fold
        {"ABC", "A%", true, true, true},
        {"A", "A%", true, true, true},
        {"ABC", "%C", true, true, true},
        {"ABCD", "%C", true, true, false},
        {"CABC", "%C", true, true, false}, // only the first C is looked at
        {"ABC", "%B%", true, true, true},
        {"ABC", "A_C", true, true, true},
        {"AC", "A_C", true, true, false},
        {"", "%", true, true, true},
        {"ABC", "ABC", true, true, true},
        {"ABC", "AB", true, true, false},
        {"AB", "ABC", true, true, false},
        {"abc", "A_C", false, true, true},
        {"ABXYC", "%B%C", true, true, true},
        {"ABC", "%%C", true, true, false}, // two wildcards in a row after the first
        {"LINE END\r\n", "%END", true, true, true},
        {"日本語テキスト", "%テキスト", true, true, true},
        {"日本語", "日_語", true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match(QString::fromUtf8(c.text), QString::fromUtf8(c.search), c.caseSensitive, c.wildcards),
                  c.expected)
            << c.text << " / " << c.search;
}

TEST(DBSearchMatch, DefaultWildcardsAndCallerCopiesUpperCased)
{
    // LikeWildcards is deliberately absent, so this reads the program's own pair.
    EXPECT_EQ(zelvar::components::searchMultiCharPattern(), QStringLiteral(".."));
    EXPECT_EQ(zelvar::components::searchSingleCharPattern(), QLatin1Char('@'));
    EXPECT_TRUE(MatchWildcardPattern(QStringLiteral("ABC"), QStringLiteral("A..")));
    EXPECT_TRUE(MatchWildcardPattern(QStringLiteral("ABC"), QStringLiteral("A@C")));
    // With ".." and "@" in force, "%" is an ordinary character.
    EXPECT_FALSE(MatchWildcardPattern(QStringLiteral("ABC"), QStringLiteral("A%")));
    QString text = QStringLiteral("abc"), search = QStringLiteral("b");
    EXPECT_TRUE(MatchSearchText(text, search, false, false));
    // The upper-casing for a search without case is done in the caller's own strings.
    EXPECT_EQ(text, QStringLiteral("ABC"));
    EXPECT_EQ(search, QStringLiteral("B"));
    TDBSearch s;
    s.SetMultiCharPattern(QStringLiteral("*******"));
    // Seven characters go in and five are kept: a longer pattern is cut, not refused.
    EXPECT_EQ(s.MultiCharPattern(), QStringLiteral("*****"));
    s.SetMultiCharPattern(QStringLiteral(".."));
}

TEST(DBSearch, DialogFlowFindAndFindNext)
{
    LikeWildcards like;
    DBSearchTestMessageLog log;
    // "sm" without case is found in records 1 and 4 only, which gives one hit for the dialog, one
    // for Find Next and then none.
    auto ds = dbSearchTestNames({"SMITH", "ALLEN", "WARD", "SMYTHE", "KING"});
    TDataSource src;
    src.SetDataSet(ds.get());
    TDBSearch search;
    search.SetDataSource(&src);
    search.DefSearchField = QStringLiteral("NAME");

    // Find Next without a text opens the dialog.
    QString shown;
    answerDialog(QStringLiteral("sm"), false, false, true, &shown);
    EXPECT_TRUE(search.FindNext());
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(search.FindText(), QStringLiteral("sm"));
    // No answer is prepared for a dialog here: the text is known by now, so the search goes on
    // from the current record.
    EXPECT_TRUE(search.FindNext());
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_TRUE(log.shown.empty());
    // No further hit: the record stays and the box says so.
    EXPECT_FALSE(search.FindNext());
    // The search does not wrap round to SMITH in record 1.
    EXPECT_EQ(ds->RecNo(), 4);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("項目 ( NAME ) に ｢sm｣ が見つかりませんでした。"));
    EXPECT_EQ(log.shown[0].caption, QStringLiteral("情報"));
    EXPECT_EQ(log.shown[0].icon(), zelvar::platform::MB_ICONINFORMATION);

    // Whole-value mode with case sensitivity, preset text shown in the dialog.
    search.SetFindText(QStringLiteral("W%"));
    answerDialog(QStringLiteral("W%"), true, true, true, &shown);
    EXPECT_TRUE(search.Execute());
    EXPECT_EQ(shown, QStringLiteral("W%"));
    // Only WARD fits "W%". It stands before record 4, where the last search ended, so Execute
    // starts from the top and not from the current record.
    EXPECT_EQ(ds->RecNo(), 3);

    // Cancel clears the field and leaves the position.
    answerDialog(QStringLiteral("KING"), false, false, false);
    EXPECT_FALSE(search.Execute());
    // After a cancel the field has to be set again before the next search.
    EXPECT_TRUE(search.DefSearchField.isEmpty());
    EXPECT_EQ(ds->RecNo(), 3);
}

TEST(DBSearch, FindNextAtTheLastHitReportsOnceAndStays)
{
    DBSearchTestMessageLog log;
    auto ds = dbSearchTestNames({"A", "B", "KING"});
    TDataSource src;
    src.SetDataSet(ds.get());
    TDBSearch search;
    search.SetDataSource(&src);
    search.DefSearchField = QStringLiteral("NAME");
    answerDialog(QStringLiteral("KING"), false, false, true);
    EXPECT_TRUE(search.Execute());
    EXPECT_EQ(ds->RecNo(), 3);
    // Here the hit is the very last record, so nothing is left to look at: the result is true, and
    // the box has another text than in the test above, where KING still followed the hit.
    EXPECT_TRUE(search.FindNext());
    EXPECT_EQ(ds->RecNo(), 3);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, QStringLiteral("検索文字列 'KING' は見つかりませんでした。"));
}

TEST(DBSearch, MemoValueEndingInLineBreakAndMissingField)
{
    LikeWildcards like;
    DBSearchTestMessageLog log;
    auto ds = dbSearchTestNames({"first line\r\nTHE END\r\n", "other"}, zelvar::oci::otLong);
    // The rest of the test is about memo values, so it stops here if the column type is mapped to
    // something else.
    ASSERT_EQ(ds->FieldByName(QStringLiteral("NAME"))->DataType(), ftMemo);
    TDataSource src;
    src.SetDataSet(ds.get());
    TDBSearch search;
    search.SetDataSource(&src);
    // Moves off the expected hit, so that ending on record 1 can only come from the search.
    ds->Last();
    search.DefSearchField = QStringLiteral("NAME");
    answerDialog(QStringLiteral("%END"), false, true, true);
    EXPECT_TRUE(search.Execute());
    EXPECT_EQ(ds->RecNo(), 1);

    // A field the data set does not have: an error, the data set untouched.
    ds->Last();
    search.DefSearchField = QStringLiteral("NOPE");
    answerDialog(QStringLiteral("x"), false, false, true);
    // Caught by hand because the message is checked as well as the type.
    try {
        search.Execute();
        FAIL() << "no error";
    } catch (const EDBSearchPatternNotFound& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("検索する列がありません！"));
    }
    // Still the record that Last() went to, so the missing field was noticed before any move.
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_TRUE(log.shown.empty());
}
