#include "EditorSettingsBinding.h"

#include "EditorExProp.h"
#include "Formater.h"
#include "SQLParser.h"
#include "core/RegManager.h"
#include "platform/IniFile.h"

namespace zelvar::components {

EditorSettingsBinding::EditorSettingsBinding(TEditorExProp& prop, TSQLParser* parser, TFormater* formater)
    : prop_(prop), parser_(parser), formater_(formater)
{
}

bool EditorSettingsBinding::readEditorProperties(TCustomIniFile& ini, const QString& section,
                                                 const QString& ident)
{
    const int count = ini.ReadInteger(section, ident + QStringLiteral("_c"), 0);
    QStringList lines;
    for (int n = 0; n < count; ++n)
        lines.append(ini.ReadString(section, ident + QStringLiteral("_d") + QString::number(n), QString()));
    const QByteArray bytes = zelvar::core::hexLinesToBytes(lines);
    return !bytes.isEmpty() && zelvar::core::readComponentStream(bytes, &prop_);
}

void EditorSettingsBinding::writeEditorProperties(TCustomIniFile& ini, const QString& section,
                                                  const QString& ident)
{
    const QStringList lines = zelvar::core::bytesToHexLines(zelvar::core::writeComponentStream(&prop_));
    const QString countKey = ident + QStringLiteral("_c");
    const QString lineKey = ident + QStringLiteral("_d");
    // Lines beyond the new count go, so no stale tail is read back.
    for (int n = ini.ReadInteger(section, countKey, 0) - 1; n >= lines.size(); --n)
        ini.DeleteKey(section, lineKey + QString::number(n));
    ini.WriteInteger(section, countKey, int(lines.size()));
    for (int n = 0; n < lines.size(); ++n)
        ini.WriteString(section, lineKey + QString::number(n), lines[n]);
}

void EditorSettingsBinding::setReservedWords(const QStringList& words)
{
    prop_.setReserveWords(words);
    if (parser_) parser_->setReserveWords(words);
    if (formater_) formater_->setReserveWords(words);
}

} // namespace zelvar::components
