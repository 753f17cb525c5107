#include "components/SpreadsheetOutput.h"

#include "components/DataOutput.h"
#include "platform/Spreadsheet.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace zelvar::components {

using namespace zelvar::platform;

namespace {

// Empties the clipboard when it goes, whatever happened meanwhile.
struct ClipboardHandover {
    explicit ClipboardHandover(const QString& text) { putOnClipboard(text); }
    ~ClipboardHandover()
    {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
    }
};

} // namespace

bool workbookNamesGiven(const QString& fileName, const QString& sheetName)
{
    if (fileName.isEmpty()) {
        warnNameMissing(QStringLiteral("Book"));
        return false;
    }
    if (sheetName.isEmpty()) {
        warnNameMissing(QStringLiteral("Sheet"));
        return false;
    }
    return true;
}

void pasteIntoWorkbook(const QString& fileName, const QString& sheetName, bool openExisting,
                       const QString& text, int row, int column)
{
    ClipboardHandover handover(text);
    SpreadsheetApplication app;
    app.Visible = false;
    app.DisplayAlerts = false;

    bool rename = false;
    QString noted;
    if (openExisting) {
        Workbook* book = app.Open(fileName);
        if (book->WorksheetNames().contains(sheetName, Qt::CaseSensitive)) {
            book->Worksheets(sheetName)->Activate();
        } else {
            Worksheet* added = book->AddWorksheet();
            noted = app.ActiveSheet()->Name();
            added->Activate();
            rename = true;
        }
    } else {
        Workbook* book = app.Add();
        const QStringList before = book->WorksheetNames();
        Worksheet* added = book->AddWorksheet();
        noted = added->Name();
        for (const QString& name : before) {
            if (book->WorksheetNames().contains(name, Qt::CaseInsensitive)) book->Worksheets(name)->Delete();
        }
        added->Activate();
        rename = true;
    }

    app.ActiveSheet()->PasteSpecial(row, column);

    if (rename) {
        if (noted.isEmpty()) {
            app.ActiveSheet()->SetName(sheetName);
        } else if (app.WorkbookCount() > 0) {
            Workbook* book = app.ActiveWorkbook();
            const QStringList names = book->WorksheetNames();
            if (names.contains(noted, Qt::CaseInsensitive) && !names.contains(sheetName, Qt::CaseInsensitive))
                book->Worksheets(noted)->SetName(sheetName);
        }
    }

    QCoreApplication::processEvents();
    try {
        if (app.WorkbookCount() > 0 && app.ActiveWorkbook()) {
            Workbook* book = app.ActiveWorkbook();
            if (book->FullName() == fileName)
                book->Save();
            else
                book->SaveAs(fileName);
        }
    } catch (const ESpreadsheetError&) {
        throw ESpreadsheetError(QStringLiteral("Excel ファイルを出力できません。"));
    }
    app.CloseWorkbooks();
    app.Quit();
}

QStringList workbookSheetNames(const QString& fileName)
{
    if (fileName.isEmpty()) return {};
    SpreadsheetApplication app;
    app.Visible = false;
    app.DisplayAlerts = false;
    QCoreApplication::processEvents();
    QStringList names;
    try {
        Workbook* book = app.Open(fileName, false);
        if (book->MultiUserEditing()) book->ExclusiveAccess();
        names = book->WorksheetNames();
    } catch (const ESpreadsheetError&) {
        app.DisplayAlerts = true;
        app.Quit();
        throw ESpreadsheetError(QStringLiteral("Excel Application Load Error"));
    }
    app.CloseWorkbooks();
    app.DisplayAlerts = true;
    app.Quit();
    return names;
}

} // namespace zelvar::components
