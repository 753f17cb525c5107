#pragma once
// The clipboard watch of the main window ([Starting] ClipboardViewer): every text put
// on the clipboard, by this or any other program, that contains an SQL verb is
// appended with its time to the program-wide clipboard history (ClipboardHistory).
// The history picker TfrmClipCatcher offers those texts to the SQL editor.
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class QsciScintilla;

namespace zelvar::shell {

// Brings the main window's watch of the clipboard in line with [Starting]
// ClipboardViewer: joins when on and not yet watching, leaves when off. Safe to
// call repeatedly (the options dialog calls it after every OK or apply).
void HookClipboardViewer();
// Stops watching (the main window's destruction).
void LeaveClipboardViewer();
// Whether the clipboard is watched now.
bool ClipboardViewerJoined();
// A change of the clipboard: its text, when it holds one with an SQL verb, is
// appended to the history.
void ClipboardChanged();

// Shows the history picker modally over the owner; the chosen text (the preview's
// text) after "選択", nothing after "閉じる" or without a chosen entry.
std::optional<QString> PickClipboardHistoryText(QWidget* owner);
// The SQL editor's "クリップボード履歴...": picks a text and, when one is chosen,
// puts it through the conversion (the editor's placeholder conversion) in place of
// the whole text of the view. True when the text was replaced.
bool ReplaceWithClipboardHistoryText(QWidget* owner, QsciScintilla* view,
                                     const std::function<QString(const QString&)>& convert);

// Installs the join and leave of the main window's life cycle.
void installClipboardViewer();

} // namespace zelvar::shell
