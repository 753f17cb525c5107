#pragma once
// Value forms of the settings file that the sections share: colours in the
// platform's colour text, fonts, and typed reads that fall back to a default.
#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TCustomIniFile;

// A colour value: red, green and blue in the low three bytes (red lowest). Values
// with the high byte 0xFF name a system colour by its index in the low byte.
using TColor = std::int32_t;

namespace zelvar::core {

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindow = TColor(0xFF000005);
inline constexpr TColor clWindowText = TColor(0xFF000008);
inline constexpr TColor clHighlight = TColor(0xFF00000D);
inline constexpr TColor clHighlightText = TColor(0xFF00000E);
inline constexpr TColor clBtnFace = TColor(0xFF00000F);

// The colour from its red, green and blue parts.
constexpr TColor rgbColor(int r, int g, int b)
{
    return TColor((b << 16) | (g << 8) | r);
}

// The colour text: the colour's name when it has one ("clWhite"), else "$" and
// eight upper-case hexadecimal digits.
QString colorToString(TColor color);
// Reads a colour name (any case) or "$" and hexadecimal digits; false for
// anything else.
bool stringToColor(const QString& text, TColor& color);
// The colour for painting; system colours come from the application palette.
QColor toQColor(TColor color);
TColor fromQColor(const QColor& color);

// Font style set as stored: bit 0 bold, 1 italic, 2 underline, 3 strike-out.
int fontStyleBits(const QFont& font);
void setFontStyleBits(QFont& font, int bits);

// A font as the settings keep it: the font and its colour, pitch and charset.
struct FontSpec {
    QFont font;
    TColor color = clWindowText;
    int pitch = 0;   // 0 default, 1 variable, 2 fixed
    int charset = 1; // the platform's default charset number
};

// Typed reads with the value forms of the settings file: an absent value or one
// that is not in its form gives the default.
TColor readColor(const TCustomIniFile& ini, const QString& section, const QString& key, TColor def);
void writeColor(TCustomIniFile& ini, const QString& section, const QString& key, TColor value);

// The keys of one section with their forms, values and defaults, in the order in
// which they are read and written. Loading reads each key into its value (its
// default when absent or unreadable); saving writes every value.
// Runs fn on the settings file through the shared ConfigIni slot: opens it, and
// frees it again on every path (also when fn raises).
void withConfigIni(const std::function<void(TCustomIniFile&)>& fn);
// The same for a saver: flushes the file after fn.
void writeConfigIni(const std::function<void(TCustomIniFile&)>& fn);
// The same on another INI file (the saved connections may be read from and written
// to a file the caller names).
void withIniFile(const QString& fileName, const std::function<void(TCustomIniFile&)>& fn);

// The Count of a numbered list in the count form, bounded by the number of keys
// the section holds, so that a damaged Count cannot make a loader read for ever.
// A negative or unreadable Count is 0.
int readItemCount(const TCustomIniFile& ini, const QString& section, const QString& countKey);

class SectionKeys {
public:
    explicit SectionKeys(QString section) : section_(std::move(section)) {}

    SectionKeys& boolean(const char* key, bool& value, bool def);
    SectionKeys& integer(const char* key, int& value, int def);
    SectionKeys& text(const char* key, QString& value, const QString& def);
    SectionKeys& color(const char* key, TColor& value, TColor def);

    void load(const TCustomIniFile& ini) const;
    void save(TCustomIniFile& ini) const;
    const QString& section() const { return section_; }

private:
    struct Key {
        QString name;
        std::function<void(const TCustomIniFile&, const QString&, const QString&)> load;
        std::function<void(TCustomIniFile&, const QString&, const QString&)> save;
    };
    QString section_;
    std::vector<Key> keys_;
};

// A section's loader and saver under the ConfigIni discipline; keys builds the
// section's key table.
void loadSection(SectionKeys (*keys)());
void saveSection(SectionKeys (*keys)());

} // namespace zelvar::core
