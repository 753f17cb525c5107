#pragma once
// TWextable: the string grid with a collection of typed columns. Each column decides
// how its cells look (alignment, colours, font, display format), how they are edited
// (read-only, maximum length, button style) and which keys its editor accepts. The
// grid keeps the platform grid's cell coordinates, fixed cells included: column 0
// and row 0 are cells of the model like any other and are drawn as fixed cells.

#include "grid/WextableLines.h"
#include "oci/OCIFields.h" // TAlignment

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QStringConverter>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TWextable;
class TWextableColumns;
class TColumn;
class TWextableInplaceEdit;

namespace zelvar::grid {
class WextableModel;
// A beep for a refused key; tests count them.
void beep();
int beepCount();
} // namespace zelvar::grid

enum TGridStyle { gsNormal, gsStriped };
enum TColumnButtonStyle { cbsAuto, cbsCheckBox, cbsEllipsis, cbsNone, cbsPickList };
enum TColumnFormat { cfDate, cfNumber, cfString };
enum TDateFormat { dfShort, dfLong };
enum TImeMode { imDisable, imClose, imOpen, imDontCare };
enum TFetchMode { fmAutomatic, fmAll };
enum TWextableColumnsState { csDefault, csCustomized };
enum TLocateOption { loCaseInsensitive, loPartialKey };
// A set of TLocateOption, one bit each.
class TLocateOptions {
public:
    TLocateOptions() = default;
    TLocateOptions(std::initializer_list<TLocateOption> options)
    {
        for (TLocateOption o : options)
            bits_ |= 1u << o;
    }
    bool Contains(TLocateOption o) const { return bits_ & (1u << o); }

private:
    unsigned bits_ = 0;
};

enum TColumnValue {
    cvAlignment,
    cvWidth,
    cvColor,
    cvFont,
    cvImeMode,
    cvImeName,
    cvReadOnly,
    cvTitleAlignment,
    cvTitleCaption,
    cvTitleColor,
    cvTitleFont
};
// The assigned values of a column, one bit per TColumnValue.
class TColumnValues {
public:
    bool Contains(TColumnValue v) const { return bits_ & (1u << v); }
    void Include(TColumnValue v) { bits_ |= std::uint16_t(1u << v); }
    void Exclude(TColumnValue v) { bits_ &= std::uint16_t(~(1u << v)); }
    bool Empty() const { return bits_ == 0; }
    std::uint16_t Bits() const { return bits_; }

private:
    std::uint16_t bits_ = 0;
};

enum TGridOption {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goDrawFocusSelected,
    goRowSizing,
    goColSizing,
    goRowMoving,
    goColMoving,
    goEditing,
    goTabs,
    goRowSelect,
    goAlwaysShowEditor
};
class TGridOptions {
public:
    TGridOptions() = default;
    TGridOptions(std::initializer_list<TGridOption> options)
    {
        for (TGridOption o : options)
            bits_ |= 1u << o;
    }
    bool Contains(TGridOption o) const { return bits_ & (1u << o); }
    TGridOptions& Include(TGridOption o)
    {
        bits_ |= 1u << o;
        return *this;
    }
    TGridOptions& Exclude(TGridOption o)
    {
        bits_ &= ~(1u << o);
        return *this;
    }

private:
    unsigned bits_ = 0;
};

// Lazy filling of rows from a loaded text file.
struct TFetchOptions {
    TFetchMode Mode = fmAutomatic;
    int RowsetSize = 4000;
};

using TNotifyEvent = std::function<void(QObject* sender)>;
using TChangeValueEvent =
    std::function<void(QObject* sender, int col, int row, const QString& oldValue, const QString& newValue)>;
using TCheckCellClickEvent = std::function<void(QObject* sender, int col, int row, bool check)>;
using TEllipsisClickEvent = std::function<void(QObject* sender, int col, int row)>;
using TInvalidListValueEvent = std::function<void(QObject* sender, int col, int row, bool& showList)>;
using TPicklistCloseUpEvent =
    std::function<void(QObject* sender, int col, int row, int itemIndex, QVariant& listValue)>;
using TPicklistDropdownEvent = std::function<void(QObject* sender, int col, int row, QStringList& picklist)>;

class TColumnTitle {
public:
    explicit TColumnTitle(TColumn* column) : column_(column) {}
    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
    QString Caption() const;
    void SetCaption(const QString& value);
    QColor Color() const;
    void SetColor(const QColor& value);
    QFont Font() const;
    void SetFont(const QFont& value);
    void Assign(const TColumnTitle& source);
    void RestoreDefaults();
    TColumn* Column() const { return column_; }

private:
    friend class TColumn;
    TColumn* column_;
    QString caption_;
    QFont font_;
    QColor color_;
    TAlignment alignment_ = taLeftJustify;
};

