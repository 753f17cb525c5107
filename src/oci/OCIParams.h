#pragma once
// Parameters and macros of a statement, and the scanner that finds them in the SQL
// text: a colon followed by a name is a parameter, the macro character followed by a
// name a macro, outside quoted literals, quoted names and comments; ":=" is no
// parameter.

#include "oci/OCIFields.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QIODevice;

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TOCIParam {
public:
    explicit TOCIParam(const QString& name = {}, TFieldType type = ftUnknown,
                       TParamType paramType = ptUnknown);
    QString Name;
    TFieldType DataType;
    TParamType ParamType;
    int Size = 0; // characters of a text output

    bool IsNull() const { return !value_.isValid() || value_.isNull(); }
    void Clear() { value_ = QVariant(); }
    QVariant Value() const { return value_; }
    void SetValue(const QVariant& value);

    QString AsString() const;
    void SetAsString(const QString& value);
    int AsInteger() const;
    void SetAsInteger(int value);
    int64_t AsLargeInt() const;
    void SetAsLargeInt(int64_t value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsDateTime() const;
    void SetAsDateTime(double value);
    // Long text for LONG columns and CLOB pieces.
    QString AsMemo() const { return AsString(); }
    void SetAsMemo(const QString& value);
    QByteArray AsBlob() const;
    void SetAsBlob(const QByteArray& value);
    // Reads the whole stream as the parameter's value (ftBlob/ftOraBlob: bytes,
    // ftMemo/ftOraClob: UTF-8 text).
    void LoadFromStream(QIODevice* stream, TFieldType blobType);

private:
    QVariant value_;
};

class TOCIParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TOCIParam* Items(int index) const { return items_.at(index).get(); }
    TOCIParam* operator[](int index) const { return Items(index); }
    TOCIParam* FindParam(const QString& name) const;
    TOCIParam* ParamByName(const QString& name) const; // raises EDatabaseError when absent
    TOCIParam* CreateParam(TFieldType type, const QString& name, TParamType paramType);
    void Clear() { items_.clear(); }
    // Replaces the list by these names, keeping the values of names that stay.
    void Rebuild(const QStringList& names);

private:
    std::vector<std::unique_ptr<TOCIParam>> items_;
};

class TOCIMacro {
public:
    explicit TOCIMacro(const QString& name) : Name(name) {}
    QString Name;
    bool IsNull() const { return value_.isNull(); }
    QString AsString() const { return value_; }
    void SetAsString(const QString& value) { value_ = value.isNull() ? QStringLiteral("") : value; }
    void SetValue(const QString& value) { SetAsString(value); }
    void Clear() { value_ = QString(); }

private:
    QString value_;
};

class TOCIMacros {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TOCIMacro* Items(int index) const { return items_.at(index).get(); }
    TOCIMacro* FindMacro(const QString& name) const;
    TOCIMacro* MacroByName(const QString& name) const;
    void Clear() { items_.clear(); }
    void Rebuild(const QStringList& names);

private:
    std::vector<std::unique_ptr<TOCIMacro>> items_;
};

namespace zelvar::oci {

// Names of the parameters of a statement, in order of first appearance, each once
// (compared ignoring case), without the colon.
QStringList scanParamNames(const QString& sql);
// Names of the macros (macroChar + name) of a statement, each once.
QStringList scanMacroNames(const QString& sql, QChar macroChar);
// The statement with every macro that has a value replaced by it.
QString expandMacros(const QString& sql, QChar macroChar, const TOCIMacros& macros);

} // namespace zelvar::oci
