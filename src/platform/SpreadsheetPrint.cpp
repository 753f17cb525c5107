// Printing worksheets: the used range of each sheet as a table with grid lines, the
// columns as wide as the sheet makes them, spread over as many pages as needed.
#include "platform/Spreadsheet.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

namespace zelvar::platform {

namespace {

QString shownText(const QVariant& value)
{
    if (!value.isValid()) return QString();
    if (value.typeId() == QMetaType::Double) return QString::number(value.toDouble(), 'g', 15);
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return value.toString();
}

} // namespace

void printWorksheets(const std::vector<const Worksheet*>& sheets, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) throw ESpreadsheetError(QStringLiteral("印刷を開始できません。"));
    QFont font = painter.font();
    font.setPointSizeF(9);
    painter.setFont(font);
    const QFontMetrics metrics(font, painter.device());
    const QRect page = painter.viewport();
    const int rowHeight = metrics.height() + metrics.height() / 3;
    const int charWidth = std::max(1, metrics.horizontalAdvance(u'0'));
    bool first = true;
    for (const Worksheet* sheet : sheets) {
        const int rows = std::max(1, sheet->UsedRows());
        const int columns = std::max(1, sheet->UsedColumns());
        std::vector<int> widths;
        for (int c = 1; c <= columns; ++c) {
            const double w = sheet->ColumnWidth(c);
            widths.push_back(std::min(page.width(), static_cast<int>((w > 0 ? w : 8.43) * charWidth) + 6));
        }
        // Column bands that fit the page width, each printed over all row pages.
        int bandStart = 0;
        while (bandStart < columns) {
            int bandEnd = bandStart;
            int used = 0;
            while (bandEnd < columns && (bandEnd == bandStart || used + widths[bandEnd] <= page.width()))
                used += widths[bandEnd++];
            const int perPage = std::max(1, page.height() / rowHeight - 1);
            for (int top = 1; top <= rows; top += perPage) {
                if (!first) printer.newPage();
                first = false;
                painter.drawText(QRect(0, 0, page.width(), rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                                 sheet->Name());
                int y = rowHeight;
                for (int r = top; r < top + perPage && r <= rows; ++r) {
                    int x = 0;
                    for (int c = bandStart; c < bandEnd; ++c) {
                        const QRect cell(x, y, widths[c], rowHeight);
                        painter.drawRect(cell);
                        const QVariant value = sheet->Cell(r, c + 1);
                        const Qt::Alignment align =
                            value.typeId() == QMetaType::Double ? Qt::AlignRight : Qt::AlignLeft;
                        painter.drawText(cell.adjusted(3, 0, -3, 0), align | Qt::AlignVCenter,
                                         metrics.elidedText(shownText(value), Qt::ElideRight, cell.width() - 6));
                        x += widths[c];
                    }
                    y += rowHeight;
                }
            }
            bandStart = bandEnd;
        }
    }
    painter.end();
}

} // namespace zelvar::platform
