#pragma once
// The saved form of an editor key macro: one command after another, separated by
// blanks, each its message number, its word parameter and the length of its text,
// then (for a length above 0) the text with blanks, quotes, backslashes and bytes
// outside printable ASCII written as "\hh", ended by "\00".
//
// Playing a macro sends each command to the editor as it stands, so only the
// commands the editor records while a macro is being recorded may come from a file,
// each with the parameters it carries there.
#include <QByteArray>
#include <QList>
#include <QString>
#include <climits>
#include <optional>

class QsciScintillaBase;

namespace zelvar::components {

// One recorded command: the editor message, its word parameter and its text.
struct MacroCommand {
    unsigned message = 0;
    unsigned long long word = 0;
    QByteArray text;
};

// The word parameter of a text inserted at the caret.
inline constexpr unsigned long long MacroCaret = ULONG_MAX;

// The commands of the text when it holds only commands the editor records, each well
// formed: the message is one of the recorded ones, a text goes only with the messages
// that carry one and is exactly as long as its length says, a text length stands in the
// word parameter where the message takes it so, and numbers stay within their ranges;
// nothing otherwise.
std::optional<QList<MacroCommand>> parseRecordedMacro(const QString& text);
bool isRecordedMacroText(const QString& text);

// Plays the commands into the editor; a text inserted at a place past the end of the
// editor's text goes at its end.
void playRecordedMacro(QsciScintillaBase& editor, const QList<MacroCommand>& commands);

} // namespace zelvar::components
