/*
 * Shows a grid as page images in a scrolling window and sends the whole grid to the program's
 * printer. One TDBGridPrinter serves both jobs: renderPage has it draw into image_, which the
 * label then displays, and PrintGrid runs it against the real printer. It calls back for the
 * header, the footer and the report end, and the last of these sets the page counter and the
 * buttons. Grid and title have to be set before the first show, because page one is drawn then.
 */
#include "components/PreviewForm.h"

#include "components/DBVGrid.h"
#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/SettingsWindow.h"
#include "platform/DateTime.h"
#include "platform/Format.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

using namespace std::placeholders;

namespace {

constexpr int kShadow = 4;  // offset of the shadow behind the page
constexpr int kBorder = 10; // free space around the page in the scroll box

// The bar is the button's parent and so deletes it. The ampersand in the text makes the letter
// after it a shortcut.
QToolButton* toolButton(QToolBar* bar, const char* name, const QString& text)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

} // namespace

TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("印刷プレビュー"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    btnPrint = toolButton(bar, "btnPrint", QStringLiteral("印刷(&P)"));
    btnFirst = toolButton(bar, "btnFirst", QStringLiteral("先頭に戻す(&F)"));
    btnNext = toolButton(bar, "btnNext", QStringLiteral("次頁(&N)"));
    btnClose = toolButton(bar, "btnClose", QStringLiteral("閉じる(&C)"));
    layout->addWidget(bar);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setBackgroundRole(QPalette::Dark); // the application work space
    // The sheet keeps the size FormShow gives it, so a page larger than the window brings up
    // scroll bars.
    ScrollBox->setWidgetResizable(false);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("pnlSheet"));
    sheet->setAutoFillBackground(false);
    // Siblings stack in order of creation: made after the page, the shadow would cover it.
    pnlShadow = new QWidget(sheet);
    pnlShadow->setObjectName(QStringLiteral("pnlShadow"));
    pnlShadow->setAutoFillBackground(true);
    QPalette shadow = pnlShadow->palette();
    shadow.setColor(QPalette::Window, Qt::black);
    pnlShadow->setPalette(shadow);
    pnlPage = new QWidget(sheet);
    pnlPage->setObjectName(QStringLiteral("pnlPage"));
    pnlPage->setAutoFillBackground(true);
    QPalette white = pnlPage->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlPage->setPalette(white);
    imgPage = new QLabel(pnlPage);
    imgPage->setObjectName(QStringLiteral("imgPage"));
    // The scroll area takes ownership of the parentless sheet, and with it of the shadow, the page
    // and the label.
    ScrollBox->setWidget(sheet);
    ScrollBox->viewport()->installEventFilter(this);
    layout->addWidget(ScrollBox, 1);

    printer_ = new TDBGridPrinter(this);
    printer_->setObjectName(QStringLiteral("GridPrinter"));
    printer_->LeftMargin = 20;
    printer_->RightMargin = 20;
    printer_->TopMargin = 30;
    printer_->BottomMargin = 15;
    printer_->HeaderMargin = 20;
    printer_->FooterMargin = 15;
    printer_->OnHeader = std::bind(&TfrmPreview::PrinterHeader, this, _1, _2, _3, _4);
    printer_->OnFooter = std::bind(&TfrmPreview::PrinterFooter, this, _1, _2, _3, _4);
    printer_->OnReportEnd = std::bind(&TfrmPreview::PrinterReportEnd, this, _1, _2, _3, _4);

    connect(btnPrint, &QToolButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnFirst, &QToolButton::clicked, this, [this] { btnFirstClick(); });
    connect(btnNext, &QToolButton::clicked, this, [this] { btnNextClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { btnCloseClick(); });
    FormCreate();
}

TfrmPreview::~TfrmPreview()
{
    // The widget base still exists while this body runs, so its geometry can be read here.
    FormDestroy();
}

