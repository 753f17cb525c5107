#pragma once
// Writing the script and data files of the script windows: Shift-JIS lines ended by
// CR LF, written to a new file beside the target and renamed into place, with the old
// file moved to its backup name first when backups are on.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace zelvar::objecteditors {

// Writes the lines to fileName. The new content is written completely (beside it) before the old
// file is touched; with makeBackup an existing file then moves to its backup name
// ("name.~N~"). A file that cannot be written shows its error (kind 1) and leaves the
// old file and its backups as they were; false then.
bool writeScriptFile(const QString& fileName, const QStringList& lines, bool makeBackup);

// A filter "text|mask|text|mask" as the file dialog takes it: the texts joined by ";;"
// (each text names its masks in brackets).
QString qtFileFilter(const QString& filter);

// The modal run of the dialogs of this folder; tests answer it in place of exec().
using DialogRunner = std::function<int(QWidget* dialog)>;
DialogRunner setDialogRunner(DialogRunner runner);
int runDialog(QWidget* dialog);

} // namespace zelvar::objecteditors
