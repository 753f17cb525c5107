#pragma once
// The script and export dialogs on a session of the embedded server: TELO.CFG, the
// script folder and the output folder in a temporary folder, the output settings at
// their defaults, and the dialogs' modal runs answered by the test.
#include "core/SessionFixture.h"

#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "objecteditors/ScriptFiles.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QDir>

namespace zelvar::test {

class ScriptDialogsFixture : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        savedConfig_ = ConfigFileName;
        ConfigFileName = BaseFolder + QStringLiteral("TELO.CFG");
        OptSqlFolder = folder.file(QStringLiteral("SQL/"));
        OptOutFolder = folder.file(QStringLiteral("DATA/"));
        OptSqlFileExt = QStringLiteral("SQL");
        OptMakeBackup = true;
        OptAddGrant = OptAddIndex = OptOutputData = OptAddDefOff = OptAddCommit = OptAddForce = false;
        OptAddColumn = true;
        OptOutputSchema = 1;
        OptAddColName = true;
        OptAddRecNo = false;
        OptDefType = 0;
        ReadOnlyLogon = false;
        previousRunner_ = objecteditors::setDialogRunner([this](QWidget* d) {
            shownDialogs << d->objectName();
            return onShow ? onShow(d) : 0;
        });
    }
    void TearDown() override
    {
        objecteditors::setDialogRunner(previousRunner_);
        ReadOnlyLogon = false;
        ConfigFileName = savedConfig_;
        SessionFixture::TearDown();
    }
    // A fresh table of the logon schema.
    void table(const QString& name, const QString& columns, const QStringList& rows = {})
    {
        execQuietly(dm->DB, QStringLiteral("DROP TABLE %1").arg(name));
        sql(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns));
        for (const QString& row : rows)
            sql(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(name, row));
        dm->DB->Commit();
    }
    static QString textOf(const QString& path) { return platform::fromSjis(readFile(path)); }
    // Compares the file with a stored expected file; ZELVAR_UPDATE_GOLDEN=1 rewrites it.
    static void expectGolden(const QString& path, const QString& name)
    {
        const QByteArray actual = readFile(path);
        const QString golden = QStringLiteral(ZELVAR_TEST_DATA_DIR "/") + name;
        if (qEnvironmentVariableIntValue("ZELVAR_UPDATE_GOLDEN") == 1) writeFile(golden, actual);
        EXPECT_EQ(actual, readFile(golden)) << name.toStdString() << ":\n"
                                            << platform::fromSjis(actual).toStdString();
    }
    // The texts of the message boxes shown so far.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto& m : messages.shown)
            texts << m.text;
        return texts;
    }

    // Answers a dialog shown through its opener (0 when unset).
    std::function<int(QWidget*)> onShow;
    QStringList shownDialogs;

private:
    QString savedConfig_;
    objecteditors::DialogRunner previousRunner_;
};

} // namespace zelvar::test