void TfrmPreview::FormCreate()
{
    pageCount_ = 0;
    QSize screen(1024, 768);
    if (const QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry().size();
    // A stored size of 0 counts as none, and each dimension falls back by itself: a 1920 by 1080
    // screen gives 1860 by 1020.
    const int width = PreviewWidth != 0 ? PreviewWidth : screen.width() - 60;
    const int height = PreviewHeight != 0 ? PreviewHeight : screen.height() - 60;
    setGeometry(PreviewLeft, PreviewTop, width, height);
}

void TfrmPreview::FormDestroy()
{
    // geometry() leaves out the window frame just as setGeometry() does, so the placement does not
    // creep between openings.
    const QRect g = geometry();
    PreviewTop = g.top();
    PreviewLeft = g.left();
    PreviewHeight = g.height();
    PreviewWidth = g.width();
}

void TfrmPreview::SetGrid(TVDBGrid* grid)
{
    printer_->SetGrid(grid);
}

void TfrmPreview::SetTitle(const QString& title)
{
    title_ = title;
}

// Converts printer dots to inches and then to screen pixels: 4960 dots at 600 dpi on a 96 dpi
// screen give 793.6, rounded to 794. Without the cast to double the division would drop the
// fraction and give 768.
int TfrmPreview::PageWidthOnScreen() const
{
    const QPrinter& p = zelvar::core::programPrinter();
    return static_cast<int>(std::lround(static_cast<double>(p.width()) / p.logicalDpiX() * logicalDpiX()));
}

int TfrmPreview::PageHeightOnScreen() const
{
    const QPrinter& p = zelvar::core::programPrinter();
    return static_cast<int>(std::lround(static_cast<double>(p.height()) / p.logicalDpiY() * logicalDpiY()));
}

void TfrmPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event can come again after a hide; the flag keeps that from throwing the reader back
    // to page one.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmPreview::FormShow()
{
    const int w = PageWidthOnScreen();
    const int h = PageHeightOnScreen();
    pnlPage->setGeometry(kBorder, kBorder, w, h);
    pnlShadow->setGeometry(kBorder + kShadow, kBorder + kShadow, w, h);
    imgPage->setGeometry(0, 0, w, h);
    // The shadow sticks out by kShadow at the right and bottom, so the free border is kept beyond
    // it: a page 794 wide needs a sheet of 794 + 20 + 4 = 818.
    ScrollBox->widget()->resize(w + 2 * kBorder + kShadow, h + 2 * kBorder + kShadow);
    image_ = QImage(w, h, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    image_.fill(Qt::white);
    btnPrint->setEnabled(!ReadOnlyLogon);
    renderPage(true);
}

// With restart the printer begins again at the first page; without it, it goes on from where the
// previous call stopped.
void TfrmPreview::renderPage(bool restart)
{
    printer_->PreviewPage(image_, restart);
    imgPage->setPixmap(QPixmap::fromImage(image_));
}

void TfrmPreview::PrinterHeader(QObject*, int&, int, int)
{
    printer_->TopMargin = 30;
    printer_->PrintText(20, 10, title_);
}

QString TfrmPreview::FooterText(int page)
{
    // The clock is read for each footer, so pages drawn at different moments carry different
    // times.
    return QStringLiteral("作成:") + FormatDateTime(QStringLiteral("yyyy/mm/dd hh:mm:ss"), Now()) +
           QStringLiteral("  ") + FormatFloat(QStringLiteral("###0"), page) + QStringLiteral("頁  ");
}

void TfrmPreview::PrinterFooter(QObject*, int& page, int, int yPos)
{
    printer_->PrintText(20, yPos, FooterText(page));
}

void TfrmPreview::PrinterReportEnd(QObject*, int& page, int, int)
{
    // The printer's own page number replaces the counter kept by btnNextClick. A report that ends
    // on page 1 has nothing to go back to, so First is disabled too.
    pageCount_ = page;
    btnFirst->setEnabled(pageCount_ != 1);
    btnNext->setEnabled(false);
}

void TfrmPreview::btnNextClick()
{
    // Counted before drawing, so that a number set by PrinterReportEnd is not raised afterwards.
    ++pageCount_;
    renderPage(false);
}

void TfrmPreview::btnFirstClick()
{
    // Zero means that no page was turned and no report end was seen, so the first page is still
    // showing.
    if (pageCount_ == 0) return;
    renderPage(true);
    // Next stays possible whenever the first page is not also the last.
    btnNext->setEnabled(!printer_->Finished());
}

void TfrmPreview::btnPrintClick()
{
    if (ConfirmYesNo(QStringLiteral("テーブル／ビューの内容を印刷します。 印刷を開始しますか？")) != 6)
        return;
    renderPage(true);
    PrintGrid();
    close();
}

int TfrmPreview::PrintGrid()
{
    return printer_->Print(&zelvar::core::programPrinter());
}

void TfrmPreview::btnCloseClick()
{
    close();
}

bool TfrmPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A wheel step is 120 units: a delta of -240 gives -2 and moves the bar two single steps
        // down.
        const int notches = wheel->angleDelta().y() / 120;
        QScrollBar* bar = ScrollBox->verticalScrollBar();
        for (int i = 0; i < std::abs(notches); ++i)
            bar->triggerAction(notches < 0 ? QAbstractSlider::SliderSingleStepAdd
                                           : QAbstractSlider::SliderSingleStepSub);
        // Consumes the event, or the scroll area would scroll by its own amount as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
