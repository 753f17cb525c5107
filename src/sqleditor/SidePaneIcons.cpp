/*
 * Supplies the side pane's images by number, drawing some at run time and taking the folder and
 * file images from the application style. A request first looks in a cache inside the lookup
 * function; on a miss the image is made once, stored under its number and returned. The drawing
 * helpers each paint a 16 by 16 pixmap with a transparent ground.
 */
#include "sqleditor/SidePaneIcons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QStyle>

namespace {
// A key: a ring and a bit drawn in gold, for primary-key columns.
QIcon keyIcon()
{
    QPixmap pm(16, 16);
    // A new QPixmap has undefined contents, so it is cleared before anything is drawn on it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 0), 1.5));
    p.setBrush(QColor(240, 200, 40));
    p.drawEllipse(QRectF(1.5, 4.5, 6, 6));
    // The bar spans 6.5 to 8.5, centred on 7.5 like the ring; the two teeth hang from its lower
    // edge.
    p.drawRect(QRectF(7, 6.5, 7, 2));
    p.drawRect(QRectF(11, 8.5, 1.5, 2.5));
    p.drawRect(QRectF(13, 8.5, 1.5, 2));
    return QIcon(pm);
}

// A small sheet in a colour of its own, marked with a letter, for the object kinds.
QIcon letterIcon(const QColor& colour, QChar letter)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(140));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    p.setPen(Qt::white);
    QFont f = p.font();
    // Sized in pixels, not points, so that the letter fits the 16-pixel sheet at every screen
    // resolution.
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(letter));
    return QIcon(pm);
}
// A sheet of lines with a red cross over its corner: entries taken off a list.
QIcon deleteHistoryIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 10, 13);
    p.setPen(QColor(60, 90, 170));
    // Gives three text lines, at 4, 7 and 10.
    for (int y = 4; y <= 11; y += 3)
        p.drawLine(3, y, 9, y);
    // Switched on only now: the sheet and its lines stay sharp, the slanting cross gets smooth
    // edges.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(210, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8.5, 8.5), QPointF(14, 14));
    p.drawLine(QPointF(14, 8.5), QPointF(8.5, 14));
    return QIcon(pm);
}
} // namespace

// Needs a running QApplication, for the style and for QPixmap.
QIcon sidePaneIcon(int index)
{
    static QHash<int, QIcon> cache;
    if (auto it = cache.constFind(index); it != cache.constEnd()) return *it;
    QIcon icon;
    QStyle* style = QApplication::style();
    switch (index) {
    case 0:
        icon = letterIcon(QColor(40, 110, 190), QLatin1Char('T'));
        break;
    case 2:
        icon = letterIcon(QColor(40, 150, 90), QLatin1Char('V'));
        break;
    case 15:
        icon = letterIcon(QColor(150, 90, 170), QLatin1Char('S'));
        break;
    case siKey:
        icon = keyIcon();
        break;
    case siDeleteHistory:
        icon = deleteHistoryIcon();
        break;
    case siGuideTopic:
        icon = letterIcon(QColor(200, 120, 30), QLatin1Char('G'));
        break;
    case siClosedFolder:
        icon = style->standardIcon(QStyle::SP_DirClosedIcon);
        break;
    case siOpenFolder:
        icon = style->standardIcon(QStyle::SP_DirOpenIcon);
        break;
    case siFile:
        icon = style->standardIcon(QStyle::SP_FileIcon);
        break;
    default:
        break;
    }
    // An unknown number is cached too, as a null icon.
    cache.insert(index, icon);
    return icon;
}
