#pragma once
// TExcel: the spreadsheet automation object of the table definition workbook output, over
// the program's own spreadsheet layer (platform/Spreadsheet). It holds an
// "application" with its open workbooks, opens, adds, saves and closes workbooks,
// copies, renames, deletes and protects worksheets, reads and writes cells and prints.
//
// Books and sheets are addressed by name as the name lists give them (exact, case
// kept). The operations on books and sheets do nothing and answer empty values while
// no application is held or no workbook is open. Opening and saving raise
// EExcelError with "Excel Application Load Error" or "Excel Application Save Error";
// other failures of the spreadsheet layer (ESpreadsheetError) pass to the caller.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

class QPrinter;

namespace zelvar::platform {
class SpreadsheetApplication;
class Workbook;
class Worksheet;
} // namespace zelvar::platform

class EExcelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TExcel : public QObject {
public:
    // The holder's creation starts the application at once (the platform's loading).
    explicit TExcel(QObject* owner = nullptr);
    ~TExcel() override;

    bool GetActive() const { return FActive; }
    // True: a fresh application with fresh name lists; false: every workbook closed
    // unsaved and the application given up.
    void SetActive(bool value);
    // Kept for the callers: the program's own application is never shared or shown,
    // and asks nothing.
    bool Exclusive = false;
    bool GetDisplayAlerts() const { return FDisplayAlerts; }
    void SetDisplayAlerts(bool value);
    // Where PrintActiveSheet and PrintAllSheets print (not owned); the default printer
    // when none is set.
    void SetPrinter(QPrinter* printer) { FPrinter = printer; }

    virtual const QStringList& GetBookNames();
    virtual const QStringList& GetSheetNames();
    virtual QString GetActiveBookName();
    virtual void ActivateBook(const QString& name);
    virtual QString GetActiveSheetName();
    virtual void ActivateSheet(const QString& name);
    // The cell of the active sheet; the integer 0 for an empty cell.
    virtual QVariant GetCellValue(int row, int column);
    virtual void SetCellValue(int row, int column, const QVariant& value);
    virtual int GetBookCount();
    virtual int GetSheetCount();
    virtual bool GetVisible();
    virtual void SetVisible(bool value);
    virtual QString AddBook();
    virtual QString AddSheet();
    // Copies the sheet after the anchor sheet (the source when empty); the copy is
    // active and its name is answered. Empty when either name is not in the list.
    virtual QString CopySheet(const QString& source, const QString& anchor);
    virtual bool SetCellFormat(int row, int column, const QString& format);
    virtual void CloseBook(const QString& name);
    virtual void DeleteSheet(const QString& name);
    // Nothing when the new name is empty, the old one (empty: the active sheet) is not
    // in the list, or another sheet has the new name.
    virtual void RenameSheet(const QString& oldName, const QString& newName);
    virtual void ProtectSheet(const QString& name, bool protect, const QString& password);
    virtual void OpenBook(const QString& path);
    // In place when the path is the workbook's own, else as a new file.
    virtual void SaveBook(const QString& path);
    virtual void PrintActiveSheet();
    virtual void PrintAllSheets();

private:
    void start();
    void stop();
    zelvar::platform::Workbook* book() const;
    zelvar::platform::Worksheet* sheetNamed(const QString& name);
    void print(bool all);

    std::unique_ptr<zelvar::platform::SpreadsheetApplication> FApplication;
    QStringList FBookNames;
    QStringList FSheetNames;
    bool FActive = false;
    bool FDisplayAlerts = false;
    QPrinter* FPrinter = nullptr;
};
