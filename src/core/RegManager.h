#pragma once
// TRegManager: a list of named values (section, ident, default) that are read and
// written, together with whole component settings, either in an INI file or in the
// per-user store that stands in for the registry.
#include "core/SettingsValues.h"

#include <QByteArray>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QSettings;
class TCustomIniFile;

enum TRegType { rtReg, rtIni };

class TRegItem {
public:
    QString Name;
    QString Section;
    QString Ident;
    QString DefaultValue;

    void Assign(const TRegItem& source);
};

class TRegItems {
public:
    int Count() const { return int(items_.size()); }
    TRegItem* Add();
    TRegItem* GetItem(int index) const;
    void SetItem(int index, const TRegItem& item);
    // The first item whose Name equals the text, ignoring case; nullptr when none.
    TRegItem* FindItem(const QString& name) const;
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TRegItem>> items_;
};

class TRegManager;

class TRegFiler {
public:
    explicit TRegFiler(TRegManager* manager) : manager_(manager) {}
    virtual ~TRegFiler() = default;

    TRegItem* CurrentItem() const { return item_; }
    void SetCurrentItem(TRegItem* item) { item_ = item; }

    // By section and ident, no current item needed.
    virtual QString ReadValue(const QString& section, const QString& ident, const QString& def);
    virtual void WriteValue(const QString& section, const QString& ident, const QString& value);
    // On the current item.
    virtual bool ReadBool();
    virtual void WriteBool(bool value);
    virtual int ReadInteger();
    virtual void WriteInteger(int value);
    virtual QString ReadString();
    virtual void WriteString(const QString& value);
    virtual void ReadFont(zelvar::core::FontSpec& font);
    virtual void WriteFont(const zelvar::core::FontSpec& font);
    virtual void ReadStrings(QStringList& strings);
    virtual void WriteStrings(const QStringList& strings);
    // Appends the stored bytes to the stream.
    virtual void ReadStream(QByteArray& stream);
    virtual void WriteStream(const QByteArray& stream);
    // Reads stored component settings into the object; a damaged stream leaves it
    // as it was.
    virtual void ReadComponent(QObject* component);
    virtual void WriteComponent(QObject* component);

    std::unique_ptr<QSettings> CreateRegistry();
    std::unique_ptr<TCustomIniFile> CreateIniFile();
    void DeleteValue(const QString& section, const QString& ident);

private:
    QString readRaw(const QString& section, const QString& ident, const QString& def);
    void writeRaw(const QString& section, const QString& ident, const QString& value);

    TRegManager* manager_;
    TRegItem* item_ = nullptr;
};

class TRegManager : public QObject {
    Q_OBJECT
public:
    explicit TRegManager(QObject* owner = nullptr);
    ~TRegManager() override;

    QString IniFileName;
    QString RegDir;
    TRegType RegType = rtReg;
    TRegItems& RegItems() { return items_; }
    const TRegItems& RegItems() const { return items_; }

    // Makes the item of that name current (an error dialog when there is none) and
    // gives the manager's one filer.
    TRegFiler* GetFiler(const QString& name);

protected:
    virtual std::unique_ptr<TRegFiler> CreateFiler();

private:
    TRegItems items_;
    std::unique_ptr<TRegFiler> filer_;
};

namespace zelvar::core {

// The persistent form of a component's settings: its stored properties (those
// marked STORED, the default) as a tagged binary stream. Gives false and leaves
// the object untouched when the bytes are not such a stream.
QByteArray writeComponentStream(const QObject* component);
bool readComponentStream(const QByteArray& bytes, QObject* component);

// The hexadecimal line framing of streams in INI files: two upper-case digits a
// byte, 64 digits a line.
QStringList bytesToHexLines(const QByteArray& bytes);
QByteArray hexLinesToBytes(const QStringList& lines);

} // namespace zelvar::core
