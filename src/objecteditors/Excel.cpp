#include "objecteditors/Excel.h"

#include "platform/Spreadsheet.h"

#include <QCoreApplication>
#include <QPrinter>

using namespace zelvar::platform;

TExcel::TExcel(QObject* owner) : QObject(owner)
{
    start();
}

TExcel::~TExcel()
{
    if (FApplication) stop();
}

void TExcel::start()
{
    FBookNames.clear();
    FSheetNames.clear();
    FApplication = std::make_unique<SpreadsheetApplication>();
    FApplication->DisplayAlerts = FDisplayAlerts;
}

void TExcel::stop()
{
    // The workbooks close last to first, unsaved.
    for (int n = FApplication->WorkbookCount(); n >= 1; --n)
        FApplication->Workbooks(n)->Close();
    FApplication->Quit();
    FApplication.reset();
    FBookNames.clear();
    FSheetNames.clear();
}

void TExcel::SetActive(bool value)
{
    FActive = value;
    if (value)
        start();
    else if (FApplication)
        stop();
}

void TExcel::SetDisplayAlerts(bool value)
{
    FDisplayAlerts = value;
    if (FApplication) FApplication->DisplayAlerts = value;
}

Workbook* TExcel::book() const
{
    return FApplication ? FApplication->ActiveWorkbook() : nullptr;
}

Worksheet* TExcel::sheetNamed(const QString& name)
{
    Workbook* b = book();
    if (!b) return nullptr;
    const qsizetype index = GetSheetNames().indexOf(name);
    return index < 0 ? nullptr : b->Worksheets(static_cast<int>(index) + 1);
}

const QStringList& TExcel::GetBookNames()
{
    FBookNames.clear();
    if (FApplication)
        for (int i = 1; i <= FApplication->WorkbookCount(); ++i)
            FBookNames << FApplication->Workbooks(i)->Name();
    return FBookNames;
}

const QStringList& TExcel::GetSheetNames()
{
    FSheetNames.clear();
    if (Workbook* b = book()) FSheetNames = b->WorksheetNames();
    return FSheetNames;
}

QString TExcel::GetActiveBookName()
{
    Workbook* b = book();
    return b ? b->Name() : QString();
}

void TExcel::ActivateBook(const QString& name)
{
    if (!FApplication) return;
    const qsizetype index = GetBookNames().indexOf(name);
    if (index >= 0) FApplication->Activate(FApplication->Workbooks(static_cast<int>(index) + 1));
}

QString TExcel::GetActiveSheetName()
{
    Workbook* b = book();
    return b && b->ActiveSheet() ? b->ActiveSheet()->Name() : QString();
}

void TExcel::ActivateSheet(const QString& name)
{
    if (Worksheet* sheet = sheetNamed(name)) sheet->Activate();
}

QVariant TExcel::GetCellValue(int row, int column)
{
    Workbook* b = book();
    if (!b || !b->ActiveSheet()) return {};
    const QVariant value = b->ActiveSheet()->Cell(row, column);
    return value.isValid() ? value : QVariant(0);
}

void TExcel::SetCellValue(int row, int column, const QVariant& value)
{
    Workbook* b = book();
    if (b && b->ActiveSheet()) b->ActiveSheet()->SetCell(row, column, value);
}

int TExcel::GetBookCount()
{
    return FApplication ? FApplication->WorkbookCount() : 0;
}

int TExcel::GetSheetCount()
{
    Workbook* b = book();
    return b ? b->WorksheetCount() : 0;
}

bool TExcel::GetVisible()
{
    return FApplication && FApplication->Visible;
}

void TExcel::SetVisible(bool value)
{
    if (FApplication) FApplication->Visible = value && FApplication->WorkbookCount() > 0;
}

QString TExcel::AddBook()
{
    if (!FApplication) throw EExcelError("Excel Application Create Error");
    return FApplication->Add()->Name();
}

QString TExcel::AddSheet()
{
    Workbook* b = book();
    if (!b) return {};
    return b->AddWorksheet()->Name();
}

QString TExcel::CopySheet(const QString& source, const QString& anchor)
{
    Worksheet* from = sheetNamed(source);
    Worksheet* after = anchor.isEmpty() ? from : sheetNamed(anchor);
    if (!from || !after) return {};
    return book()->CopyWorksheet(from, after)->Name();
}

bool TExcel::SetCellFormat(int row, int column, const QString& format)
{
    Workbook* b = book();
    if (!b || !b->ActiveSheet()) return false;
    b->ActiveSheet()->SetNumberFormat(row, column, format);
    return true;
}

void TExcel::CloseBook(const QString& name)
{
    if (!FApplication) return;
    const qsizetype index = GetBookNames().indexOf(name);
    if (index < 0) return;
    FApplication->Workbooks(static_cast<int>(index) + 1)->Close();
    if (FApplication->WorkbookCount() == 0) FApplication->Visible = false;
}

void TExcel::DeleteSheet(const QString& name)
{
    if (Worksheet* sheet = sheetNamed(name)) sheet->Delete();
}

void TExcel::RenameSheet(const QString& oldName, const QString& newName)
{
    Workbook* b = book();
    if (!b || newName.isEmpty()) return;
    Worksheet* sheet = oldName.isEmpty() ? b->ActiveSheet() : sheetNamed(oldName);
    if (!sheet) return;
    // A name another sheet has (the application compares without case) is left.
    for (const QString& taken : b->WorksheetNames())
        if (taken.compare(newName, Qt::CaseInsensitive) == 0 && taken != sheet->Name()) return;
    sheet->SetName(newName);
}

void TExcel::ProtectSheet(const QString& name, bool protect, const QString& password)
{
    Workbook* b = book();
    if (!b) return;
    Worksheet* sheet = name.isEmpty() ? b->ActiveSheet() : sheetNamed(name);
    if (!sheet) return;
    if (protect)
        sheet->Protect(password);
    else
        sheet->Unprotect(password);
}

void TExcel::OpenBook(const QString& path)
{
    QCoreApplication::processEvents();
    if (!FApplication) return;
    try {
        Workbook* b = FApplication->Open(path);
        if (b->MultiUserEditing()) b->ExclusiveAccess();
    } catch (const std::exception&) {
        throw EExcelError("Excel Application Load Error");
    }
}

void TExcel::SaveBook(const QString& path)
{
    QCoreApplication::processEvents();
    Workbook* b = book();
    if (!b) return;
    try {
        if (!b->FullName().isEmpty() && b->FullName() == path)
            b->Save();
        else
            b->SaveAs(path);
    } catch (const std::exception&) {
        throw EExcelError("Excel Application Save Error");
    }
}

void TExcel::print(bool all)
{
    Workbook* b = book();
    if (!b || !b->ActiveSheet()) return;
    std::vector<const Worksheet*> sheets;
    if (all) {
        for (int i = 1; i <= b->WorksheetCount(); ++i)
            sheets.push_back(b->Worksheets(i));
    } else {
        sheets.push_back(b->ActiveSheet());
    }
    if (FPrinter) {
        printWorksheets(sheets, *FPrinter);
        return;
    }
    QPrinter printer;
    printWorksheets(sheets, printer);
}

void TExcel::PrintActiveSheet()
{
    print(false);
}

void TExcel::PrintAllSheets()
{
    print(true);
}
