// The result pane's windows shown for real: an SQL editor with a query's result, the
// LOB editor on a CLOB, a BMP picture and an empty BLOB, the grid's print preview and
// the script print preview; each saved as a screenshot and read for clipped texts.
#include "core/SessionFixture.h"

#include "LayoutCheck.h"

#include "components/DBVGrid.h"
#include "components/PreviewForm.h"
#include "core/LobWrites.h"
#include "core/SettingsOutput.h"
#include "core/SettingsWindow.h"
#include "oci/OCIDataSet.h"
#include "shell/ScriptPrinting.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/LobEditor.h"
#include "shell/ResultCopy.h"
#include "sqleditor/SQLEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

using namespace zelvar::test;

namespace {

// Drives the windows that show or print query results and scripts, and puts each through check(),
// which settles the window, takes the screenshot and looks for clipped texts. SetUp points the
// settings file, the SQL folder and the shared printer into the test's own folder, and TearDown
// takes that back. The LOB test fills a table, queries it in an editor and opens a LOB editor on
// chosen cells of the result. Both print previews are checked inside handlers installed for a
// single call, because the program creates those windows itself.
class ResultWindowsLayout : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A failure or skip in the base class returns only from its own SetUp, so it has to be
        // asked for here. The saved names then stay null, which tells TearDown to leave the
        // globals alone.
        if (HasFatalFailure() || IsSkipped()) return;
        savedConfig_ = ConfigFileName;
        savedSqlFolder_ = OptSqlFolder;
        ConfigFileName = folder.file(QStringLiteral("TELO.CFG"));
        OptSqlFolder = folder.file(QStringLiteral("SQL"));
        QDir().mkpath(OptSqlFolder);
        QPrinter& printer = zelvar::core::programPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.file(QStringLiteral("out.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
    }
    void TearDown() override
    {
        zelvar::core::programPrinter().setOutputFileName(QString());
        if (!savedConfig_.isNull()) ConfigFileName = savedConfig_;
        if (!savedSqlFolder_.isNull()) OptSqlFolder = savedSqlFolder_;
        SessionFixture::TearDown();
    }
    void check(QWidget* window, const QString& name)
    {
        // Handling one event can post others, such as a new layout followed by a repaint, so a
        // single round may leave the window unfinished.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString shot = saveScreenshot(window, name);
        EXPECT_FALSE(shot.isEmpty());
        const QList<ClippedText> clipped = findClippedTexts(window);
        EXPECT_TRUE(clipped.isEmpty()) << shot.toStdString() << "\n" << describe(clipped).toStdString();
    }

private:
    QString savedConfig_;
    QString savedSqlFolder_;
};

QByteArray bitmap()
{
    QImage image(240, 160, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 240, 160);
    g.setColorAt(0, QColor(30, 80, 160));
    g.setColorAt(1, QColor(250, 200, 60));
    // A new QImage has undefined pixels; the fill covers all of them, so the picture is the same
    // on each run.
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

TEST_F(ResultWindowsLayout, EditorResultAndLobEditors)
{
    execQuietly(dm->DB, QStringLiteral("DROP TABLE NOTES"));
    sql(QStringLiteral("CREATE TABLE NOTES (ID NUMBER PRIMARY KEY, MEMO CLOB, PHOTO BLOB)"));
    sql(QStringLiteral(
        "INSERT INTO NOTES VALUES (1, '会議の議事録' || CHR(13) || CHR(10) || '次回は金曜日', NULL)"));
    // EMPTY_BLOB() stores a locator of length zero, and the picture is written to this row below.
    // The PHOTO of row 1 stays NULL and serves as the empty case.
    sql(QStringLiteral("INSERT INTO NOTES VALUES (2, 'photo', EMPTY_BLOB())"));
    dm->DB->Commit();
    QString rowId;
    {
        auto q = dm->CreateQuery();
        q->SQL.SetText(QStringLiteral("SELECT ROWID FROM NOTES WHERE ID = 2"));
        q->Open();
        rowId = q->Fields(0)->AsString();
    }
    const QString bmp = folder.file(QStringLiteral("photo.bmp"));
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bitmap());
    // Closing flushes what QFile still buffers; without it the BLOB could be written from an
    // incomplete file.
    file.close();
    ASSERT_TRUE(WriteBlobFromFile(owner(), QStringLiteral("NOTES"), QStringLiteral("PHOTO"), bmp, rowId));

    auto* editor = new TfrmSQLEditor();
    editor->resize(900, 600);
    editor->show();
    // The order makes record numbers equal to the IDs, and the table of cases below relies on
    // that: PHOTO at record 2 is the picture, PHOTO at record 1 is the NULL.
    editor->SQLText->setText(QStringLiteral("SELECT ROWID, N.* FROM NOTES N ORDER BY ID"));
    editor->QueryGoExecute();
    check(editor, QStringLiteral("sqleditor-result"));

    TOCIQuery* q = editor->ResultFrame->qyTableView;
    q->First();
    const struct {
        const char* field;
        int row;
        const char* shot;
    } lobs[] = {
        {"MEMO", 1, "lobeditor-clob"}, {"PHOTO", 2, "lobeditor-bmp"}, {"PHOTO", 1, "lobeditor-empty"}};
    for (const auto& l : lobs) {
        // The record must be set first, because the field's value and the row id taken below both
        // belong to the current record.
        q->SetRecNo(l.row);
        TfrmLobEditor lob;
        lob.SetField(q->FieldByName(QLatin1String(l.field)));
        lob.SetRowId(editor->ResultFrame->CurrentRowId());
        lob.SetOwnerName(owner());
        lob.SetTableName(QStringLiteral("NOTES"));
        lob.SetEditable(true);
        lob.show();
        check(&lob, QLatin1String(l.shot));
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        // Cleared so that a message from one LOB is not reported again for the next.
        messages.shown.clear();
    }

    // The grid's preview, under the script's title.
    editor->ResultGrid()->setFocus();
    auto previous = zelvar::sqleditor::setGridPreviewHandler([this](TfrmPreview& preview) {
        preview.resize(900, 640);
        // Uses show() and not exec(), so the handler returns after the check and the test goes on
        // without anyone closing the window.
        preview.show();
        check(&preview, QStringLiteral("grid-preview"));
    });
    editor->btnPreviewClick(true);
    zelvar::sqleditor::setGridPreviewHandler(previous);
    delete editor;
}

TEST_F(ResultWindowsLayout, ScriptPreview)
{
    QStringList lines;
    // The single arg() fills both %1 marks, so the line for 7 asks for DEPTNO = 7 and also ends in
    // 7.
    for (int i = 0; i < 80; ++i)
        lines << QStringLiteral("SELECT EMPNO, ENAME FROM EMP WHERE DEPTNO = %1 ORDER BY ENAME; -- 部署 %1")
                     .arg(i);
    // PreviewScript() is given only a null pointer, so title and text have to be handed over here
    // beforehand.
    zelvar::shell::PrepareScriptPrint(QStringLiteral("無題1 のスクリプト内容"), lines.join(u'\n'), true);
    zelvar::shell::previewPlacement().Width = 900;
    zelvar::shell::previewPlacement().Height = 700;
    auto previous = zelvar::shell::setScriptPreviewHandler([this](QPrintPreviewDialog& dialog) {
        dialog.show();
        check(&dialog, QStringLiteral("script-preview"));
    });
    zelvar::shell::PreviewScript(nullptr);
    zelvar::shell::setScriptPreviewHandler(previous);
}
