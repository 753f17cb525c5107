#pragma once
// Reads a window as a user sees it for texts that do not fit: a caption, label,
// button, header section, tab, list or tree cell whose text is wider (or taller) than
// the rectangle it is drawn in, a window title wider than its title bar, and a child
// widget cut off by its parent. The values of data grids (table views) are left out:
// like a spreadsheet they show a value at the width its column was given. Screenshots
// of the windows go to a folder to look at.
#include <QList>
#include <QString>

class QWidget;

namespace zelvar::test {

struct ClippedText {
    QString where; // object path of the widget, with the section, tab or cell
    QString text;
    int needed = 0;    // pixels the text needs (width, or height when marked so)
    int available = 0; // pixels it has
};

// Every clipped text of the window and of its visible children.
QList<ClippedText> findClippedTexts(QWidget* window);

// One line per clipped text, for a test failure message.
QString describe(const QList<ClippedText>& clipped);

// Saves a picture of the window as <name>.png in $ZELVAR_SCREENSHOT_DIR (else the
// temporary folder) and returns its path; empty when it could not be written.
QString saveScreenshot(QWidget* window, const QString& name);

} // namespace zelvar::test
