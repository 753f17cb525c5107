#pragma once
// The event log and the user messages: timestamped event lines kept in TELO.EVT
// between runs, the message box, the Yes/No question and the wait cursor.
#include <QString>
#include <QStringList>

// The event lines, newest first.
extern QStringList EventLogLines;
// At most this many lines are kept in TELO.EVT.
inline constexpr int EventLogMaxLines = 999;

// Inserts "date time<TAB>kind<TAB>tag<TAB>tag<TAB>message" (line breaks removed)
// at the top of EventLogLines. Callable from any thread: a line written on
// another thread is added on the GUI thread.
void WriteEventLog(int kind, const QString& tag, const QString& message);
// Replaces EventLogLines by the lines of TELO.EVT when the file exists.
void LoadEventLog();
// Writes the newest 999 lines to TELO.EVT. Raises std::runtime_error when the
// file cannot be written.
void SaveEventLog();

// A message with one OK button: kind 0 information "情報", 1 error "エラー", 2 warning "警告".
void ShowMsg(const QString& text, int kind);
// A Yes/No question with the caption "確認": 6 for Yes, 7 for No (also Esc and the close box).
int ConfirmYesNo(const QString& text);

// The screen cursor saved by BeginWaitCursor.
extern int SavedScreenCursor;
void BeginWaitCursor(int cursor);
void EndWaitCursor();
