/*
 * Holds the options for output folders, generated scripts and data grids as globals, and loads and
 * saves them by section. Each key table binds a key, its global and its default once, and the load
 * and save functions run the same table, so both directions stay in step. The grid font has no
 * table of its own: its keys are read and written by hand between the two [DataSheet] tables. The
 * path checks at the end work on text the user typed; PrepareExportFileName falls back on
 * OptOutFolder, so LoadFolderSettings has to run before it.
 */
#include "SettingsOutput.h"

#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/StrUtils.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>

// Folder and file paths start empty and get their BaseFolder defaults only when their section is
// loaded. The other initial values repeat the defaults given in the key tables below, so change
// both together.
QString OptOutFolder;
bool OptAddColName = true;
bool OptAddRecNo = false;
int OptDefType = 0;

int OptOutputSchema = 0;
bool OptOutputData = false;
bool OptPict = true;
bool OptExtent = true;
bool OptAddGrant = false;
bool OptAddIndex = false;
bool OptAddColumn = true;
bool OptAddForce = false;
bool OptAddDefOff = false;
bool OptAddCommit = false;
QString OptSqlFolder;
QString OptSqlFileExt = QStringLiteral("SQL");
QString OptDefFolder;
QString OptDefFile;
QString OptFavoritesFolder;
QString OptFilterFolder;

TColor OptSheetBackColor = zelvar::core::clWhite;
TColor OptSheetNullColor = zelvar::core::clRed;
TColor OptSheetSelectBackColor = zelvar::core::clNavy;
TColor OptSheetSelectFontColor = zelvar::core::clWhite;
TColor OptSheetMarkerBackColor = zelvar::core::clYellow;
TColor OptSheetMarkerFontColor = zelvar::core::clBlack;
TColor OptGridStripColor = zelvar::core::clAqua;
TColor OptDisabledBackColor = zelvar::core::clGray;
TColor OptDisabledFontColor = zelvar::core::clWhite;
bool OptHorizontalLine = true;
bool OptVerticalLine = true;
int OptDefaultColWidth = 64;
int OptDefaultColWidth2 = 0;
bool OptSizeColToHeader = false;
bool OptShowNull = true;
bool OptShowMemo = true;
bool OptGridStrip = true;
bool OptSaveWinInfo = true;
bool OptEnterLikeTab = true;
bool OptAutoCommit = false;
bool OptAllowEdit = true;
bool OptShowFilter = true;
bool OptAutoComplete = true;
bool OptIntFetch = false;
int OptIntFetchCount = 1000;

using zelvar::core::SectionKeys;

namespace zelvar::core {

// Built on the first call, not at program start, because the application font is only meaningful
// once the application object exists. Callers get a reference to the one shared font, so a change
// made through it is what SaveDataSheetSettings writes.
FontSpec& defaultDataSheetFont()
{
    static FontSpec font = [] {
        FontSpec f;
        f.font = QApplication::font();
        f.color = clBlack;
        return f;
    }();
    return font;
}

} // namespace zelvar::core

