/*
 * Copies a printer's orientation and page margins, in millimetres, into the page set-up, leaving
 * the header and footer distances unchanged.
 */
#include "core/PrinterSetup.h"

#include <QPageLayout>
#include <QPrinter>

void TPrinterSetup::ReadPrinter(const QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    Orientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    LeftMargin = margins.left();
    TopMargin = margins.top();
    RightMargin = margins.right();
    BottomMargin = margins.bottom();
}
