/*
 * Provides what the settings modules share: colours and font styles as storable values, access to
 * the settings file, and key tables that bind ini keys to variables. Every access runs through
 * runWithSlot, which places the open file in the global ConfigIni while a callback works on it and
 * removes it afterwards. withConfigIni is the plain form, and writeConfigIni adds the update that
 * saving needs. loadSection and saveSection put a SectionKeys table on top, whose stored readers
 * and writers go straight to the bound variables.
 */
#include "SettingsValues.h"

#include "core/Settings.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QPalette>
#include <array>

namespace zelvar::core {

namespace {

// One table serves both directions of the colour text. Entries with 0xFF in the top byte are no
// RGB values: their low byte is an index that toQColor looks up in the palette.
struct NamedColor {
    TColor value;
    const char* name;
};

// The names the colour text knows, as the platform writes them.
constexpr std::array kNamedColors = {
    NamedColor{clBlack, "clBlack"},
    NamedColor{clMaroon, "clMaroon"},
    NamedColor{clGreen, "clGreen"},
    NamedColor{clOlive, "clOlive"},
    NamedColor{clNavy, "clNavy"},
    NamedColor{clPurple, "clPurple"},
    NamedColor{clTeal, "clTeal"},
    NamedColor{clGray, "clGray"},
    NamedColor{clSilver, "clSilver"},
    NamedColor{clRed, "clRed"},
    NamedColor{clLime, "clLime"},
    NamedColor{clYellow, "clYellow"},
    NamedColor{clBlue, "clBlue"},
    NamedColor{clFuchsia, "clFuchsia"},
    NamedColor{clAqua, "clAqua"},
    NamedColor{clWhite, "clWhite"},
    NamedColor{0xC0DCC0, "clMoneyGreen"},
    NamedColor{0xF0CAA6, "clSkyBlue"},
    NamedColor{0xF0FBFF, "clCream"},
    NamedColor{0xA4A0A0, "clMedGray"},
    NamedColor{TColor(0xFF000000), "clScrollBar"},
    NamedColor{TColor(0xFF000001), "clBackground"},
    NamedColor{TColor(0xFF000002), "clActiveCaption"},
    NamedColor{TColor(0xFF000003), "clInactiveCaption"},
    NamedColor{TColor(0xFF000004), "clMenu"},
    NamedColor{clWindow, "clWindow"},
    NamedColor{TColor(0xFF000006), "clWindowFrame"},
    NamedColor{TColor(0xFF000007), "clMenuText"},
    NamedColor{clWindowText, "clWindowText"},
    NamedColor{TColor(0xFF000009), "clCaptionText"},
    NamedColor{TColor(0xFF00000A), "clActiveBorder"},
    NamedColor{TColor(0xFF00000B), "clInactiveBorder"},
    NamedColor{TColor(0xFF00000C), "clAppWorkSpace"},
    NamedColor{clHighlight, "clHighlight"},
    NamedColor{clHighlightText, "clHighlightText"},
    NamedColor{clBtnFace, "clBtnFace"},
    NamedColor{TColor(0xFF000010), "clBtnShadow"},
    NamedColor{TColor(0xFF000011), "clGrayText"},
    NamedColor{TColor(0xFF000012), "clBtnText"},
    NamedColor{TColor(0xFF000013), "clInactiveCaptionText"},
    NamedColor{TColor(0xFF000014), "clBtnHighlight"},
    NamedColor{TColor(0xFF000015), "cl3DDkShadow"},
    NamedColor{TColor(0xFF000016), "cl3DLight"},
    NamedColor{TColor(0xFF000017), "clInfoText"},
    NamedColor{TColor(0xFF000018), "clInfoBk"},
    NamedColor{TColor(0x1FFFFFFF), "clNone"},
    NamedColor{TColor(0x20000000), "clDefault"},
};

} // namespace

// A colour without a name is written as a dollar sign and eight hex digits, so 0x123456 gives
// $00123456. stringToColor reads both forms back.
QString colorToString(TColor color)
{
    for (const auto& c : kNamedColors)
        if (c.value == color) return QString::fromLatin1(c.name);
    return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

// Tries the names first, ignoring case, then the dollar form. On false, color is left untouched.
bool stringToColor(const QString& text, TColor& color)
{
    const QString t = text.trimmed();
    for (const auto& c : kNamedColors) {
        if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            color = c.value;
            return true;
        }
    }
    // Allows one to eight digits after the dollar sign, which is as much as 32 bits can hold: $FF
    // gives 255, while a lone $ or nine digits are refused.
    if (t.size() < 2 || t.size() > 9 || t[0] != QLatin1Char('$')) return false;
    bool ok = false;
    const quint32 v = t.mid(1).toUInt(&ok, 16);
    if (!ok) return false;
    color = TColor(v);
    return true;
}

QColor toQColor(TColor color)
{
    const quint32 v = quint32(color);
    // System colours are looked up at each call and so follow the current palette. An index
    // without its own case, such as 0x04, takes the window colour.
    if ((v & 0xFF000000u) == 0xFF000000u) {
        const QPalette pal = QApplication::palette();
        switch (v & 0xFF) {
        case 0x05:
            return pal.color(QPalette::Base);
        case 0x08:
            return pal.color(QPalette::Text);
        case 0x0D:
            return pal.color(QPalette::Highlight);
        case 0x0E:
            return pal.color(QPalette::HighlightedText);
        case 0x0F:
            return pal.color(QPalette::Button);
        case 0x10:
            return pal.color(QPalette::Dark);
        case 0x11:
            return pal.color(QPalette::PlaceholderText);
        case 0x12:
            return pal.color(QPalette::ButtonText);
        case 0x14:
            return pal.color(QPalette::Light);
        case 0x15:
            return pal.color(QPalette::Shadow);
        case 0x16:
            return pal.color(QPalette::Midlight);
        case 0x17:
            return pal.color(QPalette::ToolTipText);
        case 0x18:
            return pal.color(QPalette::ToolTipBase);
        default:
            return pal.color(QPalette::Window);
        }
    }
    // Red sits in the lowest byte and blue in the third: 0x123456 gives red 0x56, green 0x34, blue
    // 0x12. The top byte is ignored, so clNone (0x1FFFFFFF) comes out white and clDefault black.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Passes on red, green and blue only, so alpha is lost. A system colour that went through toQColor
// does not regain its index and no longer follows the palette.
TColor fromQColor(const QColor& color)
{
    return rgbColor(color.red(), color.green(), color.blue());
}

int fontStyleBits(const QFont& font)
{
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
           (font.strikeOut() ? 8 : 0);
}

// Sets all four styles, clearing those whose bit is off: 5 means bold and underlined, 0 means
// plain. Higher bits are ignored. The bit values must match fontStyleBits.
void setFontStyleBits(QFont& font, int bits)
{
    font.setBold(bits & 1);
    font.setItalic(bits & 2);
    font.setUnderline(bits & 4);
    font.setStrikeOut(bits & 8);
}

TColor readColor(const TCustomIniFile& ini, const QString& section, const QString& key, TColor def)
{
    const QString text = ini.ReadString(section, key, QString());
    TColor color = def;
    // A null text means the key is missing; an unreadable one is treated the same way, so a
    // damaged entry never reaches the caller.
    if (text.isNull() || !stringToColor(text, color)) return def;
    return color;
}

void writeColor(TCustomIniFile& ini, const QString& section, const QString& key, TColor value)
{
    ini.WriteString(section, key, colorToString(value));
}

namespace {

// The file is read once and written at most once for the whole of fn, however
// many values fn reads and writes.
void runWithSlot(std::unique_ptr<TCustomIniFile> ini, const std::function<void(TCustomIniFile&)>& fn)
{
    // Takes the file name before the next line moves ini away and leaves it null.
    zelvar::platform::IniWriteBatch batch(ini->FileName());
    // The slot holds one file at a time. fn must not start another withConfigIni, withIniFile or
    // writeConfigIni, since that would free the object fn is still using.
    ConfigIni = std::move(ini);
    struct Release {
        // Runs on every way out, so ConfigIni is emptied even when fn throws; in that case the
        // commit below is skipped.
        ~Release() { ConfigIni.reset(); }
    } release;
    fn(*ConfigIni);
    batch.commit();
}

} // namespace

void withConfigIni(const std::function<void(TCustomIniFile&)>& fn)
{
    runWithSlot(OpenConfigIni(), fn);
}

// Uses the same slot, so code that looks at ConfigIni during fn sees this file instead of the
// settings file.
void withIniFile(const QString& fileName, const std::function<void(TCustomIniFile&)>& fn)
{
    runWithSlot(std::make_unique<TIniFile>(fileName), fn);
}

void writeConfigIni(const std::function<void(TCustomIniFile&)>& fn)
{
    withConfigIni([&](TCustomIniFile& ini) {
        fn(ini);
        // Has to come after fn, so that the update covers everything fn wrote, and before the
        // batch is committed.
        ini.UpdateFile();
    });
}

// Caps the stored count by the number of keys in the section, so a damaged Count of 1000000 beside
// two items gives 3 instead of a million reads. Count is itself one of the keys, which means an
// intact section is never cut short. Missing, zero or negative counts give 0.
int readItemCount(const TCustomIniFile& ini, const QString& section, const QString& countKey)
{
    const int count = ini.ReadInteger(section, countKey, 0);
    if (count <= 0) return 0;
    QStringList keys;
    ini.ReadSection(section, keys);
    return std::min(count, int(keys.size()));
}

// Stores a reader and a writer that hold a reference to value, so the variable must outlive the
// table; the option globals do. Returning the table itself allows the calls to be chained.
SectionKeys& SectionKeys::boolean(const char* key, bool& value, bool def)
{
    keys_.push_back(
        {QString::fromLatin1(key),
         [&value, def](const TCustomIniFile& ini, const QString& s, const QString& k) {
             value = ini.ReadBool(s, k, def);
         },
         [&value](TCustomIniFile& ini, const QString& s, const QString& k) { ini.WriteBool(s, k, value); }});
    return *this;
}

SectionKeys& SectionKeys::integer(const char* key, int& value, int def)
{
    keys_.push_back({QString::fromLatin1(key),
                     [&value, def](const TCustomIniFile& ini, const QString& s, const QString& k) {
                         value = ini.ReadInteger(s, k, def);
                     },
                     [&value](TCustomIniFile& ini, const QString& s, const QString& k) {
                         ini.WriteInteger(s, k, value);
                     }});
    return *this;
}

// The reader keeps its own copy of def, so a default joined on the spot, such as BaseFolder plus a
// name, may be a temporary.
SectionKeys& SectionKeys::text(const char* key, QString& value, const QString& def)
{
    keys_.push_back({QString::fromLatin1(key),
                     [&value, def](const TCustomIniFile& ini, const QString& s, const QString& k) {
                         value = ini.ReadString(s, k, def);
                     },
                     [&value](TCustomIniFile& ini, const QString& s, const QString& k) {
                         ini.WriteString(s, k, value);
                     }});
    return *this;
}

SectionKeys& SectionKeys::color(const char* key, TColor& value, TColor def)
{
    keys_.push_back({QString::fromLatin1(key),
                     [&value, def](const TCustomIniFile& ini, const QString& s, const QString& k) {
                         value = readColor(ini, s, k, def);
                     },
                     [&value](TCustomIniFile& ini, const QString& s, const QString& k) {
                         writeColor(ini, s, k, value);
                     }});
    return *this;
}

// Goes through the keys in the order they were added. Each variable is assigned, either from the
// file or with its default, so earlier values do not survive a load.
void SectionKeys::load(const TCustomIniFile& ini) const
{
    for (const Key& k : keys_)
        k.load(ini, section_, k.name);
}

void SectionKeys::save(TCustomIniFile& ini) const
{
    for (const Key& k : keys_)
        k.save(ini, section_, k.name);
}

// Takes the function that builds the table, not a finished table, so the defaults are worked out
// at the time of the load.
void loadSection(SectionKeys (*keys)())
{
    withConfigIni([keys](TCustomIniFile& ini) { keys().load(ini); });
}

void saveSection(SectionKeys (*keys)())
{
    writeConfigIni([keys](TCustomIniFile& ini) { keys().save(ini); });
}

} // namespace zelvar::core