namespace {

// BaseFolder is joined without a separator, so it must already end in one: /home/u/app/ gives
// /home/u/app/DATA. The table is built anew at each call and so uses BaseFolder as it is then.
SectionKeys folderKeys()
{
    SectionKeys k(QStringLiteral("Folder"));
    k.text("OutFolder", OptOutFolder, BaseFolder + QStringLiteral("DATA"))
        .boolean("AddColName", OptAddColName, true)
        .boolean("AddRecNo", OptAddRecNo, false)
        .integer("DefType", OptDefType, 0);
    return k;
}

// [DefOutput] without FilterFolder, which is only read.
SectionKeys defOutputKeys()
{
    SectionKeys k(QStringLiteral("DefOutput"));
    k.integer("OutputSchema", OptOutputSchema, 0)
        .boolean("OutputData", OptOutputData, false)
        .boolean("Pict", OptPict, true)
        .boolean("Extent", OptExtent, true)
        .boolean("AddGrant", OptAddGrant, false)
        .boolean("AddIndex", OptAddIndex, false)
        .boolean("AddColumn", OptAddColumn, true)
        .boolean("AddForce", OptAddForce, false)
        .boolean("AddDefOff", OptAddDefOff, false)
        .boolean("AddCommit", OptAddCommit, false)
        .text("FileFolder", OptSqlFolder, BaseFolder + QStringLiteral("SQL"))
        .text("FileExt", OptSqlFileExt, QStringLiteral("SQL"))
        .text("DefFolder", OptDefFolder, BaseFolder + QStringLiteral("DOC"))
        .text("DefFile", OptDefFile, BaseFolder + QStringLiteral("Default.def"))
        .text("FavoritesFolder", OptFavoritesFolder, BaseFolder + QStringLiteral("FAVORITES"));
    return k;
}

// First half of [DataSheet]. A colour that is missing or cannot be parsed falls back to the
// default given here.
SectionKeys dataSheetColorKeys()
{
    using namespace zelvar::core;
    SectionKeys k(QStringLiteral("DataSheet"));
    k.color("BackColor", OptSheetBackColor, clWhite)
        .color("NullColor", OptSheetNullColor, clRed)
        .color("SelectBackColor", OptSheetSelectBackColor, clNavy)
        .color("SelectFontColor", OptSheetSelectFontColor, clWhite)
        .color("MarkerBackColor", OptSheetMarkerBackColor, clYellow)
        .color("MarkerFontColor", OptSheetMarkerFontColor, clBlack)
        .color("GridStripColor", OptGridStripColor, clAqua)
        .color("DisabledBackColor", OptDisabledBackColor, clGray)
        .color("DisabledFontColor", OptDisabledFontColor, clWhite);
    return k;
}

// Second half of the same section. Its key names must not repeat one from the colour table or the
// font keys, since all of them share [DataSheet].
SectionKeys dataSheetSwitchKeys()
{
    SectionKeys k(QStringLiteral("DataSheet"));
    k.boolean("HorizontalLine", OptHorizontalLine, true)
        .boolean("VerticalLine", OptVerticalLine, true)
        .integer("DefaultColWidth1", OptDefaultColWidth, 64)
        .integer("DefaultColWidth2", OptDefaultColWidth2, 0)
        .boolean("SizeColToHeader", OptSizeColToHeader, false)
        .boolean("ShowNull", OptShowNull, true)
        .boolean("ShowMemo", OptShowMemo, true)
        .boolean("GridStrip", OptGridStrip, true)
        .boolean("SaveWinInfo", OptSaveWinInfo, true)
        .boolean("EnterLikeTab", OptEnterLikeTab, true)
        .boolean("AutoCommit", OptAutoCommit, false)
        .boolean("AllowEdit", OptAllowEdit, true)
        .boolean("ShowFilter", OptShowFilter, true)
        .boolean("AutoComplete", OptAutoComplete, true)
        .boolean("IntFetch", OptIntFetch, false)
        .integer("IntFetchCount", OptIntFetchCount, 1000);
    return k;
}

// The font pitch as stored: 0 default, 1 variable, 2 fixed.
int pitchOf(const zelvar::core::FontSpec& f)
{
    return f.pitch;
}

} // namespace

void LoadFolderSettings()
{
    zelvar::core::loadSection(folderKeys);
}

void SaveFolderSettings()
{
    zelvar::core::saveSection(folderKeys);
}

void LoadDefOutputSettings()
{
    // Opens the file once for both the table and the extra key, which loadSection could not do.
    zelvar::core::withConfigIni([](TCustomIniFile& ini) {
        defOutputKeys().load(ini);
        OptFilterFolder = ini.ReadString(QStringLiteral("DefOutput"), QStringLiteral("FilterFolder"),
                                         BaseFolder + QStringLiteral("FILTER"));
    });
}

void SaveDefOutputSettings()
{
    zelvar::core::saveSection(defOutputKeys);
}

