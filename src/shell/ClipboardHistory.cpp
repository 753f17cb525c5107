/*
 * Feeds the clipboard history and hands picked texts back to an editor view. One shared Qt
 * connection is the whole state of the watch: while it stands, a clipboard change runs
 * ClipboardChanged, which keeps only text with an SQL verb. Reading goes the other way, through a
 * modal picker that yields a text or nothing.
 */
#include "ClipboardHistory.h"
#include "ClipboardHistoryPicker.h"
#include "Main.h"
#include "MainHooks.h"

#include "components/EditorEx.h"
#include "core/ProgramLists.h"
#include "core/ScriptSplitter.h"
#include "core/Settings.h"
#include "platform/MessageBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <Qsci/qsciscintilla.h>

namespace zelvar::shell {
namespace {

QMetaObject::Connection& watch()
{
    static QMetaObject::Connection connection;
    return connection;
}

} // namespace

bool ClipboardViewerJoined()
{
    return bool(watch());
}

void ClipboardChanged()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || !data->hasText()) return;
    const QString text = data->text();
    if (ContainsSqlVerb(text)) AddClipboardHistory(text);
}

void HookClipboardViewer()
{
    if (OptClipboardViewer) {
        if (ClipboardViewerJoined()) return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard)
            watch() = QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, &ClipboardChanged);
        // Tests the connection itself, so a missing clipboard and a failed connect both end in
        // this message.
        if (!ClipboardViewerJoined())
            zelvar::platform::messageBox(QStringLiteral("クリップボードのフックに失敗しました！"),
                                         MainWindowTitle(), zelvar::platform::MB_OK);
    } else {
        LeaveClipboardViewer();
    }
}

void LeaveClipboardViewer()
{
    if (!ClipboardViewerJoined()) return;
    QObject::disconnect(watch());
    watch() = {};
}

std::optional<QString> PickClipboardHistoryText(QWidget* owner)
{
    TfrmClipCatcher picker(owner);
    // Accepting alone does not prove a choice: the select button stays enabled when the selection
    // is cleared again.
    if (picker.exec() != QDialog::Accepted || !picker.SelectedEntry()) return std::nullopt;
    return picker.SQLText->text();
}

bool ReplaceWithClipboardHistoryText(QWidget* owner, QsciScintilla* view,
                                     const std::function<QString(const QString&)>& convert)
{
    if (!view) return false;
    const std::optional<QString> text = PickClipboardHistoryText(owner);
    if (!text) return false;
    // Without a conversion the text goes in unchanged; calling an empty std::function would throw.
    view->setText(convert ? convert(*text) : *text);
    return true;
}

void installClipboardViewer()
{
    // The window argument is ignored because the watch is shared by the whole program.
    mainWindowHooks().joinClipboardChain = [](TfrmMain&) { HookClipboardViewer(); };
    mainWindowHooks().leaveClipboardChain = [](TfrmMain&) { LeaveClipboardViewer(); };
}

} // namespace zelvar::shell
