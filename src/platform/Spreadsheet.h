#pragma once
// Spreadsheet workbooks behind a small automation object model: an application
// that holds open workbooks, workbooks with their worksheets, sheet names, the
// paste of TAB-separated text lines at a cell, and saving.
//
// The workbooks are .xlsx files. Opening one reads the values of every sheet into
// memory (numbers, texts, truth values; formulas give their last computed value).
// Saving an opened workbook updates its file: the sheets whose cells changed and
// the added ones are written anew (values only), every other part of the file
// (the other sheets with their formats and formulas, names, styles) is kept as it
// was. A new workbook is written whole. Failures raise ESpreadsheetError.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zelvar::platform {

class ESpreadsheetError : public std::runtime_error {
public:
    explicit ESpreadsheetError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

class Workbook;
class SpreadsheetApplication;

class Worksheet {
public:
    Worksheet(Workbook* parent, const QString& name);

    Workbook* Parent() const { return parent_; }
    QString Name() const { return name_; }
    // Renames the sheet; raises when the name is not allowed or another sheet of the
    // workbook has it (compared without regard to case).
    void SetName(const QString& name);
    // Makes the sheet the workbook's active sheet.
    void Activate();
    // Removes the sheet from its workbook (the last sheet cannot go). The object is
    // destroyed: don't use it afterwards.
    void Delete();

    // Cells, 1-based: an invalid QVariant for an empty cell, else a double, a QString or a bool.
    QVariant Cell(int row, int column) const;
    void SetCell(int row, int column, const QVariant& value);
    // Pastes text at the cell: each line (ended by CR LF, LF or CR) fills a row, each
    // TAB-separated item a column. An empty item clears its cell; an item that reads
    // as a plain decimal number becomes a number, every other item stays text.
    void PasteText(int row, int column, const QString& text);
    // Pastes the clipboard's text at the cell, as PasteText.
    void PasteSpecial(int row, int column);
    // Last row and column that hold a value (0 for an empty sheet).
    int UsedRows() const;
    int UsedColumns() const;

    // Every non-empty cell, by (row, column).
    const std::map<std::pair<int, int>, QVariant>& Cells() const { return cells_; }

private:
    friend class Workbook;
    Workbook* parent_;
    QString name_;
    std::map<std::pair<int, int>, QVariant> cells_;
    // Where an opened workbook keeps the sheet (empty for an added sheet).
    QString part_;
    int sheetId_ = 0;
    bool changed_ = false;
};

class Workbook {
public:
    explicit Workbook(SpreadsheetApplication* application);
    ~Workbook();

    SpreadsheetApplication* Application() const { return application_; }
    // File name without folder ("Book1" while never saved) and the full path.
    QString Name() const;
    QString FullName() const { return fullName_; }

    int WorksheetCount() const { return static_cast<int>(sheets_.size()); }
    // 1-based; raises when out of range.
    Worksheet* Worksheets(int index) const;
    // By name, without regard to case; raises when absent.
    Worksheet* Worksheets(const QString& name) const;
    QStringList WorksheetNames() const;
    // Adds a sheet with the next free default name ("Sheet2" ...) before the active
    // sheet and makes it active.
    Worksheet* AddWorksheet();
    Worksheet* ActiveSheet() const { return active_; }

    // Workbooks here are never shared: a shared workbook reports true and
    // ExclusiveAccess makes it exclusive.
    bool MultiUserEditing() const { return false; }
    void ExclusiveAccess() {}

    // Writes the workbook to its file; SaveAs to a new path, which it then has.
    void Save();
    void SaveAs(const QString& fileName);
    // Removes the workbook from its application (unsaved changes are dropped).
    void Close();

    // --- for the application and the sheets -------------------------------------------
    void load(const QString& fileName);
    void removeSheet(Worksheet* sheet);
    void setActive(Worksheet* sheet) { active_ = sheet; }
    void setTitle(const QString& title) { title_ = title; }

private:
    QString defaultSheetName() const;
    void writeNew(const QString& fileName) const;
    void writeUpdated(const QString& fileName);

    SpreadsheetApplication* application_;
    QString fullName_;
    QString title_;
    // The file an opened workbook was read from and its workbook part.
    QString origin_;
    QString workbookPart_;
    std::vector<std::unique_ptr<Worksheet>> sheets_;
    Worksheet* active_ = nullptr;
};

// A spreadsheet "application": the open workbooks and the active one. Each caller
// makes its own and quits it when done.
class SpreadsheetApplication {
public:
    SpreadsheetApplication();
    ~SpreadsheetApplication();
    SpreadsheetApplication(const SpreadsheetApplication&) = delete;
    SpreadsheetApplication& operator=(const SpreadsheetApplication&) = delete;

    // Kept for the callers; nothing is ever shown.
    bool Visible = false;
    bool DisplayAlerts = true;

    int WorkbookCount() const { return static_cast<int>(books_.size()); }
    Workbook* Workbooks(int index) const; // 1-based
    // Opens a workbook file and makes it active; raises when it cannot be read.
    Workbook* Open(const QString& fileName, bool readOnly = false);
    // A new workbook with one sheet "Sheet1", made active.
    Workbook* Add();
    // Closes every workbook.
    void CloseWorkbooks();
    Workbook* ActiveWorkbook() const { return active_; }
    Worksheet* ActiveSheet() const { return active_ ? active_->ActiveSheet() : nullptr; }
    // Closes every workbook; the application can still be used afterwards.
    void Quit() { CloseWorkbooks(); }

    // --- for the workbooks ------------------------------------------------------------
    void removeBook(Workbook* book);

private:
    std::vector<std::unique_ptr<Workbook>> books_;
    Workbook* active_ = nullptr;
    int untitled_ = 0;
};

// The worksheet names of a workbook file in sheet order; raises when it cannot be read.
QStringList readWorkbookSheetNames(const QString& fileName);

} // namespace zelvar::platform