class TColumn {
public:
    explicit TColumn(TWextableColumns* collection = nullptr);
    TColumn(const TColumn&) = delete;
    TColumn& operator=(const TColumn&) = delete;

    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
    TColumnButtonStyle ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TColumnButtonStyle value);
    QColor Color() const;
    void SetColor(const QColor& value);
    TDateFormat DateFormat() const { return dateFormat_; }
    void SetDateFormat(TDateFormat value) { dateFormat_ = value; }
    short Decimals() const { return decimals_; }
    void SetDecimals(int value); // clamped to 0..9
    QString DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& value) { displayFormat_ = value; }
    unsigned DropDownRows() const { return dropDownRows_; }
    void SetDropDownRows(unsigned value) { dropDownRows_ = value; }
    int DropDownWidth() const { return dropDownWidth_; }
    void SetDropDownWidth(int value) { dropDownWidth_ = value; }
    QFont Font() const;
    void SetFont(const QFont& value);
    TColumnFormat Format() const { return format_; }
    void SetFormat(TColumnFormat value);
    TImeMode ImeMode() const;
    void SetImeMode(TImeMode value);
    QString ImeName() const;
    void SetImeName(const QString& value);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value) { maxLength_ = value; }
    // Created on first read; writing copies, writing none (nullptr) frees it.
    QStringList& PickList();
    bool HasPickList() const { return pickList_ != nullptr; }
    void SetPickList(const QStringList* value);
    bool ReadOnly() const;
    void SetReadOnly(bool value);
    TColumnTitle& Title() { return *title_; }
    const TColumnTitle& Title() const { return *title_; }
    void SetTitle(const TColumnTitle& value) { title_->Assign(value); }
    int Width() const;
    void SetWidth(int value);

    TColumnValues AssignedValues() const { return assigned_; }
    TWextable* Grid() const;
    TWextableColumns* Collection() const { return collection_; }
    int Index() const;

    void Assign(const TColumn& source);
    void RestoreDefaults();

    // The defaults a column follows while its own value is not assigned.
    QFont DefaultFont() const;
    QColor DefaultColor() const;

private:
    friend class TColumnTitle;
    friend class TWextableColumns;
    void Changed();

    TWextableColumns* collection_;
    TAlignment alignment_ = taLeftJustify;
    TColumnValues assigned_;
    TColumnButtonStyle buttonStyle_ = cbsNone;
    QColor color_;
    TDateFormat dateFormat_ = dfLong;
    short decimals_ = 2;
    QString displayFormat_;
    unsigned dropDownRows_ = 7;
    QFont font_;
    TColumnFormat format_ = cfString;
    TImeMode imeMode_ = imDontCare;
    QString imeName_;
    int maxLength_ = 0;
    std::unique_ptr<QStringList> pickList_;
    bool readOnly_ = false;
    std::unique_ptr<TColumnTitle> title_;
    int width_ = 64;
    int dropDownWidth_ = 0;
};

class TWextableColumns {
public:
    explicit TWextableColumns(TWextable* grid);
    ~TWextableColumns();
    TWextable* Grid() const { return grid_; }
    int Count() const { return int(items_.size()); }
    TColumn* operator[](int index) const { return items_.at(std::size_t(index)).get(); }
    TColumn* Items(int index) const { return (*this)[index]; }
    void SetItems(int index, const TColumn& value) { Items(index)->Assign(value); }
    TColumn* Add();
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    TWextableColumnsState State() const { return items_.empty() ? csDefault : csCustomized; }
    void SetState(TWextableColumnsState value);
    void RestoreDefaults();
    void Assign(const TWextableColumns& source);
    // Nested updates: the grid hears of the change when the outermost one ends.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    bool CanSizing() const { return canSizing_; }
    // The stored column properties as a versioned binary stream.
    void SaveToFile(const QString& fileName) const;
    void SaveToStream(QIODevice& stream) const;

private:
    friend class TColumn;
    friend class TWextable;
    // A change of one column (item) or of the whole collection (nullptr).
    void Update(TColumn* item);
    bool canSizing_ = true;
    TWextable* grid_;
    std::vector<std::unique_ptr<TColumn>> items_;
    int updateCount_ = 0;
};

class QIODevice;

class TWextable : public QTableView {
    Q_OBJECT
public:
    // The last search of Locate, LocateNext and Lookup.
    struct TLocateInfo {
        QString LocateField; // column titles as comma text
        QString LocateText;
        bool CaseSensitive = false;
        bool ExactMatch = false; // wildcard matching of the whole cell
        bool GotoFirst = false;
        bool GotoLast = false;
        bool FindNext = false;
    };

