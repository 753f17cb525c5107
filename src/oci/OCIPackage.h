#pragma once
// TOCICustomPackage: the base of the package wrappers. It keeps a fixed number of
// statement slots; a slot is a query made on first use on the wrapper's session,
// with parameter and macro scanning off (the wrapper declares its parameters) and
// closed when the session closes. Its SQL and parameters are filled once; later calls
// only set values and execute.

#include "oci/OCIDataSet.h"

#include <QObject>
#include <memory>
#include <vector>

class TOCICustomPackage : public QObject {
public:
    explicit TOCICustomPackage(QObject* owner = nullptr);
    ~TOCICustomPackage() override;

    QString DatabaseName() const { return databaseName_; }
    // Passed on to the slots made so far.
    void SetDatabaseName(const QString& name);
    int SlotCount() const { return static_cast<int>(slots_.size()); }

protected:
    void SetSlotCount(int count);
    // The slot's query, made on first use.
    TOCIQuery* Slot(int index);

private:
    QString databaseName_;
    std::vector<std::unique_ptr<TOCIQuery>> slots_;
};
