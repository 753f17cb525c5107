#pragma once
// The editor pop-up's submenu "ソース変換": one item per template of TELO.CPY in the
// base folder, in file order; an item copies the selection converted by its template.
#include <QString>
#include <functional>

class QMenu;

namespace zelvar::components {

// Refills the menu from TELO.CPY (no items without the file); each item carries its
// index as data and, when chosen, runs CopyAsSourceCode on selection() with its caption,
// a failure reported in an error message.
void BuildSourceConvMenu(QMenu* menu, std::function<QString()> selection);

} // namespace zelvar::components