void LoadDataSheetSettings()
{
    zelvar::core::withConfigIni([](TCustomIniFile& ini) {
        const QString s = QStringLiteral("DataSheet");
        dataSheetColorKeys().load(ini);
        // f is the shared font itself, so its present family, pitch and size serve as defaults and
        // a missing key leaves them alone. A missing colour or style is different: it resets to
        // black and plain.
        auto& f = zelvar::core::defaultDataSheetFont();
        f.color = zelvar::core::readColor(ini, s, QStringLiteral("FontColor"), zelvar::core::clBlack);
        f.font.setFamily(ini.ReadString(s, QStringLiteral("FontName"), f.font.family()));
        f.pitch = ini.ReadInteger(s, QStringLiteral("FontPitch"), pitchOf(f));
        // QFont only knows fixed or not fixed. The number is therefore also kept in f.pitch;
        // otherwise 0 and 1 could not be told apart when saving.
        f.font.setFixedPitch(f.pitch == 2);
        const int size = ini.ReadInteger(s, QStringLiteral("FontSize"), f.font.pointSize());
        // pointSize() is -1 for a font sized in pixels, and SaveDataSheetSettings stores that as
        // it is. Qt accepts only sizes above zero, so such a value leaves the size unchanged.
        if (size > 0) f.font.setPointSize(size);
        zelvar::core::setFontStyleBits(f.font, ini.ReadInteger(s, QStringLiteral("Style"), 0));
        dataSheetSwitchKeys().load(ini);
    });
}

void SaveDataSheetSettings()
{
    zelvar::core::writeConfigIni([](TCustomIniFile& ini) {
        const QString s = QStringLiteral("DataSheet");
        dataSheetColorKeys().save(ini);
        const auto& f = zelvar::core::defaultDataSheetFont();
        zelvar::core::writeColor(ini, s, QStringLiteral("FontColor"), f.color);
        ini.WriteString(s, QStringLiteral("FontName"), f.font.family());
        ini.WriteInteger(s, QStringLiteral("FontPitch"), pitchOf(f));
        ini.WriteInteger(s, QStringLiteral("FontSize"), f.font.pointSize());
        ini.WriteInteger(s, QStringLiteral("Style"), zelvar::core::fontStyleBits(f.font));
        dataSheetSwitchKeys().save(ini);
    });
}

// Splits the path at its last slash, then rebuilds it from folder, base name and extension. With
// ".CSV" expected, /tmp/report.v1.csv becomes /tmp/report.csv: the extension is taken from the
// last point and keeps its typed case, while the base ends at the first point. A plain report
// becomes OptOutFolder plus report.CSV. fileName is assigned only on success, so after false the
// caller still has the typed text.
bool PrepareExportFileName(QString& fileName, const QString& extension)
{
    const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
    QString folder = slash >= 0 ? fileName.left(slash + 1) : QString();
    const QString name = fileName.mid(slash + 1);
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    QString ext = lastDot >= 0 ? name.mid(lastDot) : QString();
    // Only the typed side is put in upper case, so an expected ".csv" would match nothing. A name
    // without a point passes and gets the expected extension below.
    if (!ext.isEmpty() && ext.toUpper() != extension) {
        ShowMsg(QStringLiteral("拡張子 (%1) が不正です！").arg(ext), 1);
        return false;
    }
    if (folder.isEmpty()) folder = OptOutFolder;
    // A regular file of that name also counts as a missing folder; mkpath then fails and so does
    // the call. Only the answer 6 goes on to create the folder, including any missing parents.
    if (!QFileInfo(folder).isDir()) {
        if (ConfirmYesNo(QStringLiteral("%1 のフォルダが存在しません。新規に作成しますか？").arg(folder)) !=
            6)
            return false;
        if (!QDir().mkpath(folder)) return false;
    }
    folder = IncludeBackslash(folder);
    const qsizetype firstDot = name.indexOf(QLatin1Char('.'));
    const QString base = firstDot >= 0 ? name.left(firstDot) : name;
    if (ext.isEmpty()) ext = extension;
    fileName = folder + base + ext;
    return true;
}

bool ValidateFolderName(QString& folder)
{
    const QString trimmed = TrimSpaces(folder);
    if (trimmed.isEmpty()) {
        ShowMsg(QStringLiteral("フォルダ名が設定されていません！"), 2);
        return false;
    }
    const QString withSeparator = IncludeBackslash(trimmed);
    // Absolute means starting with a slash: data/out is refused, /data/out is accepted. folder is
    // changed only on acceptance, so a refused text stays as typed.
    if (withSeparator.startsWith(QLatin1Char('/'))) {
        folder = withSeparator;
        return true;
    }
    ShowMsg(QStringLiteral("フォルダ名が正しく設定されていません！"), 2);
    return false;
}
