// The line hash and the diff engine: the records of each edge case, the records as an
// edit script on random texts, the cost bound, cancel.
#include "texttools/DiffUnit.h"
#include "texttools/HashUnit.h"

#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <random>

namespace {

std::vector<uint32_t> hashes(const QStringList& lines, bool ignoreCase = false, bool ignoreBlanks = false)
{
    std::vector<uint32_t> h;
    for (const QString& l : lines)
        h.push_back(HashLine(zelvar::platform::toSjis(l), ignoreCase, ignoreBlanks));
    return h;
}

std::string show(const std::vector<TDiffChange>& changes)
{
    std::string s;
    for (const TDiffChange& c : changes)
        s += "{" + std::to_string(c.Kind) + "," + std::to_string(c.Line1) + "," + std::to_string(c.Line2) +
             "," + std::to_string(c.Count) + "}";
    return s;
}

// Applies the records to text 1: equal lines kept, deleted lines dropped, added lines
// of text 2 put before Line1, changed lines replaced by as many lines of text 2.
template <typename T>
std::vector<T> apply(const std::vector<T>& a, const std::vector<T>& b, const TDiff& diff)
{
    std::vector<T> out;
    size_t i = 0;
    for (const TDiffChange& c : diff.Changes()) {
        EXPECT_GE(size_t(c.Line1), i) << "records out of order";
        EXPECT_GE(c.Count, 1);
        while (i < size_t(c.Line1) && i < a.size())
            out.push_back(a[i++]);
        if (c.Kind == ckAdd) {
            for (int t = 0; t < c.Count; ++t)
                out.push_back(b[size_t(c.Line2 + t)]);
        } else if (c.Kind == ckDelete) {
            i += size_t(c.Count);
        } else {
            for (int t = 0; t < c.Count; ++t)
                out.push_back(b[size_t(c.Line2 + t)]);
            i += size_t(c.Count);
        }
    }
    while (i < a.size())
        out.push_back(a[i++]);
    return out;
}

// An array of no entries is still an array: never the missing array of a null pointer.
const uint32_t* at(const std::vector<uint32_t>& v)
{
    static const uint32_t none = 0;
    return v.empty() ? &none : v.data();
}

int lcsLength(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    std::vector<int> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

int editLength(const TDiff& diff)
{
    int n = 0;
    for (const TDiffChange& c : diff.Changes())
        n += c.Kind == ckChange ? 2 * c.Count : c.Count;
    return n;
}

struct Case {
    const char* name;
    QStringList text1;
    QStringList text2;
    bool ignoreCase;
    bool ignoreBlanks;
    std::vector<TDiffChange> records;
};

} // namespace

TEST(DiffEngine, EdgeCasesGiveTheirRecords)
{
    const std::vector<Case> cases = {
        {"identical", {"a", "b", "c"}, {"a", "b", "c"}, false, false, {}},
        {"both empty", {}, {}, false, false, {}},
        {"text 1 empty", {}, {"a", "b", "c"}, false, false, {{ckAdd, 0, 0, 3}}},
        {"text 2 empty", {"a", "b"}, {}, false, false, {{ckDelete, 0, 0, 2}}},
        {"one against one", {"a"}, {"b"}, false, false, {{ckChange, 0, 0, 1}}},
        {"line added in the middle", {"a", "b"}, {"a", "c", "b"}, false, false, {{ckAdd, 1, 1, 1}}},
        {"line deleted in the middle", {"a", "c", "b"}, {"a", "b"}, false, false, {{ckDelete, 1, 0, 1}}},
        {"three against two",
         {"1", "2", "3"},
         {"4", "5"},
         false,
         false,
         {{ckChange, 0, 0, 2}, {ckDelete, 2, 0, 1}}},
        {"two against three",
         {"1", "2"},
         {"3", "4", "5"},
         false,
         false,
         {{ckChange, 0, 0, 2}, {ckAdd, 2, 2, 1}}},
        {"added at the end", {"a"}, {"a", "b"}, false, false, {{ckAdd, 1, 1, 1}}},
        {"deleted at the start", {"x", "a"}, {"a"}, false, false, {{ckDelete, 0, 0, 1}}},
        {"two separate changes",
         {"a", "b", "c", "d", "e"},
         {"a", "B", "c", "d", "E"},
         false,
         false,
         {{ckChange, 1, 1, 1}, {ckChange, 4, 4, 1}}},
        {"blanks differ", {"SELECT  *\tFROM T"}, {"SELECT * FROM T "}, false, false, {{ckChange, 0, 0, 1}}},
        {"blanks ignored", {"SELECT  *\tFROM T"}, {"SELECT*FROM T "}, false, true, {}},
        {"full-width blank stays under IgnoreBlanks", {"A　B"}, {"AB"}, false, true, {{ckChange, 0, 0, 1}}},
        {"case differs", {"select * from t"}, {"SELECT * FROM T"}, false, false, {{ckChange, 0, 0, 1}}},
        {"case ignored", {"select * from t"}, {"SELECT * FROM T"}, true, false, {}},
        {"full-width letters folded", {"ＳＥＬＥＣＴ"}, {"ｓｅｌｅｃｔ"}, true, false, {}},
        // 0x82 0x60 is "Ａ"; a lower-cased trail byte would make it 0x82 0x80 and so
        // never equal to "ｱ"-like neighbours: kana whose trail bytes lie in A-Z stay apart.
        {"trail bytes are not folded", {"ア"}, {"ヂ"}, true, false, {{ckChange, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto h1 = hashes(c.text1, c.ignoreCase, c.ignoreBlanks);
        const auto h2 = hashes(c.text2, c.ignoreCase, c.ignoreBlanks);
        TDiff diff;
        EXPECT_TRUE(diff.Execute(at(h1), at(h2), int(h1.size()), int(h2.size())));
        EXPECT_EQ(show(diff.Changes()), show(c.records));
    }
}

TEST(DiffEngine, HashesOfBlankAndEmptyLines)
{
    EXPECT_EQ(Crc32OfText("", 0), 0u);
    EXPECT_EQ(Crc32OfText("123456789", 9), 0xCBF43926u); // the CRC-32 check value
    EXPECT_EQ(HashLine(QByteArray(), false, false), 0u);
    EXPECT_EQ(HashLine(" \t  \t", false, true), 0u);
    EXPECT_NE(HashLine(" \t", false, false), 0u);
    // "ア" is 0x83 0x41: its trail byte is an "A" that lower-casing must leave alone.
    EXPECT_NE(HashLine("\x83\x41", true, false), HashLine("\x83\x61", true, false));
    EXPECT_EQ(HashLine("\x82\x60", true, false), HashLine("\x82\x81", true, false)); // Ａ and ａ
    EXPECT_EQ(HashLine("\x82\x79", true, false), HashLine("\x82\x9A", true, false)); // Ｚ and ｚ
    EXPECT_NE(HashLine("\x82\x79", false, false), HashLine("\x82\x9A", false, false));
    // Only the letters fold: the codes just outside Ａ to Ｚ stay as they are.
    EXPECT_NE(HashLine("\x82\x5F", true, false), HashLine("\x82\x80", true, false));
    EXPECT_NE(HashLine("\x82\x7A", true, false), HashLine("\x82\x9B", true, false));
}

TEST(DiffEngine, MissingArrayOrCancelGivesFalseAndNoRecords)
{
    const std::vector<uint32_t> a = {1, 2, 3}, b = {4, 5};
    TDiff diff;
    ASSERT_TRUE(diff.Execute(at(a), at(b), 3, 2));
    EXPECT_EQ(diff.ChangeCount(), 2);
    EXPECT_FALSE(diff.Execute(nullptr, b.data(), 0, 2));
    EXPECT_EQ(diff.ChangeCount(), 0);

    // A cancel posted before the run is handled at the first step's event pump.
    std::vector<uint32_t> x, y;
    for (uint32_t i = 0; i < 200; ++i) {
        x.push_back(i);
        y.push_back(i % 3 ? i : 1000 + i);
    }
    int steps = 0;
    diff.OnStep = [&] { ++steps; };
    QMetaObject::invokeMethod(
        &diff, [&] { diff.Cancel(); }, Qt::QueuedConnection);
    EXPECT_FALSE(diff.Execute(at(x), at(y), int(x.size()), int(y.size())));
    EXPECT_EQ(diff.ChangeCount(), 0);
    EXPECT_EQ(steps, 1);
    // The next run starts afresh.
    diff.OnStep = nullptr;
    EXPECT_TRUE(diff.Execute(at(x), at(y), int(x.size()), int(y.size())));
    EXPECT_EQ(apply(x, y, diff), y);
}

TEST(DiffEngine, RandomTextsGiveAShortestEditScript)
{
    std::mt19937 rng(20261215);
    TDiff diff;
    diff.UseCostBound = false;
    for (int round = 0; round < 3000; ++round) {
        const int alphabet = 2 + int(rng() % 5);
        std::vector<uint32_t> a(rng() % 14), b(rng() % 14);
        for (auto& v : a)
            v = rng() % alphabet;
        for (auto& v : b)
            v = rng() % alphabet;
        ASSERT_TRUE(diff.Execute(at(a), at(b), int(a.size()), int(b.size())));
        ASSERT_EQ(apply(a, b, diff), b) << "round " << round << " " << show(diff.Changes());
        ASSERT_EQ(editLength(diff), int(a.size() + b.size()) - 2 * lcsLength(a, b))
            << "round " << round << " " << show(diff.Changes());
    }
}

TEST(DiffEngine, CostBoundStillGivesACorrectScript)
{
    std::mt19937 rng(7);
    TDiff bounded;
    bounded.MinCostBound = 1;
    TDiff exact;
    exact.UseCostBound = false;
    for (int round = 0; round < 4; ++round) {
        std::vector<uint32_t> a(3000), b;
        for (auto& v : a)
            v = rng() % 40;
        // Many scattered edits and a shuffled stretch make the search costly.
        for (size_t i = 0; i < a.size(); ++i) {
            if (rng() % 4 == 0) continue;
            b.push_back(rng() % 5 == 0 ? uint32_t(rng() % 40) : a[i]);
        }
        std::shuffle(b.begin() + 500, b.begin() + 1500, rng);
        ASSERT_TRUE(bounded.Execute(at(a), at(b), int(a.size()), int(b.size())));
        EXPECT_EQ(apply(a, b, bounded), b);
        ASSERT_TRUE(exact.Execute(at(a), at(b), int(a.size()), int(b.size())));
        EXPECT_EQ(apply(a, b, exact), b);
        EXPECT_EQ(editLength(exact), int(a.size() + b.size()) - 2 * lcsLength(a, b));
        EXPECT_GE(editLength(bounded), editLength(exact));
    }
}
