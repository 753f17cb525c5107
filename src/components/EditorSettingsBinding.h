#pragma once
// Binds the settings file's [Editor] section and the keyword list to the main
// window's shared editor settings, SQL tokenizer and SQL formatter. The shell
// creates one and installs it with zelvar::core::setEditorSettingsTarget.
#include "core/SettingsEditor.h"

class TEditorExProp;
class TFormater;
class TSQLParser;

namespace zelvar::components {

class EditorSettingsBinding : public zelvar::core::EditorSettingsTarget {
public:
    // The parser and the formatter may be absent.
    EditorSettingsBinding(TEditorExProp& prop, TSQLParser* parser, TFormater* formater);

    // The settings component's stream in hexadecimal lines: ident_c holds the line
    // count, ident_d0, ident_d1, ... the lines of 64 digits.
    bool readEditorProperties(TCustomIniFile& ini, const QString& section, const QString& ident) override;
    void writeEditorProperties(TCustomIniFile& ini, const QString& section, const QString& ident) override;
    void setReservedWords(const QStringList& words) override;

private:
    TEditorExProp& prop_;
    TSQLParser* parser_;
    TFormater* formater_;
};

} // namespace zelvar::components
