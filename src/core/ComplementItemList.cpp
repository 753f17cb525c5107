#include "core/ComplementItemList.h"

uint64_t TComplementItemList::keyOf(const QString& Name)
{
    const qsizetype n = std::min<qsizetype>(Name.size(), KeyLength);
    const QChar* c = Name.constData();
    uint64_t key = 0;
    for (qsizetype i = 0; i < n; ++i)
        key |= uint64_t(keyByte(fold(c[i].unicode()))) << (8 * i);
    return key;
}

void TComplementItemList::append(const TComplementItem& Item)
{
    FKeys.push_back(keyOf(Item.Name));
    FItems.append(Item);
}

void TComplementItemList::append(const QList<TComplementItem>& Items)
{
    FKeys.reserve(FKeys.size() + size_t(Items.size()));
    for (const TComplementItem& item : Items)
        FKeys.push_back(keyOf(item.Name));
    // An empty list takes the items over shared (QList::append copies every one).
    if (FItems.isEmpty())
        FItems = Items;
    else
        FItems.append(Items);
}

void TComplementItemList::removeAt(qsizetype Index)
{
    FItems.removeAt(Index);
    FKeys.erase(FKeys.begin() + Index);
}

void TComplementItemList::clear()
{
    FItems.clear();
    FKeys.clear();
}

void TComplementItemList::assign(const QList<TComplementItem>& Items)
{
    clear();
    append(Items);
}
