#pragma once
// The services of the main window that other windows share: editor helpers, the
// loops that re-apply changed settings to the open windows, copying list views,
// the scripts of selected objects, the file icon cache, help and a few questions.
// The members of TfrmMain that belong here are defined in MainServices.cpp.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The help viewer's entry: window, help file, command, data. Empty while no help
// viewer is available; help calls then do nothing.
extern std::function<void(QWidget*, const QString&, int, int)> HtmlHelpEntry;

namespace zelvar::shell {

// The word delimiters of TfrmMain::GetWordAtCaret.
bool isCaretWordDelimiter(QChar c);
// The word around a character column of a line: left to the character after the
// nearest delimiter, right up to the next delimiter or the end of the line.
QString wordAtColumn(QString line, int column);

// The DDL script of one object of a list view by its image index (owner, name,
// image); empty when the object has none. Installed by the unit that generates
// object scripts; without it no object has a script.
std::function<QStringList(const QString& owner, const QString& name, int image)>& objectScriptGenerator();
// Installs core's generators (GetObjectScript) as the object script generator.
void installObjectScripts();

} // namespace zelvar::shell
