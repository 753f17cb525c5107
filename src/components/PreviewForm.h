#pragma once
// TfrmPreview: the modal print preview of a data grid. It shows one page at a time on a
// white sheet with a shadow, turns to the next page or back to the first, and prints the
// whole grid on the program's printer. The window's placement is kept in [Preview].
#include "components/GridPrinter.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QScrollArea;
class QToolButton;
class QPrinter;
class TVDBGrid;

class TfrmPreview : public QDialog {
public:
    explicit TfrmPreview(QWidget* parent = nullptr);
    ~TfrmPreview() override;

    void SetGrid(TVDBGrid* grid);
    void SetTitle(const QString& title);
    // Prints the whole grid on the program's printer; returns the page count.
    int PrintGrid();

    // The printer page's size in screen pixels.
    int PageWidthOnScreen() const;
    int PageHeightOnScreen() const;

    TDBGridPrinter* Printer() const { return printer_; }
    QToolButton* btnPrint = nullptr;
    QToolButton* btnFirst = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnClose = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QWidget* pnlPage = nullptr;
    QWidget* pnlShadow = nullptr;
    QLabel* imgPage = nullptr;
    // The page shown now.
    const QImage& PageImage() const { return image_; }
    int PageCounter() const { return pageCount_; }
    // The footer line: "作成:" with the current date and time, and the page number.
    static QString FooterText(int page);

    void FormShow();
    void btnPrintClick();
    void btnFirstClick();
    void btnNextClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void renderPage(bool restart);
    void PrinterHeader(QObject* sender, int& page, int width, int yPos);
    void PrinterFooter(QObject* sender, int& page, int width, int yPos);
    void PrinterReportEnd(QObject* sender, int& page, int width, int yPos);

    TDBGridPrinter* printer_ = nullptr;
    QString title_;
    QImage image_;
    int pageCount_ = 0;
    bool shown_ = false;
};
