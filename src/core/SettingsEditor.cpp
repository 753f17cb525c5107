/*
 * Moves the settings of the editor, SQL formatter, completion, buttons and query builder between
 * global variables and ini sections, and reads the reserved words from a file. The plain sections
 * each have a builder that lists key, variable and default for both directions. The editor's own
 * properties are not held here: they pass through a registered target, which reads and writes them
 * itself. That target should be set before LoadEditorSettings, because neither the properties nor
 * the words are handed over later when it is registered.
 */
#include "SettingsEditor.h"

#include "core/Settings.h"
#include "core/ShellHooks.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QFile>

using zelvar::core::SectionKeys;

// Replaced as a whole when the keyword file can be opened and left untouched when it cannot.
QStringList ReservedWords;

// The initial values from here to the builder options match the defaults in the key builders
// below, so a new default has to be entered twice.
int OptReturnBeforeAnd = 1;
int OptReturnBeforeComma = 1;
int OptFieldIndentCount = 4;
int OptKakkoIndentCount = 1;
int OptIndentChar = 0;
int OptFormatKeywordCase = 0;

bool OptCompComma = true;
bool OptCompFunction = true;
bool OptCompCtrlSpace = true;
bool OptCompCtrlT = true;
bool OptCompCtrlD = true;
bool OptCompKeyword = true;
bool OptCompDic = true;
bool OptCompSynonym = false;
int OptCompColumnSort = 0;
// Held as a string of 14 characters, not as a number, so leading zeros and the length survive a
// round trip.
QString OptCompObjectStr = QStringLiteral("11111111111111");
TColor OptCompWindowColor = zelvar::core::clWindow;
int OptCompLine = 6;

bool OptDbmsOutput = false;
bool OptShowEditorButton = false;

int OptBuilderKeywordCase = 1;
int OptBuilderTableCase = 1;
int OptBuilderItemCase = 1;
int OptBuilderAliasCase = 1;
int OptBuilderKeywordAlign = 0;
int OptBuilderCommaSeparator = 1;
int OptBuilderAndSeparator = 1;
bool OptBuilderOraSyntaxUsed = true;
bool OptBuilderAddOwner = false;
bool OptBuilderSeparateLine = true;
bool OptBuilderSingleItem = true;
int OptBuilderAliasMethod = 1;
int OptBuilderArrangement = 0;
int OptBuilderEmphasis = 0;
bool OptBuilderItemHeight = false;
bool OptBuilderTextWidth = false;
int OptBuilderDefTblWidth = 120;
int OptBuilderCrevice = 40;
int OptBuilderRightMargin = 70;
TColor OptBuilderDiagramColor = zelvar::core::clSilver;
bool OptBuilderAutoLink = false;
TColor OptBuilderLinkColor = zelvar::core::clBlack;
bool OptBuilderGridStyle = false;
TColor OptBuilderStripColor = zelvar::core::clAqua;

namespace zelvar::core {

namespace {

// Returns a reference to the pointer, so the setter can assign through it and the load and save
// functions read the same one. It starts as null, meaning no editor is registered.
EditorSettingsTarget*& editorTarget()
{
    static EditorSettingsTarget* target = nullptr;
    return target;
}

} // namespace

// Only the pointer is kept and ownership stays with the caller. Pass null before the target is
// destroyed, or the next load or save would use a dangling pointer; with null the target steps are
// skipped.
void setEditorSettingsTarget(EditorSettingsTarget* target)
{
    editorTarget() = target;
}

} // namespace zelvar::core

