#pragma once
// TVDBGrid: the data-aware grid that shows the records of a data set, one record per
// row or, in vertical mode, one record per column. The grid keeps the platform grid's
// cell coordinates (fixed title and indicator cells included) and shows them through a
// table view over a model of the record window that its data link holds, so that a
// data set of any size costs one screen of records.

#include "core/SettingsValues.h"
#include "oci/OCIDataLink.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <vector>

class QMenu;
class QPainter;
class QScrollBar;
class TCustomVDBGrid;

namespace zelvar::components {
class DBVGridModel;
class DBVGridView;
class DBVGridInput;
} // namespace zelvar::components
class TDBGridInplaceEdit;

namespace DBVGrid {

enum TCursorType { ctDefault, ctCustom };
enum TGridStyle { gtNormal, gtStriped };
enum TDBGridOption {
    dgEditing,
    dgAlwaysShowEditor,
    dgTitles,
    dgIndicator,
    dgColumnResize,
    dgColLines,
    dgRowLines,
    dgTabs,
    dgRowSelect,
    dgAlwaysShowSelection,
    dgConfirmDelete,
    dgCancelOnExit,
    dgMultiSelect
};
enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

// A set of grid options.
class TDBGridOptions {
public:
    TDBGridOptions() = default;
    TDBGridOptions(std::initializer_list<TDBGridOption> options)
    {
        for (TDBGridOption o : options)
            bits_ |= 1u << o;
    }
    bool Contains(TDBGridOption o) const { return bits_ & (1u << o); }
    TDBGridOptions& Include(TDBGridOption o)
    {
        bits_ |= 1u << o;
        return *this;
    }
    TDBGridOptions& Exclude(TDBGridOption o)
    {
        bits_ &= ~(1u << o);
        return *this;
    }
    unsigned Bits() const { return bits_; }
    bool operator==(const TDBGridOptions&) const = default;

private:
    unsigned bits_ = 0;
};

// The state a cell is drawn in.
enum TGridDrawStateBit { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = int;

// The platform grid's error for operations the grid cannot carry out.
class EInvalidGridOperation : public std::runtime_error {
public:
    explicit EInvalidGridOperation(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    QString Message() const { return message_; }

private:
    QString message_;
};

// The drawing surface of the grid while it paints: a painter with the current brush
// colour, font and font colour, as the cell painting and its events use them.
struct TGridCanvas {
    QPainter* Painter = nullptr;
    QColor Brush = Qt::white;
    QFont Font;
    QColor FontColor = Qt::black;
    void FillRect(const QRect& rect) const;
};

class TColumn;
class TDBGridColumns;

class TColumnTitle {
public:
    explicit TColumnTitle(TColumn* column) : column_(column) {}
    virtual ~TColumnTitle() = default;
    QString Caption() const;
    virtual void SetCaption(const QString& value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    QColor Color() const;
    void SetColor(const QColor& value);
    QFont Font() const;
    void SetFont(const QFont& value);
    virtual void RestoreDefaults();

private:
    TColumn* column_;
    QString caption_;
    bool captionAssigned_ = false;
    TAlignment alignment_ = taLeftJustify;
    QColor color_;
    bool fontAssigned_ = false;
    QFont font_;
};

// One data column: its field binding and display attributes. Values not assigned
// follow the field or the grid.
class TColumn {
public:
    explicit TColumn(TDBGridColumns* collection);
    virtual ~TColumn();

    TDBGridColumns* Collection() const { return collection_; }
    TCustomVDBGrid* Grid() const;
    int Index() const;

    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString& value);
    TField* Field() const;
    virtual void SetField(TField* value);

    int Width() const;
    virtual void SetWidth(int value);
    int DefaultWidth() const;
    bool WidthAssigned() const { return widthAssigned_; }

