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
//
// A sheet read from a file keeps its part as written there: rewriting it after its
// cells changed replaces only the cell data, so the cell styles (each cell's format,
// also of empty cells), row heights, column widths, merged cells and print settings
// stay; formula cells not written over keep their formulas. A copy of such a sheet
// (CopyWorksheet) carries all of that into a new part of the workbook.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class QPrinter;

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

    // The cell's local number format ("General" when it has none of its own). Setting
    // it keeps the cell's other formatting.
    QString NumberFormat(int row, int column) const;
    void SetNumberFormat(int row, int column, const QString& format);
    // The index of the cell's format in the workbook's style table (0: the default).
    int CellStyle(int row, int column) const;
    // The merged ranges ("A1:C1") in sheet order, a column's width in characters (0
    // when the sheet leaves it at the default) and the page orientation of the print
    // settings ("portrait", "landscape" or empty).
    QStringList MergedCells() const;
    double ColumnWidth(int column) const;
    QString PageOrientation() const;

    // Sheet protection of contents, drawing objects and scenarios. A protected sheet
    // is unprotected only with its password (raises when it does not match).
    void Protect(const QString& password);
    void Unprotect(const QString& password);
    bool ProtectContents() const { return protected_; }
    // The protection's password hash (four hex digits, empty without a password).
    QString ProtectionHash() const { return passwordHash_; }

private:
    friend class Workbook;
    // The sheet's part: the part as read (or an empty sheet) with the cells written
    // anew when they changed, the tab selection and the protection.
    QByteArray partXml(bool active) const;
    QString sheetDataXml(const QString& prefix) const;
    Workbook* parent_;
    QString name_;
    std::map<std::pair<int, int>, QVariant> cells_;
    // Format index of each cell that has one; formulas of cells not written over;
    // the attributes of the rows (height, row format) as read.
    std::map<std::pair<int, int>, int> styles_;
    std::map<std::pair<int, int>, QString> formulas_;
    std::map<int, QString> rowAttributes_;
    // Number formats of a workbook written whole (no style table of its own).
    std::map<std::pair<int, int>, QString> numberFormats_;
    // Where an opened workbook keeps the sheet (empty for an added sheet) and the
    // part's text, which the sheet is written from again.
    QString part_;
    QByteArray xml_;
    int sheetId_ = 0;
    // Position of the sheet (or of the sheet it is a copy of) in the file it was read
    // from, -1 for an added sheet; the sheet-scoped names follow it.
    int origin_ = -1;
    bool changed_ = false;
    bool protected_ = false;
    QString passwordHash_; // the four hex digits of the protection's password hash
    QString protectionXml_; // a protection as read, written back while untouched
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
    // Copies the sheet (cells, formats, merged cells, column widths, print settings,
    // protection) to the position right after the anchor (the source when null) and
    // makes the copy active. The copy is named as the source followed by " (2)", " (3)"...
    Worksheet* CopyWorksheet(Worksheet* source, Worksheet* after = nullptr);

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
    // The style table (empty for a workbook written whole).
    bool hasStyles() const { return !styles_.isEmpty(); }
    int styleWithNumberFormat(int baseStyle, const QString& format);
    QString numberFormatOfStyle(int style) const;

private:
    QString defaultSheetName() const;
    void writeNew(const QString& fileName) const;
    void writeUpdated(const QString& fileName);
    void remapSheetNames(QString& workbook, const QString& prefix) const;

    SpreadsheetApplication* application_;
    QString fullName_;
    QString title_;
    // The file an opened workbook was read from and its workbook part.
    QString origin_;
    QString workbookPart_;
    QString stylesPart_;
    // The sheets' names in the file they were read from, by position.
    std::vector<std::pair<int, QString>> loadedNames_;
    QString styles_;
    bool stylesChanged_ = false;
    std::map<std::pair<int, QString>, int> formatStyles_;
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
    // Makes an open workbook the active one.
    void Activate(Workbook* book);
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

// Prints the sheets in order on the printer, each from a new page: the used range as
// a table with grid lines, spread over as many pages as it needs.
void printWorksheets(const std::vector<const Worksheet*>& sheets, QPrinter& printer);

// The worksheet names of a workbook file in sheet order; raises when it cannot be read.
QStringList readWorkbookSheetNames(const QString& fileName);

} // namespace zelvar::platform
