#pragma once
// TCustomGridPrinter: lays the rows of a grid out as a ruled table on pages, with a
// title row, page header and footer, either on a printer (scaled by the printer's and
// the screen's resolution) or one page at a time into an image for the preview.
// TDBGridPrinter feeds it from a TVDBGrid and the grid's data set.
//
// Every layout value (margins, line height, column widths, positions passed to the
// events) is in pixels of the grid's screen canvas.

#include "oci/OCIFields.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <stdexcept>
#include <vector>

class QImage;
class QPainter;
class QPaintDevice;
class QPrinter;
class TVDBGrid;
class TDataSet;
namespace DBVGrid {
class TColumn;
}

// The platform's error for an operation the object cannot carry out in its state.
class EInvalidOperation : public std::runtime_error {
public:
    explicit EInvalidOperation(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    QString Message() const { return message_; }

private:
    QString message_;
};

// How a cell's text sits in its rectangle.
struct TCellAlign {
    enum Vertical { vaCenter, vaTop, vaBottom };
    TAlignment Horizontal = taLeftJustify;
    Vertical VerticalAlign = vaCenter;
    int Margin = 2;
};

using THeaderDrawEvent = std::function<void(QObject* sender, int& page, int width, int yPos)>;
using TGetPrintTextEvent = std::function<void(QObject* sender, int aCol, int aRow, QString& text)>;
using TPrintCellEvent =
    std::function<void(QObject* sender, const QRect& rect, int aCol, int aRow, const QString& text)>;
using TNotifyEvent = std::function<void(QObject* sender)>;

class TCustomGridPrinter : public QObject {
public:
    explicit TCustomGridPrinter(QObject* owner = nullptr);
    ~TCustomGridPrinter() override;

    int BottomMargin = 0;
    bool FixedLineDraw = true;
    int FooterMargin = 0;
    int HeaderMargin = 0;
    bool HKeisen = true;
    int LeftMargin = 0;
    int LineHeight = 0;
    int LineWidthX1 = 2, LineWidthX2 = 2, LineWidthX3 = 1;
    int LineWidthY1 = 2, LineWidthY2 = 2, LineWidthY3 = 1;
    int RightMargin = 0;
    int TopMargin = 0;
    bool VKeisen = true;

    THeaderDrawEvent OnFooter, OnHeader, OnReportEnd, OnReportStart;
    TGetPrintTextEvent OnGetPrintText;
    TPrintCellEvent OnPrintCell;
    TNotifyEvent OnKeisen;

    // Prints every row on the printer (the program's printer when none is given);
    // returns the number of pages.
    virtual int Print(QPrinter* printer = nullptr);
    // Renders the next page (the first with restart) into the image, which has the
    // page's size in screen pixels; returns its page number, or -1 once the report is
    // finished.
    virtual int PreviewPage(QImage& image, bool restart);
    // Writes a text at a layout position while a run is active (for event handlers).
    void PrintText(int x, int y, const QString& text);

    // Run state, for event handlers and tests.
    int Page() const { return page_; }
    bool Finished() const { return finished_; }
    bool Active() const { return active_; }
    bool Printing() const { return printing_; }
    int CurrentY() const { return y_; }
    int TableTop() const { return tableTop_; }
    int TableBottom() const { return tableBottom_; }
    int TableWidth() const { return tableWidth_; }
    int RowCounter() const { return rowCounter_; }

protected:
    virtual void PrintRow(int row);
    virtual bool HasGrid() const = 0;
    virtual void DrawCellText(const QRect& rect, const QString& text, const TCellAlign& align, int leftRule);
    virtual int GetColCount() const = 0;
    virtual int GetColWidth(int index) const = 0;
    virtual QString GetCellText(int index, int row) const = 0;
    virtual TCellAlign GetCellAlign(int index, int row) const = 0;
    virtual int GetFixedRows() const = 0;
    virtual int GetFixedCols() const = 0;
    virtual QFont GetPrintFont() const = 0;
    // The paint device whose resolution the layout values are measured in.
    virtual const QPaintDevice* GetScreenCanvas() const = 0;
    virtual bool NextRow() = 0;
    virtual void PriorRow() = 0;
    virtual void PrintRowStep(int row);
    virtual void DrawRules();
    virtual void StartPage();
    virtual void PrintPages();
    virtual void ResetReport();

    // The row counter: 0 is the title row.
    int rowCounter_ = 0;

private:
    void beginRun(QPainter* painter, QPaintDevice* device, bool printing);
    void endRun();
    void fire(const THeaderDrawEvent& event, int yPos);
    void fillRule(int x, int y, int w, int h);
    int screenDpiX() const;
    int screenDpiY() const;

    QPainter* painter_ = nullptr;
    QImage* image_ = nullptr;
    QPrinter* printer_ = nullptr;
    int page_ = 0;
    int y_ = 0;
    int tableTop_ = 0;
    int tableBottom_ = 0;
    int tableWidth_ = 0;
    int pageWidth_ = 0;  // layout units
    int pageHeight_ = 0; // layout units
    bool finished_ = false;
    bool firstRow_ = true;
    bool printing_ = false;
    bool active_ = false;
    std::vector<int> widths_;
};

class TDBGridPrinter : public TCustomGridPrinter {
public:
    explicit TDBGridPrinter(QObject* owner = nullptr);
    ~TDBGridPrinter() override;

    TVDBGrid* Grid() const { return grid_; }
    void SetGrid(TVDBGrid* grid);

    int Print(QPrinter* printer = nullptr) override;
    int PreviewPage(QImage& image, bool restart) override;

protected:
    bool HasGrid() const override;
    int GetColCount() const override;
    int GetColWidth(int index) const override;
    QString GetCellText(int index, int row) const override;
    TCellAlign GetCellAlign(int index, int row) const override;
    int GetFixedRows() const override;
    int GetFixedCols() const override;
    QFont GetPrintFont() const override;
    const QPaintDevice* GetScreenCanvas() const override;
    bool NextRow() override;
    void PriorRow() override;
    void ResetReport() override;

private:
    TDataSet* dataSet() const;
    bool titles() const;
    std::vector<DBVGrid::TColumn*> columns() const;
    template <class Run> int guarded(Run run, bool continuePreview);

    QPointer<TVDBGrid> grid_;
    bool firstNext_ = true;
    QByteArray previewEnd_; // where the last previewed page ended
    bool havePreviewEnd_ = false;
    mutable std::vector<DBVGrid::TColumn*> columns_;
};
