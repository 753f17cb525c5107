#pragma once
// The SQL editor's file dialogs: what the open and save dialogs are asked for, and the
// hook through which tests answer them.
#include "platform/TextEncoding.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TEditorEx;

namespace zelvar::sqleditor {

struct FileDialogRequest {
    bool save = false;
    QString title;
    QString filter; // Qt's form: "text (*.a);;text (*.b)"
    QString folder;
    QString defaultSuffix;
    QString fileName;
};

// Gives the chosen files (several when opening), or none when cancelled.
using FileDialogRunner = std::function<QStringList(QWidget* owner, const FileDialogRequest& request)>;
FileDialogRunner setFileDialogRunner(FileDialogRunner runner);
QStringList runFileDialog(QWidget* owner, const FileDialogRequest& request);

// The filter of the SQL file dialogs for the SQL file extension.
QString sqlFileFilter(const QString& extension);
// Whether a chosen file may be opened: the first three characters of its extension,
// upper-cased, are TXT, SQL or the SQL file extension.
bool isOpenableSqlFile(const QString& fileName, const QString& extension);
// Puts the name at the top of the recent SQL files (at most 20 kept); untitled and
// empty names are left out.
void AddToFileHistory(const QString& fileName);
// Writes the view's lines to the file in the encoding; false (after showing why) when
// the file could not be written.
bool writeViewLines(const TEditorEx* view, const QString& fileName,
                    const zelvar::platform::TextEncoding& encoding);

} // namespace zelvar::sqleditor
