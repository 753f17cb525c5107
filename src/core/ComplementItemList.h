#pragma once
// The program-wide list of completion items, kept together with a compact key of every
// item's name in one contiguous array: the name's first eight characters upper-cased as
// the completion's prefix test upper-cases them, one byte each. A lookup by prefix walks
// the dense keys and reads an item (104 bytes, its name elsewhere in the heap) only when
// its key fits the prefix, so a large list is not dragged through the cache for every
// lookup. The items change only through this list, which keeps the keys in step.
#include "core/DictionaryRecords.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class TComplementItemList {
public:
    using const_iterator = QList<TComplementItem>::const_iterator;
    // The characters of a name that its key holds.
    static constexpr int KeyLength = 8;

    TComplementItemList() = default;
    explicit TComplementItemList(const QList<TComplementItem>& Items) { assign(Items); }

    qsizetype size() const { return FItems.size(); }
    bool isEmpty() const { return FItems.isEmpty(); }
    const TComplementItem& at(qsizetype Index) const { return FItems.at(Index); }
    const TComplementItem& operator[](qsizetype Index) const { return FItems.at(Index); }
    const_iterator begin() const { return FItems.cbegin(); }
    const_iterator end() const { return FItems.cend(); }
    const QList<TComplementItem>& items() const { return FItems; }
    // The key of every item, in the items' order.
    const uint64_t* keys() const { return FKeys.data(); }

    void append(const TComplementItem& Item);
    void append(const QList<TComplementItem>& Items);
    void removeAt(qsizetype Index);
    void clear();
    // Replaces every item (a reload).
    void assign(const QList<TComplementItem>& Items);

    // A character upper-cased as the prefix test compares it: ASCII letters directly,
    // any other UTF-16 unit by its simple upper-case mapping, one unit for one.
    static char16_t fold(char16_t C)
    {
        return C < 0x80 ? (C >= 'a' && C <= 'z' ? char16_t(C - 0x20) : C) : char16_t(QChar::toUpper(C));
    }
    // The key byte of an upper-cased character: an ASCII character itself; any other
    // has its top bit set (so it never equals an ASCII one) and its low seven bits.
    static uint8_t keyByte(char16_t Upper) { return Upper < 0x80 ? uint8_t(Upper) : uint8_t(0x80 | (Upper & 0x7F)); }
    // The key of a name: the key bytes of its first KeyLength characters upper-cased,
    // the first in the lowest byte; zero bytes past the name's end.
    static uint64_t keyOf(const QString& Name);

private:
    QList<TComplementItem> FItems;
    std::vector<uint64_t> FKeys;
};
