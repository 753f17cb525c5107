#pragma once
// The program's help: the help viewer bound as HtmlHelpEntry when the help pages are
// in the program folder, and the F1 key, which opens the help context of the
// control with the focus.
class QWidget;

namespace zelvar::shell {

// HelpFileName's pages bound as HtmlHelpEntry when they are there; otherwise the
// entry stays empty and help does nothing for the whole run.
void bindHelpViewer();
// Installs the application-wide F1 handling (once).
void installHelpKey();
// Opens the help context of the control (or of its nearest parent with one) through
// TfrmMain::ShowHelpTopic; false when no context is set.
bool showControlHelp(QWidget* control);
// Opens the help page of a context number for the window (help buttons and items).
void showHelpContext(QWidget* window, int context);

} // namespace zelvar::shell
