#pragma once
// TOCIStoredProc: calls a stored procedure or function through an anonymous block
// built from its declared parameters; a parameter of type ptResult takes a
// function's result.
//
// When the parameters' PL/SQL types are known (SetDeclaredType, from the dictionary's
// DATA_TYPE), the block passes each one through a local variable of that type, so that
// the server chooses the overload of those types even though the binds themselves are
// text; values are converted by the server as the session's NLS settings say.

#include "oci/OCIDataSet.h"

#include <QHash>

class TOCIStoredProc : public TOCIDataSet {
public:
    explicit TOCIStoredProc(QObject* owner = nullptr);
    QString StoredProcName() const { return procName_; }
    void SetStoredProcName(const QString& name);
    // The dictionary's DATA_TYPE of a parameter (by its name); an empty type forgets it.
    void SetDeclaredType(const QString& paramName, const QString& dataType);
    QString DeclaredType(const QString& paramName) const;
    void ClearDeclaredTypes();
    // The local variable type a block declares for a dictionary DATA_TYPE.
    static QString VariableType(const QString& dataType);
    // Builds the block from the declared parameters (call again after changing them).
    void PrepareProc();
    void ExecProc();

private:
    QString procName_;
    QHash<QString, QString> declaredTypes_; // upper-cased parameter name -> DATA_TYPE
};