    TAlignment Alignment() const;
    virtual void SetAlignment(TAlignment value);
    QColor Color() const;
    void SetColor(const QColor& value);
    QFont Font() const;
    void SetFont(const QFont& value);
    bool ReadOnly() const { return readOnly_; }
    virtual void SetReadOnly(bool value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // Whether the column takes a place in the grid.
    bool Showing() const { return visible_; }
    TColumnButtonStyle ButtonStyle = cbsAuto;
    QStringList PickList;
    // Shown at the pointer on a right-button release over the column (not owned).
    QMenu* PopupMenu = nullptr;

    TColumnTitle* Title() const { return title_.get(); }
    virtual void RestoreDefaults();

protected:
    virtual std::unique_ptr<TColumnTitle> CreateTitle();

private:
    friend class TDBGridColumns;
    friend class TColumnTitle;
    friend class ::TCustomVDBGrid;
    void changed();

    TDBGridColumns* collection_;
    QString fieldName_;
    TField* field_ = nullptr;
    int width_ = 0;
    bool widthAssigned_ = false;
    int alignment_ = -1;
    QColor color_;
    bool fontAssigned_ = false;
    QFont font_;
    bool readOnly_ = false;
    bool visible_ = true;
    bool isDefault_ = false; // made by the grid from its field map
    std::unique_ptr<TColumnTitle> title_;
};

enum TDBGridColumnsState { csDefault, csCustomized };

// The columns of a grid, in display order.
class TDBGridColumns {
public:
    explicit TDBGridColumns(TCustomVDBGrid* grid) : grid_(grid) {}
    TCustomVDBGrid* Grid() const { return grid_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TColumn* Items(int index) const { return items_.at(index).get(); }
    TColumn* operator[](int index) const { return Items(index); }
    // A new column; adding one outside a layout customizes the columns.
    TColumn* Add();
    void Clear();
    void Delete(int index);
    void Move(int from, int to);
    int IndexOf(const TColumn* column) const;
    TDBGridColumnsState State() const;
    void SetState(TDBGridColumnsState value);
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    void RestoreDefaults();

protected:
    // A column (nullptr: the whole collection) changed.
    virtual void Update(TColumn* item);

private:
    friend class TColumn;
    friend class ::TCustomVDBGrid;
    TCustomVDBGrid* grid_;
    std::vector<std::unique_ptr<TColumn>> items_;
    int updateCount_ = 0;
};

// Connects the grid to its data source; holds the map from data columns to fields.
class TGridDataLink : public TDataLink {
public:
    explicit TGridDataLink(TCustomVDBGrid* grid) : grid_(grid) {}
    int FieldCount() const { return static_cast<int>(map_.size()); }
    TField* Fields(int index) const;
    // Adds a field-map entry for a field name; raises EInvalidGridOperation past the
    // map's capacity.
    bool AddMapping(const QString& fieldName);
    void ClearMapping();
    bool SparseMap = false;
    bool IsAggRow(int) const { return false; }
    bool InUpdateData() const { return inUpdateData_; }
    void Modified() { modified_ = true; }
    bool IsModified() const { return modified_; }
    void Reset();

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void FocusControl(TField* field) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    TCustomVDBGrid* grid_;
    std::vector<QString> map_;
    bool modified_ = false;
    bool inUpdateData_ = false;
};

// The records chosen in a multi-select grid, by bookmark.
class TBookmarkList {
public:
    explicit TBookmarkList(TCustomVDBGrid* grid) : grid_(grid) {}
    int Count() const { return static_cast<int>(items_.size()); }
    TBookmark Items(int index) const { return items_.at(index); }
    bool Find(const TBookmark& bookmark, int& index) const;
    void Clear();
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool value);
    // Deletes every selected record, from the last to the first, with the data set's
    // controls disabled; each leaves the list as it goes.
    void Delete();
    // The data link opened or closed: the selection is dropped.
    void LinkActive(bool value);

private:
    TDataSet* dataSet() const;
    TCustomVDBGrid* grid_;
    std::vector<TBookmark> items_; // sorted by record order
};

// The spreadsheet-like range selection: kind 0 none, 1 records (indicator), 2 a range
// of columns (titles), 3 all cells (corner).
struct TCellSelection {
    int Kind = 0;
    int Anchor = -1;
    int First = -1;
    int Last = -1;
    int TrackRow = 0;
    bool Dragging = false;
    bool CtrlSelect = false;
};

} // namespace DBVGrid

using TDrawDataCellEvent =
    std::function<void(QObject* sender, const QRect& rect, TField* field, DBVGrid::TGridDrawState state)>;
using TDrawColumnCellEvent = std::function<void(QObject* sender, const QRect& rect, int dataCol,
                                                DBVGrid::TColumn* column, DBVGrid::TGridDrawState state)>;
using THomeClickEvent = std::function<void(QObject* sender)>;
using TDBGridClickEvent = std::function<void(DBVGrid::TColumn* column, int aCol, int aRow)>;
using TMovedEvent = std::function<void(QObject* sender, int from, int to)>;

class TCustomVDBGrid : public QWidget {
public:
    explicit TCustomVDBGrid(QWidget* parent = nullptr);
    ~TCustomVDBGrid() override;

