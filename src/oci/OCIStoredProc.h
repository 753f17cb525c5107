#pragma once
// TOCIStoredProc: calls a stored procedure or function through an anonymous block
// built from its declared parameters; a parameter of type ptResult takes a
// function's result.

#include "oci/OCIDataSet.h"

class TOCIStoredProc : public TOCIDataSet {
public:
    explicit TOCIStoredProc(QObject* owner = nullptr);
    QString StoredProcName() const { return procName_; }
    void SetStoredProcName(const QString& name);
    // Builds the block from the declared parameters (call again after changing them).
    void PrepareProc();
    void ExecProc();

private:
    QString procName_;
};
