#pragma once
// Helpers of the result grid frame's copy and print: the quoting of copied values and
// the run of the grid's print preview, which tests and batch runs may take over.
#include <QChar>
#include <QString>
#include <functional>

class TfrmPreview;

namespace zelvar::sqleditor {

// Appends one value of a copied row: bare, or in double quotes with its quotes doubled
// when it holds the delimiter, a quote or a line break.
void appendCopyValue(QString& out, const QString& text, QChar delimiter);

// Shows the grid's print preview modally; a handler set here runs in its place (an
// empty one restores the dialog).
using GridPreviewHandler = std::function<void(TfrmPreview& preview)>;
GridPreviewHandler setGridPreviewHandler(GridPreviewHandler handler);
void runGridPreview(TfrmPreview& preview);

} // namespace zelvar::sqleditor