    // --- data -------------------------------------------------------------------------
    TDataSource* DataSource() const { return dataLink_->DataSource(); }
    TDataSource* GetDataSource() const { return DataSource(); }
    void SetDataSource(TDataSource* value);
    DBVGrid::TGridDataLink* DataLink() const { return dataLink_.get(); }
    DBVGrid::TDBGridColumns* Columns() const { return columns_.get(); }
    int FieldCount() const { return dataLink_->FieldCount(); }
    TField* Fields(int index) const { return dataLink_->Fields(index); }
    TField* GetSelectedField() const;
    int GetSelectedIndex() const;
    void SetSelectedIndex(int value);
    DBVGrid::TBookmarkList* SelectedRows() const { return bookmarks_.get(); }

    // --- published properties -------------------------------------------------------------
    bool Vertical() const { return vertical_; }
    void SetVertical(bool value);
    bool OnlyOne() const { return onlyOne_; }
    void SetOnlyOne(bool value);
    int TitlesWidth() const { return titlesWidth_; }
    void SetTitlesWidth(int value);
    int FixedCols() const { return fixedCols_; }
    void SetFixedColsProperty(int value);
    DBVGrid::TCursorType CursorType() const { return cursorType_; }
    void SetCursorType(DBVGrid::TCursorType value) { cursorType_ = value; }
    bool EnterLikeTab = true;
    DBVGrid::TGridStyle GridStyle() const { return gridStyle_; }
    void SetGridStyle(DBVGrid::TGridStyle value);
    TColor StripeColor() const { return stripeColor_; }
    void SetStripeColor(TColor value);
    TColor SelectBackColor() const { return selectBackColor_; }
    void SetSelectBackColor(TColor value) { selectBackColor_ = value; }
    TColor SelectFontColor() const { return selectFontColor_; }
    void SetSelectFontColor(TColor value) { selectFontColor_ = value; }
    TColor NullColor() const { return nullColor_; }
    void SetNullColor(TColor value);
    bool ShowNull() const { return showNull_; }
    void SetShowNull(bool value);
    bool ShowMemoText() const { return showMemoText_; }
    void SetShowMemoText(bool value);
    bool ShowImages() const { return showImages_; }
    void SetShowImages(bool value);
    QString MarkerText() const { return markerText_; }
    void SetMarkerText(const QString& value) { markerText_ = value; }
    TColor MarkerBackColor() const { return markerBackColor_; }
    void SetMarkerBackColor(TColor value) { markerBackColor_ = value; }
    TColor MarkerFontColor() const { return markerFontColor_; }
    void SetMarkerFontColor(TColor value) { markerFontColor_ = value; }
    int MaxColWidth() const { return maxColWidth_; }
    void SetMaxColWidth(int value) { maxColWidth_ = value; }
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int value);
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int value);
    QString Version() const { return QStringLiteral("DBVGrid v1.31.0"); }
    void SetVersion(const QString&) {}
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor value);
    bool DefaultDrawing = true;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    DBVGrid::TDBGridOptions Options() const { return options_; }
    void SetOptions(const DBVGrid::TDBGridOptions& value);
    QFont TitleFont() const { return titleFont_; }
    void SetTitleFont(const QFont& value);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value) { parentFont_ = value; }

    // Events
    THomeClickEvent OnHomeClick;
    TDBGridClickEvent OnIndicatorClick, OnTitleClick, OnCellClick;
    TDrawDataCellEvent OnDrawDataCell;
    TDrawColumnCellEvent OnDrawColumnCell;
    TMovedEvent OnColumnMoved;

    // --- the platform grid's coordinates ------------------------------------------------------
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    int FixedRows() const { return fixedRows_; }
    // Fixed columns as the platform grid holds them.
    int GridFixedCols() const { return gridFixedCols_; }
    int Col() const { return col_; }
    int Row() const { return row_; }
    int ColWidths(int index) const;
    void SetColWidths(int index, int value);
    int RowHeights(int index) const;
    void SetRowHeights(int index, int value);
    int VisibleRowCount() const;
    int VisibleColCount() const;
    // The raw grid column and row under a point of the grid's client area; -1 outside.
    void MouseCoord(int x, int y, int& aCol, int& aRow) const;
    // The rectangle of a raw cell in the grid's client coordinates (empty when hidden).
    QRect CellRect(int aCol, int aRow) const;
    int TitleOffset() const { return titleOffset_; }
    int IndicatorOffset() const { return indicatorOffset_; }
    int RequestedFixedCols() const { return requestedFixedCols_; }
    const QStringList& DataWidths() const { return dataWidths_; }
    DBVGrid::TGridCanvas& Canvas() { return canvas_; }
    // Scroll-bar values of the record axis as the platform writes them.
    struct TScrollInfo {
        int Min = 0, Max = 0, Page = 0, Pos = 0;
        bool operator==(const TScrollInfo&) const = default;
    };
    TScrollInfo RecordScrollInfo() const { return scrollInfo_; }

    // --- keys, mouse and in-place editing (DBVGridInput.cpp) -------------------------------
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    bool IsEditorFocused() const;
    bool EditorHasSelection() const;
    TDBGridInplaceEdit* GetInplaceEditor() const;
    bool EditorMode() const;
    void SetEditorMode(bool value);
    // Makes a grid column (a field row in vertical mode) current; direction skips
    // hidden ones forward (1) or backward (-1).
    void MoveToColumn(int position, int direction);
    // Makes a raw cell current when the grid lets it be chosen (the frozen columns up
    // to it give way); the data set does not move. False when the cell was refused.
    bool FocusCell(int aCol, int aRow);
    std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(QObject*sender)> OnDblClick, OnEditButtonClick, OnColEnter, OnColExit;

    // --- cell-range selection (DBVGridSelection.cpp) ----------------------------------------
    int GetCellSelectionKind() const { return cellSelection_.Kind; }
    int CellSelectionKind() const { return cellSelection_.Kind; }
    const DBVGrid::TCellSelection& CellSelection() const { return cellSelection_; }
    void SelectAllCells();
    void UnselectAllCells();
    void ResetCellSelection();

    // --- widths and heights ------------------------------------------------------------------
    void FitColumnsToData();
    void FitColumnsToTitles();

    // --- layout --------------------------------------------------------------------------------
    void BeginLayout();
    void EndLayout();
    void BeginUpdate();
    void EndUpdate();
    void InvalidateGrid();
    void InvalidateCell(int aCol, int aRow);
    // The inner view that shows the cells (its viewport holds the data cells).
    QWidget* ViewPort() const;
    zelvar::components::DBVGridView* View() const { return view_; }
    // The indicator pictures: 0 arrow, 1 pencil, 2 star, 3 ring, 4 outlined arrow,
    // 5 down arrow, 6 outlined down arrow.
    static QImage IndicatorImage(int index);
    // Number of the active record's line remembered at the last indicator drawing.
    int IndicatorLine() const { return indicatorLine_; }

    // Paints one raw cell with its grid lines; the view's delegate and headers call it.
    void PaintCell(QPainter* painter, int aCol, int aRow, const QRect& rect);
    // The fixed band at the left that does not scroll sideways: the indicator (the
    // title column in vertical mode) and the frozen data columns after it.
    int FrozenDataCols() const;
    int FixedBandWidth() const;
    // Paints the band's cells of one raw row side by side from rect's left edge.
    void PaintFixedBand(QPainter* painter, int aRow, const QRect& rect);
    // The text a raw cell shows: a title's caption or a field's display text.
    QString cellText(int aCol, int aRow) const;