namespace {

// Both names go to the target for reading and for writing, so its properties are found again under
// the same section and key.
const QString kEditor = QStringLiteral("Editor");
const QString kProperty = QStringLiteral("Property");

// The KeywordCase key also exists in the SQLBuilder section; the section name keeps the two apart,
// and each has its own variable.
SectionKeys formatterKeys()
{
    SectionKeys k(QStringLiteral("SQLFormater"));
    k.integer("ReturnBeforeAnd", OptReturnBeforeAnd, 1)
        .integer("ReturnBeforeComma", OptReturnBeforeComma, 1)
        .integer("FieldIndentCount", OptFieldIndentCount, 4)
        .integer("KakkoIndentCount", OptKakkoIndentCount, 1)
        .integer("IndentChar", OptIndentChar, 0)
        .integer("KeywordCase", OptFormatKeywordCase, 0);
    return k;
}

SectionKeys complementKeys()
{
    SectionKeys k(QStringLiteral("Complement"));
    k.boolean("CompComma", OptCompComma, true)
        .boolean("CompFunction", OptCompFunction, true)
        .boolean("CompCtrlSpace", OptCompCtrlSpace, true)
        .boolean("CompCtrlT", OptCompCtrlT, true)
        .boolean("CompCtrlD", OptCompCtrlD, true)
        .boolean("CompKeyword", OptCompKeyword, true)
        .boolean("CompDic", OptCompDic, true)
        .boolean("CompSynonym", OptCompSynonym, false)
        .integer("CompColumnSort", OptCompColumnSort, 0)
        .text("CompObjectStr", OptCompObjectStr, QStringLiteral("11111111111111"))
        .color("CompWindowColor", OptCompWindowColor, zelvar::core::clWindow)
        .integer("CompLine", OptCompLine, 6);
    return k;
}

// The key Dbms_Output is spelled unlike its variable; existing files are read by the key, so
// renaming it would drop the stored choice.
SectionKeys buttonKeys()
{
    SectionKeys k(QStringLiteral("Button"));
    k.boolean("Dbms_Output", OptDbmsOutput, false).boolean("ShowEditorButton", OptShowEditorButton, false);
    return k;
}

SectionKeys builderKeys()
{
    using namespace zelvar::core;
    SectionKeys k(QStringLiteral("SQLBuilder"));
    k.integer("KeywordCase", OptBuilderKeywordCase, 1)
        .integer("TableCase", OptBuilderTableCase, 1)
        .integer("ItemCase", OptBuilderItemCase, 1)
        .integer("AliasCase", OptBuilderAliasCase, 1)
        .integer("KeywordAlign", OptBuilderKeywordAlign, 0)
        .integer("CommaSeparator", OptBuilderCommaSeparator, 1)
        .integer("AndSeparator", OptBuilderAndSeparator, 1)
        .boolean("OraSyntaxUsed", OptBuilderOraSyntaxUsed, true)
        .boolean("AddOwner", OptBuilderAddOwner, false)
        .boolean("SeparateLine", OptBuilderSeparateLine, true)
        .boolean("SingleItem", OptBuilderSingleItem, true)
        .integer("AliasMethod", OptBuilderAliasMethod, 1)
        .integer("Arrangement", OptBuilderArrangement, 0)
        .integer("Emphasis", OptBuilderEmphasis, 0)
        .boolean("ItemHeight", OptBuilderItemHeight, false)
        .boolean("TextWidth", OptBuilderTextWidth, false)
        .integer("DefTblWidth", OptBuilderDefTblWidth, 120)
        .integer("Crevice", OptBuilderCrevice, 40)
        .integer("RightMargin", OptBuilderRightMargin, 70)
        .color("DiagramColor", OptBuilderDiagramColor, clSilver)
        .boolean("AutoLink", OptBuilderAutoLink, false)
        .color("LinkColor", OptBuilderLinkColor, clBlack)
        .boolean("GridStyle", OptBuilderGridStyle, false)
        .color("StripColor", OptBuilderStripColor, clAqua);
    return k;
}

// The lines of the keyword file as they are; a last line end adds no empty word.
bool readKeywordFile(const QString& path, QStringList& words)
{
    QFile file(path);
    // Returns before words is touched, so a missing file keeps the previous list.
    if (!zelvar::platform::openRegularFile(file)) return false;
    // Decoded from Shift-JIS before splitting, so the search for line ends works on characters and
    // not on the bytes of a multi-byte one.
    const QString text = zelvar::platform::fromSjis(file.readAll());
    words.clear();
    qsizetype pos = 0;
    // Each pass either steps over a line end or reaches the end of the text, so the loop finishes.
    // Blank lines inside the file are kept as empty words: "A", a blank line and "B" give three
    // entries. An empty file gives an empty list.
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        words.append(text.mid(pos, end - pos));
        // The two tests in this order take CR LF as one line end, and also accept a CR or an LF
        // alone.
        if (end < text.size() && text[end] == QLatin1Char('\r')) ++end;
        if (end < text.size() && text[end] == QLatin1Char('\n')) ++end;
        pos = end;
    }
    return true;
}

} // namespace

void LoadEditorSettings()
{
    // Fetched once, so the properties and the reserved words go to the same target.
    auto* target = zelvar::core::editorTarget();
    zelvar::core::withConfigIni([target](TCustomIniFile& ini) {
        // A file without the section, as on a first start, gets the main form's defaults, whether
        // or not a target is registered. With the section present but no target, nothing is read.
        if (!ini.SectionExists(kEditor))
            zelvar::core::mainForm().SetDefaultEditorProperties();
        else if (target)
            target->readEditorProperties(ini, kEditor, kProperty); // a bad stream leaves them as they were
    });
    // The file name is appended directly, so BaseFolder has to end with a separator. The file is
    // read before the target is tested, so ReservedWords is filled even when no editor is
    // registered.
    if (readKeywordFile(BaseFolder + QStringLiteral("TELO.KWF"), ReservedWords) && target)
        target->setReservedWords(ReservedWords);
}

void SaveEditorSettings()
{
    auto* target = zelvar::core::editorTarget();
    zelvar::core::writeConfigIni([target](TCustomIniFile& ini) {
        // Comes before the target writes its properties, unlike the other save functions, which
        // call it last; without a target it is the only step.
        ini.UpdateFile();
        if (target) target->writeEditorProperties(ini, kEditor, kProperty);
    });
}

void LoadFormatterSettings()
{
    zelvar::core::loadSection(formatterKeys);
}

void SaveFormatterSettings()
{
    zelvar::core::saveSection(formatterKeys);
}

void LoadComplementSettings()
{
    // The builder carries the defaults, so a key added there is covered by loading and saving
    // without a change here.
    zelvar::core::loadSection(complementKeys);
}

void SaveComplementSettings()
{
    zelvar::core::saveSection(complementKeys);
}

void LoadButtonSettings()
{
    zelvar::core::loadSection(buttonKeys);
}

void SaveButtonSettings()
{
    zelvar::core::saveSection(buttonKeys);
}

void LoadBuilderSettings()
{
    zelvar::core::loadSection(builderKeys);
}

void SaveBuilderSettings()
{
    // Uses the same builder as the load, so the section and key names written are the ones read
    // back.
    zelvar::core::saveSection(builderKeys);
}
