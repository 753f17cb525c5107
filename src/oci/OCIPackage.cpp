/*
 * Creates a wrapper's queries on demand and keeps them on one session name: SetDatabaseName()
 * updates the queries that exist, and Slot() gives the current name to each new one.
 */
#include "oci/OCIPackage.h"

#include "oci/OCIErrors.h"

TOCICustomPackage::TOCICustomPackage(QObject* owner) : QObject(owner) {}

TOCICustomPackage::~TOCICustomPackage() = default;

void TOCICustomPackage::SetDatabaseName(const QString& name)
{
    databaseName_ = name;
    for (auto& slot : slots_)
        if (slot) slot->SetDatabaseName(name);
}

// Shrinking destroys the queries past the new end, so pointers Slot() returned for them become
// invalid.
void TOCICustomPackage::SetSlotCount(int count)
{
    slots_.resize(static_cast<size_t>(std::max(count, 0)));
}

TOCIQuery* TOCICustomPackage::Slot(int index)
{
    if (index < 0 || index >= SlotCount())
        throw EDatabaseError(QStringLiteral("文スロット %1 は範囲外です。").arg(index));
    auto& slot = slots_[static_cast<size_t>(index)];
    if (!slot) {
        slot = std::make_unique<TOCIQuery>();
        slot->SetParamCheck(false);
        slot->SetMacroCheck(false);
        slot->Disconnectable = true;
        slot->SetDatabaseName(databaseName_);
    }
    return slot.get();
}
