/*
 * Reads and writes named settings in an INI file or in a per-user QSettings store, chosen by the
 * manager's RegType. GetFiler makes one item current on the manager's single filer, and the typed
 * methods then work on that item's section and ident. Plain values go through readRaw and
 * writeRaw, which open a store object for the one access. Fonts and string lists spread over
 * several keys built from the ident plus a suffix. Component settings become a tagged binary
 * stream, kept as one value in the QSettings store or as counted hexadecimal lines in the INI
 * file.
 */
#include "RegManager.h"

#include "core/EventLog.h"
#include "platform/IniFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QMetaProperty>
#include <QSettings>
#include <QWidget>

// --- TRegItem / TRegItems ----------------------------------------------------

void TRegItem::Assign(const TRegItem& source)
{
    Name = source.Name;
    Section = source.Section;
    Ident = source.Ident;
    DefaultValue = source.DefaultValue;
}

// The item lives on the heap and the list owns it, so the returned pointer, and the one the filer
// holds as current, stays valid while the vector grows. It ends with Clear() or with the list.
TRegItem* TRegItems::Add()
{
    items_.push_back(std::make_unique<TRegItem>());
    return items_.back().get();
}

TRegItem* TRegItems::GetItem(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

// Copies the fields into the existing item, so pointers to it stay good. An index out of range is
// ignored.
void TRegItems::SetItem(int index, const TRegItem& item)
{
    if (TRegItem* target = GetItem(index)) target->Assign(item);
}

// A linear search. The lowered names are compared by the current locale's collation, so a match
// means that it ranks them equal, not that their characters are identical.
TRegItem* TRegItems::FindItem(const QString& name) const
{
    for (const auto& item : items_)
        if (QString::localeAwareCompare(item->Name.toLower(), name.toLower()) == 0) return item.get();
    return nullptr;
}

// --- TRegManager -------------------------------------------------------------

TRegManager::TRegManager(QObject* owner) : QObject(owner), filer_(CreateFiler()) {}

TRegManager::~TRegManager() = default;

std::unique_ptr<TRegFiler> TRegManager::CreateFiler()
{
    // The filer keeps a plain pointer back to the manager and looks at RegType, RegDir and
    // IniFileName on each access, so these can be set or changed after construction.
    return std::make_unique<TRegFiler>(this);
}

// The result is the same filer for every name, so a later call also changes the item for whoever
// kept the pointer from an earlier one.
TRegFiler* TRegManager::GetFiler(const QString& name)
{
    TRegItem* item = items_.FindItem(name);
    if (!item) ShowMsg(QStringLiteral("[' ") + name + QStringLiteral(" '] is invalid."), 1);
    // Set even when the name was not found: with a null item the typed reads give false, 0 or an
    // empty string and the writes do nothing, instead of touching the item chosen before.
    filer_->SetCurrentItem(item);
    return filer_.get();
}

// --- TRegFiler: the two stores ------------------------------------------------

std::unique_ptr<QSettings> TRegFiler::CreateRegistry()
{
    if (manager_->RegType == rtReg && !manager_->RegDir.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QStringLiteral("Zelvar"), QStringLiteral("registry"));
    ShowMsg(QStringLiteral("can not create Registry object."), 1);
    return nullptr;
}

// Null, after the message, when the manager is not in INI mode or has no file name. Callers test
// the pointer and fall back to their default or skip the write.
std::unique_ptr<TCustomIniFile> TRegFiler::CreateIniFile()
{
    if (manager_->RegType == rtIni && !manager_->IniFileName.isEmpty())
        return std::make_unique<TIniFile>(manager_->IniFileName);
    ShowMsg(QStringLiteral("can not create Inifile object."), 1);
    return nullptr;
}

namespace {

// The registry stand-in keeps "RegDir/Section/Ident"; QSettings wants "/" only.
QString registryKey(const QString& regDir, const QString& section, const QString& ident)
{
    // Only the directory part is converted: "Software\App" with section "Main" and ident "Left"
    // gives "Software/App/Main/Left".
    QString dir = regDir;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return dir + QLatin1Char('/') + section + QLatin1Char('/') + ident;
}

} // namespace

QString TRegFiler::readRaw(const QString& section, const QString& ident, const QString& def)
{
    if (manager_->RegType == rtIni) {
        auto ini = CreateIniFile();
        return ini ? ini->ReadString(section, ident, def) : def;
    }
    auto reg = CreateRegistry();
    if (!reg) return def;
    const QVariant v = reg->value(registryKey(manager_->RegDir, section, ident));
    // An invalid QVariant means the key is absent. A stored empty string is valid and is returned
    // as it is, not replaced by the default.
    return v.isValid() ? v.toString() : def;
}

void TRegFiler::writeRaw(const QString& section, const QString& ident, const QString& value)
{
    if (manager_->RegType == rtIni) {
        if (auto ini = CreateIniFile()) ini->WriteString(section, ident, value);
        return;
    }
    if (auto reg = CreateRegistry()) reg->setValue(registryKey(manager_->RegDir, section, ident), value);
}

void TRegFiler::DeleteValue(const QString& section, const QString& ident)
{
    // The guard matters most for an empty ident: QSettings drops a trailing slash and remove()
    // takes everything below a key, so the whole section would go.
    if (section.isEmpty() || ident.isEmpty()) return;
    if (manager_->RegType == rtIni) {
        if (auto ini = CreateIniFile()) ini->DeleteKey(section, ident);
        return;
    }
    if (auto reg = CreateRegistry()) reg->remove(registryKey(manager_->RegDir, section, ident));
}

QString TRegFiler::ReadValue(const QString& section, const QString& ident, const QString& def)
{
    if (section.isEmpty() || ident.isEmpty()) return def;
    return readRaw(section, ident, def);
}

void TRegFiler::WriteValue(const QString& section, const QString& ident, const QString& value)
{
    if (section.isEmpty() || ident.isEmpty()) return;
    writeRaw(section, ident, value);
}

// --- TRegFiler: values of the current item ------------------------------------

namespace {

bool textToInt(const QString& text, int& value)
{
    return parseIniInteger(text, value);
}

} // namespace

bool TRegFiler::ReadBool()
{
    if (!item_) return false;
    // The default is first reduced to "1" or "0", because the stored form is a number: "yes"
    // becomes "1", and a word not listed here, such as "on", becomes "0". Stored text that does
    // not parse gives false even when the default is true.
    const QString d = item_->DefaultValue.toUpper();
    const bool on = d == QLatin1String("1") || d == QLatin1String("TRUE") || d == QLatin1String("YES");
    int v = 0;
    return textToInt(readRaw(item_->Section, item_->Ident, on ? QStringLiteral("1") : QStringLiteral("0")),
                     v) &&
           v != 0;
}

void TRegFiler::WriteBool(bool value)
{
    if (item_) writeRaw(item_->Section, item_->Ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// The default passes through the same parsing as stored text. A stored value that does not parse
// gives 0, not the default.
int TRegFiler::ReadInteger()
{
    if (!item_) return 0;
    int v = 0;
    return textToInt(readRaw(item_->Section, item_->Ident, item_->DefaultValue), v) ? v : 0;
}

void TRegFiler::WriteInteger(int value)
{
    if (item_) writeRaw(item_->Section, item_->Ident, QString::number(value));
}

QString TRegFiler::ReadString()
{
    return item_ ? readRaw(item_->Section, item_->Ident, item_->DefaultValue) : QString();
}

void TRegFiler::WriteString(const QString& value)
{
    if (item_) writeRaw(item_->Section, item_->Ident, value);
}

// The font passed in supplies the default of each part, so a missing key keeps what the caller had
// set; the item's DefaultValue plays no role here.
void TRegFiler::ReadFont(zelvar::core::FontSpec& font)
{
    if (!item_) return;
    const QString& s = item_->Section;
    const QString& id = item_->Ident;
    font.font.setFamily(readRaw(s, id + QStringLiteral("_FontName"), font.font.family()));
    const int currentSize = font.font.pointSize();
    int v = 0;
    const int size = textToInt(readRaw(s, id + QStringLiteral("_FontSize"), QString::number(currentSize)), v)
                         ? v
                         : currentSize;
    // QFont reports a point size of -1 when its size was set in pixels. Skipping sizes below 1
    // leaves such a font's pixel size alone.
    if (size > 0) font.font.setPointSize(size);
    TColor color = font.color;
    if (zelvar::core::stringToColor(
            readRaw(s, id + QStringLiteral("_FontColor"), zelvar::core::colorToString(font.color)), color))
        font.color = color;
    const QString style = readRaw(s, id + QStringLiteral("_FontStyle"),
                                  QString::number(zelvar::core::fontStyleBits(font.font)));
    // Unlike size and colour, which keep their current value, style bits that do not parse become
    // 0; the charset below does the same.
    zelvar::core::setFontStyleBits(font.font, textToInt(style, v) ? v : 0);
    font.charset =
        textToInt(readRaw(s, id + QStringLiteral("_FontCharset"), QString::number(font.charset)), v) ? v : 0;
}

// An ident "Grid" gives the keys "Grid_FontName", "Grid_FontSize" and so on. The suffixes must
// match those in ReadFont.
void TRegFiler::WriteFont(const zelvar::core::FontSpec& font)
{
    if (!item_) return;
    const QString& s = item_->Section;
    const QString& id = item_->Ident;
    writeRaw(s, id + QStringLiteral("_FontName"), font.font.family());
    writeRaw(s, id + QStringLiteral("_FontSize"), QString::number(font.font.pointSize()));
    writeRaw(s, id + QStringLiteral("_FontColor"), zelvar::core::colorToString(font.color));
    writeRaw(s, id + QStringLiteral("_FontStyle"), QString::number(zelvar::core::fontStyleBits(font.font)));
    writeRaw(s, id + QStringLiteral("_FontCharset"), QString::number(font.charset));
}

void TRegFiler::ReadStrings(QStringList& strings)
{
    if (!item_) return;
    strings.clear();
    int count = 0;
    textToInt(readRaw(item_->Section, item_->Ident + QStringLiteral("_ItemCount"), QStringLiteral("0")),
              count);
    // An item key that is missing still adds an empty string, so the later entries keep their
    // positions. A count of zero or less leaves the list empty.
    for (int i = 0; i < count; ++i)
        strings.append(
            readRaw(item_->Section, item_->Ident + QStringLiteral("_Item") + QString::number(i), QString()));
}

void TRegFiler::WriteStrings(const QStringList& strings)
{
    if (!item_) return;
    const QString& s = item_->Section;
    const QString countKey = item_->Ident + QStringLiteral("_ItemCount");
    const QString itemKey = item_->Ident + QStringLiteral("_Item");
    int stored = 0;
    textToInt(readRaw(s, countKey, QStringLiteral("0")), stored);
    // Removes the tail that a shorter list would leave behind. With 5 stored and 3 new strings,
    // items 4 and 3 are deleted, then the count 3 and items 0 to 2 are written.
    if (stored > strings.size()) {
        for (int i = stored - 1; i >= strings.size(); --i)
            DeleteValue(s, itemKey + QString::number(i));
        // An empty list leaves neither items nor a count, so the next ReadStrings falls back to
        // the count "0".
        if (strings.isEmpty()) DeleteValue(s, countKey);
    }
    if (strings.isEmpty()) return;
    writeRaw(s, countKey, QString::number(strings.size()));
    for (int i = 0; i < strings.size(); ++i)
        writeRaw(s, itemKey + QString::number(i), strings[i]);
}

// --- TRegFiler: streams --------------------------------------------------------

void TRegFiler::ReadStream(QByteArray& stream)
{
    if (!item_) return;
    if (manager_->RegType == rtReg) {
        if (auto reg = CreateRegistry()) {
            const QVariant v = reg->value(registryKey(manager_->RegDir, item_->Section, item_->Ident));
            if (v.isValid()) stream.append(v.toByteArray());
        }
        return;
    }
    auto ini = CreateIniFile();
    if (!ini) return;
    const QString& s = item_->Section;
    int count = 0;
    // The count says how many numbered lines to fetch. Without it the default "0" applies and
    // nothing is appended.
    parseIniInteger(ini->ReadString(s, item_->Ident + QStringLiteral("_c"), QStringLiteral("0")), count);
    QStringList lines;
    for (int n = 0; n < count; ++n)
        lines.append(ini->ReadString(s, item_->Ident + QStringLiteral("_d") + QString::number(n), QString()));
    stream.append(zelvar::core::hexLinesToBytes(lines));
}

void TRegFiler::WriteStream(const QByteArray& stream)
{
    if (!item_) return;
    if (manager_->RegType == rtReg) {
        if (auto reg = CreateRegistry())
            reg->setValue(registryKey(manager_->RegDir, item_->Section, item_->Ident), stream);
        return;
    }
    auto ini = CreateIniFile();
    if (!ini) return;
    const QString& s = item_->Section;
    const QString countKey = item_->Ident + QStringLiteral("_c");
    const QString lineKey = item_->Ident + QStringLiteral("_d");
    const QStringList lines = zelvar::core::bytesToHexLines(stream);
    int stored = 0;
    parseIniInteger(ini->ReadString(s, countKey, QStringLiteral("0")), stored);
    if (stored > lines.size()) {
        for (int n = stored - 1; n >= lines.size(); --n)
            ini->DeleteKey(s, lineKey + QString::number(n));
        if (lines.isEmpty()) ini->DeleteKey(s, countKey);
    }
    if (lines.isEmpty()) return;
    ini->WriteString(s, countKey, QString::number(lines.size()));
    for (int n = 0; n < lines.size(); ++n)
        ini->WriteString(s, lineKey + QString::number(n), lines[n]);
}

void TRegFiler::ReadComponent(QObject* component)
{
    if (!item_ || !component) return;
    QByteArray bytes;
    ReadStream(bytes);
    if (!bytes.isEmpty())
        zelvar::core::readComponentStream(bytes, component); // a damaged stream changes nothing
}

void TRegFiler::WriteComponent(QObject* component)
{
    if (!item_ || !component) return;
    if (auto* w = qobject_cast<QWidget*>(component); w && w->isWindow())
        return; // forms keep their settings elsewhere
    WriteStream(zelvar::core::writeComponentStream(component));
}

// --- component streams and hexadecimal lines ------------------------------------

namespace zelvar::core {

namespace {

constexpr quint32 kStreamMagic = 0x5A434D50; // "ZCMP"
// The reader accepts this number only, so raising it after a layout change makes it refuse streams
// stored earlier.
constexpr quint16 kStreamVersion = 1;

} // namespace

QByteArray writeComponentStream(const QObject* component)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixes the encoding whatever Qt version the program is built with. readComponentStream must
    // set the same value, or the QVariants may be decoded differently.
    out.setVersion(QDataStream::Qt_6_4);
    const QMetaObject* meta = component->metaObject();
    QList<QPair<QString, QVariant>> values;
    // Starts after the properties of QObject itself, so objectName is not saved and reading
    // settings back cannot rename the object.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (p.isReadable() && p.isWritable() && p.isStored())
            values.append({QString::fromLatin1(p.name()), p.read(component)});
    }
    out << kStreamMagic << kStreamVersion << QString::fromLatin1(meta->className()) << values;
    return bytes;
}

bool readComponentStream(const QByteArray& bytes, QObject* component)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    QString className;
    QList<QPair<QString, QVariant>> values;
    in >> magic >> version;
    // Checked before the rest is decoded, because the layout that follows is known for this magic
    // number and version only.
    if (in.status() != QDataStream::Ok || magic != kStreamMagic || version != kStreamVersion) return false;
    in >> className >> values;
    // Bytes left over after the list count as damage too. The class name is read to get past it
    // but is not compared with the component's class.
    if (in.status() != QDataStream::Ok || !in.atEnd()) return false;
    // Check every value before the first is set, so a bad stream changes nothing.
    const QMetaObject* meta = component->metaObject();
    QList<QPair<QMetaProperty, QVariant>> apply;
    for (const auto& [name, value] : values) {
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        if (index < 0) continue; // a property this build no longer has
        const QMetaProperty p = meta->property(index);
        QVariant v = value;
        // convert() changes the copy to the property's own type. One value that cannot be
        // converted, or one property that is read-only, refuses the whole stream.
        if (!p.isWritable() || !v.convert(p.metaType())) return false;
        apply.append({p, v});
    }
    // Properties are set in stream order, which is the order of the writer's meta-object: those of
    // base classes come before those of derived ones.
    for (const auto& [p, v] : apply)
        p.write(component, v);
    return true;
}

QStringList bytesToHexLines(const QByteArray& bytes)
{
    const QString hex = QString::fromLatin1(bytes.toHex()).toUpper();
    QStringList lines;
    // Cuts 64 digits, or 32 bytes, at a time; the last line may be shorter. 40 bytes give 80
    // digits, so lines of 64 and 16; no bytes give no lines.
    for (qsizetype pos = 0; pos < hex.size(); pos += 64)
        lines.append(hex.mid(pos, 64));
    return lines;
}

// Never fails: each line is decoded on its own, and an odd digit at its end is dropped.
QByteArray hexLinesToBytes(const QStringList& lines)
{
    QByteArray bytes;
    auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') return u - u'0';
        if (u >= u'A' && u <= u'F') return u - u'A' + 10;
        if (u >= u'a' && u <= u'f') return u - u'a' + 10;
        return -1;
    };
    for (const QString& line : lines) {
        for (qsizetype i = 0; i + 1 < line.size(); i += 2) {
            const int hi = digit(line[i]);
            const int lo = digit(line[i + 1]);
            // A pair with a character that is no hexadecimal digit becomes a zero byte, which
            // keeps the following bytes in place: "4G7F" gives 00 and 7F.
            bytes.append(char(hi < 0 || lo < 0 ? 0 : (hi << 4) | lo));
        }
    }
    return bytes;
}

} // namespace zelvar::core
