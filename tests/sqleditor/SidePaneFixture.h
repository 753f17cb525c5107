/*
 * SetUp saves the process-wide options, points them at the test's own folder and puts the three
 * answering hooks in place before the base SetUp runs, so an editor built from there on reads the
 * test's values. During a test the hooks record what was asked and return what the test stored in
 * chosenFiles or onDialog. TearDown goes the other way: editors first, then hooks, then options.
 */
#pragma once
// An SQL editor window whose SQL folder, favourites folder and recent files are the
// test's own, with the file dialogs, the side pane's modal dialogs and the file
// manager answered by the test.
#include "SQLEditorFixture.h"

#include "core/Settings.h"
#include "core/SettingsHistory.h"
#include "core/SettingsOutput.h"
#include "platform/TextFiles.h"
#include "sqleditor/EditorFiles.h"
#include "sqleditor/SidePane.h"

#include <QDialog>
#include <QFile>

namespace zelvar::test {

class SidePaneFixture : public SQLEditorFixture {
protected:
    void SetUp() override
    {
        // The values are assigned by position, so this list has to keep the order of the fields in
        // saved_.
        saved_ = {OptFavoritesFolder, OptSqlFileExt, OptTeloPage,
                  OptTeloWindowWidth, OptMakeBackup, OptHistoryType};
        savedFileHistory_ = SqlFileHistory;
        SqlFileHistory.clear();
        OptFavoritesFolder = folder.file(QStringLiteral("FAVORITES"));
        QDir().mkpath(OptFavoritesFolder);
        OptSqlFileExt = QStringLiteral("SQL");
        OptTeloPage = startPage;
        OptTeloWindowWidth = 220;
        OptMakeBackup = false;
        OptHistoryType = 1;
        zelvar::sqleditor::setFileDialogRunner(
            [this](QWidget*, const zelvar::sqleditor::FileDialogRequest& r) {
                fileDialogs << r;
                return chosenFiles;
            });
        // The dialog is shown without an event loop of its own; onDialog drives it in place and
        // its return value becomes the dialog's result. With no onDialog set the dialog counts as
        // cancelled.
        zelvar::sqleditor::setSideDialogRunner([this](QDialog* dialog) {
            dialog->show();
            const int result = onDialog ? onDialog(dialog) : QDialog::Rejected;
            dialog->hide();
            return result;
        });
        zelvar::sqleditor::setFolderOpener([this](const QString& f) { openedFolders << f; });
        SQLEditorFixture::SetUp();
    }
    void TearDown() override
    {
        for (auto& w : extraEditors)
            if (w) {
                w->SQLText->setModified(false);
                delete w.data();
            }
        SQLEditorFixture::TearDown();
        // The hooks capture this, so they must be gone before the fixture is destroyed.
        zelvar::sqleditor::setFileDialogRunner({});
        zelvar::sqleditor::setSideDialogRunner({});
        zelvar::sqleditor::setFolderOpener({});
        SqlFileHistory = savedFileHistory_;
        OptFavoritesFolder = saved_.favorites;
        OptSqlFileExt = saved_.ext;
        OptTeloPage = saved_.page;
        OptTeloWindowWidth = saved_.width;
        OptMakeBackup = saved_.backup;
        OptHistoryType = saved_.historyType;
    }

    // A Shift-JIS text file of lines.
    QString writeSql(const QString& path, const QStringList& lines)
    {
        zelvar::platform::saveSjisLines(path, lines);
        return path;
    }
    QString sqlFile(const QString& name) const { return OptSqlFolder + QLatin1Char('/') + name; }
    static QStringList lines(const QString& path) { return zelvar::platform::loadTextLines(path); }

    // Copied into OptTeloPage by SetUp, so a derived fixture has to change it before calling the
    // base.
    int startPage = 1;
    QStringList chosenFiles;
    QList<zelvar::sqleditor::FileDialogRequest> fileDialogs;
    std::function<int(QDialog*)> onDialog;
    QStringList openedFolders;
    QList<QPointer<TfrmSQLEditor>> extraEditors;

private:
    struct {
        QString favorites;
        QString ext;
        int page = 1;
        int width = 0;
        bool backup = false;
        int historyType = 1;
    } saved_;
    QStringList savedFileHistory_;
};

} // namespace zelvar::test
