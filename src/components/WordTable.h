#pragma once
// A case-insensitive table of words on CP932 bytes, looked up without allocating:
// the tokenizer and the formatter test every token against their word lists.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace zelvar::components {

class WordTable {
public:
    // Adds a word (its flags are or-ed into those of an equal word).
    void insert(const QByteArray& word, int flags = 1);
    void insertAll(const QStringList& words, int flags = 1);
    void clear();
    bool isEmpty() const { return count_ == 0; }
    int maxLength() const { return maxLength_; }
    // Whether some word starts with the byte (ignoring case as find does): a text whose
    // first byte fails this is in the table at no length.
    bool mayStartWith(unsigned char c) const
    {
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        return anyFirst_[c >> 6] >> (c & 63) & 1;
    }

    // The flags of the word equal to the text ignoring case, 0 when there is none.
    int find(const char* text, qsizetype size) const;
    int find(const QByteArray& text) const { return find(text.constData(), text.size()); }
    bool contains(const char* text, qsizetype size) const { return find(text, size) != 0; }
    bool contains(const QByteArray& text) const { return find(text) != 0; }

private:
    struct Entry {
        QByteArray upper;
        int flags;
    };
    void rehash(size_t buckets);
    std::vector<std::vector<Entry>> buckets_;
    // per word length, the set of first bytes (upper-cased) the words of that length start
    // with: most tokens are told apart by these alone, before any folding or hashing
    std::vector<std::array<std::uint64_t, 4>> firstBytes_;
    std::array<std::uint64_t, 4> anyFirst_{}; // the same over every length
    int count_ = 0;
    int maxLength_ = 0;
    int minLength_ = 0;
};

} // namespace zelvar::components
