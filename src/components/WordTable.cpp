#include "WordTable.h"

#include "SjisBytes.h"

#include <cstring>

namespace zelvar::components {

namespace {

// Upper-cases as upperSjis does, into out (at least size bytes).
void foldUpper(const char* in, qsizetype size, char* out)
{
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (isSjisLeadByte(c) && i + 1 < size) {
            auto t = static_cast<unsigned char>(in[i + 1]);
            if (c == 0x82 && t >= 0x81 && t <= 0x9A) t = static_cast<unsigned char>(t - 0x21);
            out[i] = char(c);
            out[++i] = char(t);
        } else {
            out[i] = (c >= 'a' && c <= 'z') ? char(c - 32) : char(c);
        }
    }
}

std::uint32_t hashBytes(const char* p, qsizetype n)
{
    std::uint32_t h = 2166136261u;
    for (qsizetype i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h;
}

} // namespace

void WordTable::clear()
{
    buckets_.clear();
    firstBytes_.clear();
    anyFirst_ = {};
    count_ = 0;
    maxLength_ = 0;
    minLength_ = 0;
}

void WordTable::rehash(size_t buckets)
{
    std::vector<std::vector<Entry>> old;
    old.swap(buckets_);
    buckets_.resize(buckets);
    for (auto& b : old)
        for (auto& e : b)
            buckets_[hashBytes(e.upper.constData(), e.upper.size()) & (buckets - 1)].push_back(std::move(e));
}

void WordTable::insert(const QByteArray& word, int flags)
{
    const QByteArray upper = upperSjis(word);
    if (buckets_.empty()) rehash(64);
    auto& bucket = buckets_[hashBytes(upper.constData(), upper.size()) & (buckets_.size() - 1)];
    for (Entry& e : bucket)
        if (e.upper == upper) {
            e.flags |= flags;
            return;
        }
    if (!upper.isEmpty()) {
        if (firstBytes_.size() <= size_t(upper.size())) firstBytes_.resize(size_t(upper.size()) + 1);
        const auto first = static_cast<unsigned char>(upper[0]);
        firstBytes_[size_t(upper.size())][first >> 6] |= std::uint64_t(1) << (first & 63);
        anyFirst_[first >> 6] |= std::uint64_t(1) << (first & 63);
    }
    bucket.push_back(Entry{upper, flags});
    maxLength_ = std::max(maxLength_, int(upper.size()));
    minLength_ = count_ == 0 ? int(upper.size()) : std::min(minLength_, int(upper.size()));
    if (size_t(++count_) > buckets_.size()) rehash(buckets_.size() * 4);
}

void WordTable::insertAll(const QStringList& words, int flags)
{
    for (const QString& w : words)
        insert(toSjis(w), flags);
}

int WordTable::find(const char* text, qsizetype size) const
{
    if (count_ == 0 || size > maxLength_ || size < minLength_) return 0;
    if (size > 0) {
        // the first byte upper-cased as foldUpper does (a lead byte stays as it is)
        auto first = static_cast<unsigned char>(text[0]);
        if (first >= 'a' && first <= 'z') first = static_cast<unsigned char>(first - 32);
        if (!(firstBytes_[size_t(size)][first >> 6] >> (first & 63) & 1)) return 0;
    }
    char small[128];
    QByteArray large;
    char* folded = small;
    if (size > qsizetype(sizeof small)) {
        large.resize(size);
        folded = large.data();
    }
    foldUpper(text, size, folded);
    const auto& bucket = buckets_[hashBytes(folded, size) & (buckets_.size() - 1)];
    for (const Entry& e : bucket)
        if (e.upper.size() == size && std::memcmp(e.upper.constData(), folded, size_t(size)) == 0)
            return e.flags;
    return 0;
}

} // namespace zelvar::components