    explicit TWextable(QWidget* parent = nullptr);
    ~TWextable() override;

    // The main program counts text lengths and editor selections in Shift-JIS bytes;
    // the action module counts UTF-16 units. Set once at start-up.
    static void SetCountsSjisBytes(bool value);
    static bool CountsSjisBytes();

    // The string grid.
    int ColCount() const;
    void SetColCount(int value);
    int RowCount() const;
    void SetRowCount(int value);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int value);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int value);
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& value);
    int Col() const { return col_; }
    int Row() const { return row_; }
    void SetCol(int value) { MoveCurrent(value, row_); }
    void SetRow(int value) { MoveCurrent(col_, value); }
    // Moves the current cell, writing back and hiding an open editor first.
    void MoveCurrent(int col, int row);
    int ColWidths(int col) const { return columnWidth(col); }
    void SetColWidths(int col, int value);
    int DefaultColWidth() const { return defaultColWidth_; }
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int value);
    TGridOptions Options() const { return options_; }
    void SetOptions(const TGridOptions& value) { options_ = value; }
    QColor Color() const;
    QColor FixedColor() const;
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool value) { defaultDrawing_ = value; }
    TImeMode GridImeMode() const { return imeMode_; }
    QString GridImeName() const { return imeName_; }
    // Moves a grid column, its column object first.
    void MoveColumn(int from, int to);
    // The user's resize of grid columns, carried into the columns.
    void ColWidthsChanged();

    // Properties of the grid with typed columns.
    TWextableColumns& Columns() { return *columns_; }
    const TWextableColumns& Columns() const { return *columns_; }
    void SetColumns(const TWextableColumns& value) { columns_->Assign(value); }
    bool EnterLikeTab() const { return enterLikeTab_; }
    void SetEnterLikeTab(bool value) { enterLikeTab_ = value; }
    const TFetchOptions& FetchOptions() const { return fetchOptions_; }
    void SetFetchOptions(const TFetchOptions* value)
    {
        if (value) fetchOptions_ = *value;
    }
    TGridStyle GridStyle() const { return gridStyle_; }
    void SetGridStyle(TGridStyle value);
    QColor StripeColor() const { return stripeColor_; }
    void SetStripeColor(const QColor& value);
    QString Version() const { return QStringLiteral("Wextable v1.3.0"); }
    void SetVersion(const QString&) {}
    bool CanPaste() const { return canPaste_; }
    int SelStart() const;
    int SelLength() const;
    QString SelText() const;
    QPoint PopupEdit;

    // Moving the current cell; every move makes the cell visible.
    bool Eof() const { return eof_; }
    QPoint BeforeCell() const { return beforeCell_; }
    QPoint AfterCell() const { return afterCell_; }
    void First();
    void Last();
    void Next();
    void Prior();
    void GoToCell(int col, int row);
    // The editor and its clipboard.
    TWextableInplaceEdit* ActiveEditor() const { return editor_; }
    bool IsEditor() const;
    bool IsSelect() const;
    void DropDownList(int col, int row);
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Emptying, deleting and inserting cells.
    void Clear();
    void ClearScrollArea();
    void ClearCol(int col);
    void ClearRow(int row);
    void DeleteCols(int col, int count);
    void DeleteRows(int row, int count);
    void InsertCols(int col, int count);
    void InsertRows(int row, int count);
    void InitColumnDefaults(TColumn& column);
    // Ascending by the texts of one column, case-insensitive in the user's locale.
    void Sort(int col);
    void AutoFitColumnWidths();
    // Searching by column titles.
    QString FieldByName(const QString& fieldName) const;
    bool Locate(const QString& keyFields, const QString& keyValue, TLocateOptions options);
    bool LocateNext();
    QString Lookup(const QString& keyField, const QString& keyValue, const QString& resultFields);
    const TLocateInfo& LocateInfo() const { return locateInfo_; }

    // Files of the data cells. Text files without an encoding are Shift-JIS (a
    // byte-order mark is recognised when reading).
    virtual void LoadFromFile(const QString& fileName, QChar delimiter);
    virtual void LoadFromFile(const QString& fileName, QChar delimiter, QStringConverter::Encoding encoding);
    virtual void SaveToFile(const QString& fileName, QChar delimiter);
    virtual void SaveToFile(const QString& fileName, QChar delimiter, QStringConverter::Encoding encoding);
    bool LoadFromExcel(const QString& fileName);
    bool SaveToExcel(const QString& sheetName, const QString& fileName);
    void SaveToHtml(const QString& fileName, int borderSize);
    void LoadFromXML(const QString& fileName);
    void SaveToXML(const QString& fileName);
    // Lines of the last loaded text file and the last row filled from them.
    const TWextableLines& DataList() const { return dataList_; }
    int LastRow() const { return lastRow_; }
    QChar Delimiter() const { return delimiter_; }
    // Fills the rest of the loaded lines when the visible rows reach past the filled ones.
    void FillRowset();
    int TopRow() const;
    int VisibleRowCount() const;
    void SetTopRow(int row);

    void BeginUpdate() { ++updateLock_; }
    void EndUpdate()
    {
        if (updateLock_ > 0) --updateLock_;
    }
    void BeginLayout();
    void EndLayout();
    int UpdateLock() const { return updateLock_; }
    int LayoutLock() const { return layoutLock_; }

    // Cell colour: the stripe for even rows in the striped style, else the column's.
    QColor CellColor(int col, int row) const;
    // The cell text as shown: dates and whole numbers through the display format.
    QString FormatDisplayText(int col, int row, const QString& text) const;
    // Whether the editor takes the character, by the current column's format.
    bool CanEditAcceptKey(QChar key) const;
    bool CanEditShow() const;
    // The text the editor starts with, preparing the editor for the current cell.
    QString GetEditText(int col, int row);
    void SetEditText(int col, int row, const QString& value);
    // Default cell drawing.
    void DrawCell(QPainter* painter, const QRect& rect, int col, int row) const;

    // The in-place editor.
    TWextableInplaceEdit* InplaceEditor() const { return editor_; }
    bool EditorMode() const;
    void ShowEditor();
    // Hides the editor; the text is written back to its cell.
    void HideEditor();
    // A character the editor hands on (Enter, Tab, Esc).
    void EditorKeyPress(QChar key);
    // Arrow and page keys the editor hands on.
    void EditorKeyDown(QKeyEvent* event);

    // Events.
    TNotifyEvent OnChange;
    TChangeValueEvent OnChangeValue;
    TNotifyEvent OnChangeRec;
    TCheckCellClickEvent OnCheckCellClick;
    // Sender: the column whose width changed.
    std::function<void(TColumn* sender)> OnColumnWidthChange;
    TEllipsisClickEvent OnEllipsisClick;
    TInvalidListValueEvent OnInvalidListValue;
    TNotifyEvent OnNewRow;
    TPicklistCloseUpEvent OnPicklistCloseUp;
    TPicklistDropdownEvent OnPicklistDropdown;
    // Runs after the default drawing (when on) of every cell, painting over it.
    std::function<void(QObject* sender, QPainter* painter, int col, int row, const QRect& rect)> OnDrawCell;

    const QPixmap& CheckedImage() const { return checkedBmap_; }
    const QPixmap& UncheckedImage() const { return uncheckedBmap_; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TWextableColumns;
    friend class TColumn;
    void ColumnsChanged(TColumn* item);
    void ApplyLayout();
    void ToggleCheck(int col, int row, bool repaintNow);
    void SyncColumnCount();
    bool IsReadOnlyColumn(int col) const;
    void KeyPress(QChar key);
    bool Search(TLocateInfo& info);
    void LoadLines(const QString& fileName, QChar delimiter, const TWextableLines& lines);
    void FillLines(int first, int count);
    QStringList RowCells(int row) const;
    void SetRowCells(int row, QStringList cells);
    // Rows given as lines, split into cells by the row splitter when first read: row
    // baseRow + i takes lines[i], for i from first to first + count - 1.
    void SetRowLines(int baseRow, const TWextableLines& lines, int first, int count);
    void SetRowSplitter(std::function<QStringList(int row, QStringView line)> splitter);
    void CellsReset();
    void SaveText(const QString& fileName, QChar delimiter, bool keepLastDelimiter,
                  const std::function<QByteArray(const QString&)>& encode);

    zelvar::grid::WextableModel* model_;
    std::unique_ptr<TWextableColumns> columns_;
    QColor stripeColor_ = QColor(0, 255, 255);
    TGridStyle gridStyle_ = gsNormal;
    std::uint8_t updateLock_ = 0;
    std::uint8_t layoutLock_ = 0;
    bool enterLikeTab_ = false;
    bool canPaste_ = false;
    QPixmap checkedBmap_;
    QPixmap uncheckedBmap_;
    TFetchOptions fetchOptions_;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int col_ = 1;
    int row_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 20;
    TGridOptions options_;
    bool defaultDrawing_ = true;
    TImeMode imeMode_ = imDontCare;
    QString imeName_;
    bool settingWidths_ = false;
    TWextableInplaceEdit* editor_ = nullptr;
    friend class TWextableInplaceEdit;
    bool eof_ = false;
    QPoint beforeCell_;
    QPoint afterCell_;
    TLocateInfo locateInfo_;
    TWextableLines dataList_;
    QChar delimiter_;
    int lastRow_ = 0;
};