protected:
    // --- operations the grid adds ----------------------------------------------------------------
    virtual void SetFixedCols(int value);
    virtual bool HighlightCell(int dataCol, int dataRow, const QString& value, DBVGrid::TGridDrawState state);
    virtual void DefineFieldMap();
    virtual void InternalLayout();
    virtual void LinkActive(bool value);
    virtual void Scroll(int distance);
    virtual void SetColumnAttributes();

    virtual void DrawCell(int aCol, int aRow, QRect rect, DBVGrid::TGridDrawState state);
    virtual void DrawDataCell(const QRect& rect, TField* field, DBVGrid::TGridDrawState state);
    virtual void DrawColumnCell(const QRect& rect, int dataCol, DBVGrid::TColumn* column,
                                DBVGrid::TGridDrawState state);
    virtual bool SelectCell(int aCol, int aRow);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void ColumnMoved(int fromIndex, int toIndex);
    virtual void RowMoved(int fromIndex, int toIndex);
    virtual void TopLeftChanged();
    virtual void EditingChanged();
    virtual void RecordChanged(TField* field);
    virtual void RefreshFromDataSet();

    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class DBVGrid::TGridDataLink;
    friend class DBVGrid::TDBGridColumns;
    friend class DBVGrid::TColumn;
    friend class DBVGrid::TColumnTitle;
    friend class zelvar::components::DBVGridModel;
    friend class zelvar::components::DBVGridView;

    // layout
    void rebuildLayout();
    void syncRecordCount();
    void syncCurrentCell();
    void syncScrollBar();
    void measureRowHeights();
    void rebindColumns();
    void setColCount(int value);
    void setRowCount(int value);
    void setGridFixedCols(int value);
    void setFixedRows(int value);
    void applyShape();
    void moveColRow(int aCol, int aRow);
    bool customizedColumns() const;
    int recordAxisCount() const { return vertical_ ? colCount_ : rowCount_; }
    void setRecordAxisCount(int value);
    void postDeferredLayout();
    void columnsUpdate(DBVGrid::TColumn* item);
    int defaultColumnWidth(const DBVGrid::TColumn* column) const;
    void recordBarAction(int action);
    void headerSectionResized(Qt::Orientation orientation, int logical, int newSize);
    void headerSectionMoved(Qt::Orientation orientation, int from, int to);
    void viewMousePress(int aCol, int aRow, Qt::MouseButton button);
    bool viewKey(int key);
    void placeRecordBar();
    void viewportResized();
    void applyHeaderModes();
    void pushSizes();
    QSize viewportSize() const;

    // drawing (DBVGridDraw.cpp)
    QColor CellBackColor(int recNo, const DBVGrid::TColumn* column) const;
    void writeText(const QRect& rect, int dx, int dy, const QString& text, TAlignment alignment);
    void drawIndicator(QRect rect, int recordRow, int offset);
    void drawTitle(QRect rect, DBVGrid::TColumn* column, int offset);
    void drawLobCell(const QRect& rect, TField* field);
    void drawMemoCell(const QRect& rect, TField* field);
    void drawGraphicCell(const QRect& rect, TField* field);
    void drawBytesCell(const QRect& rect, TField* field);
    void drawTextCell(const QRect& rect, TField* field);
    bool markerMatches(const QString& text) const;
    static std::vector<QPixmap> makeIndicatorImages();
    int lineWidth(bool vertical) const;

    std::unique_ptr<DBVGrid::TGridDataLink> dataLink_;
    std::unique_ptr<DBVGrid::TDBGridColumns> columns_;
    std::unique_ptr<DBVGrid::TBookmarkList> bookmarks_;
    zelvar::components::DBVGridModel* model_ = nullptr;
    zelvar::components::DBVGridView* view_ = nullptr;
    QScrollBar* recordBar_ = nullptr;
    DBVGrid::TGridCanvas canvas_;
    std::vector<QPixmap> indicators_;

    bool vertical_ = false;
    bool onlyOne_ = false;
    bool switchingMode_ = false;
    int savedCol_ = 0, savedRow_ = 0;
    int titlesWidth_ = 100;
    int fixedCols_ = 1;
    int requestedFixedCols_ = 1;
    DBVGrid::TCursorType cursorType_ = DBVGrid::ctDefault;
    DBVGrid::TCellSelection cellSelection_;
    // Keys, mouse and the in-place editor; a child object of the grid.
    zelvar::components::DBVGridInput* input_ = nullptr;
    friend class zelvar::components::DBVGridInput;
    friend class ::TDBGridInplaceEdit;
    void installInput();
    // Whether a highlighted range covers a data cell of the record drawn now.
    bool rangeHighlight(int dataCol, bool highlighted) const;
    // The editor's pending text goes into the field.
    void writeEditText();
    DBVGrid::TGridStyle gridStyle_ = DBVGrid::gtNormal;
    TColor stripeColor_ = zelvar::core::clAqua;
    TColor selectBackColor_ = zelvar::core::clNavy;
    TColor selectFontColor_ = zelvar::core::clWhite;
    TColor nullColor_ = zelvar::core::clRed;
    bool showNull_ = true;
    bool showMemoText_ = true;
    bool showImages_ = true;
    QString markerText_;
    TColor markerBackColor_ = zelvar::core::clYellow;
    TColor markerFontColor_ = zelvar::core::clBlack;
    int maxColWidth_ = 0;
    int defaultRowHeight_ = 17;
    int defaultColWidth_ = 64;
    TColor color_ = zelvar::core::clWindow;
    TColor fixedColor_ = zelvar::core::clBtnFace;
    bool readOnly_ = false;
    DBVGrid::TDBGridOptions options_;
    QFont titleFont_;
    bool parentFont_ = true;
    QStringList dataWidths_;
    // The order the user gave the default columns, as long as the data set keeps its fields.
    std::vector<TField*> fieldOrder_;

    // platform grid state
    int colCount_ = 2, rowCount_ = 2;
    int fixedRows_ = 1, gridFixedCols_ = 1;
    int col_ = 1, row_ = 1;
    std::vector<int> colWidths_;  // raw widths of the columns (without the grid line)
    std::vector<int> rowHeights_; // raw heights of the rows (without the grid line)
    bool rowSizing_ = true;
    int titleOffset_ = 1;
    int indicatorOffset_ = 1;
    int indicatorLine_ = -1;
    int layoutLock_ = 0;
    int updateLock_ = 0;
    bool layoutFromDataSet_ = false;
    bool layoutPending_ = false;
    bool inSync_ = false;
    bool destroying_ = false;
    TScrollInfo scrollInfo_;
};

class TVDBGrid : public TCustomVDBGrid {
public:
    explicit TVDBGrid(QWidget* parent = nullptr) : TCustomVDBGrid(parent) {}
};
