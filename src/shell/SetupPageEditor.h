#pragma once
// The editor page (4) of the options dialog: a live sample of the shared editor
// settings, the font and size lists, the colour elements, the display marks, and the
// side pane's start page.
#include "SetupPage.h"

#include <QColor>
#include <QStringList>

class TEditorExProp;

// The editor page (page 4).
TSetupPage* CreateEditorSetupPage(TSetupState& state);

namespace zelvar::shell {

// The fixed-pitch font families of the screen, in the font database's order, without
// vertical ("@") families and without "Courier", "Courier New" and "Lucida Console".
QStringList fixedPitchFontNames();
// The sizes offered for a font family.
QStringList editorFontSizes(const QString& family);

// The colour elements of the page, in the list's order.
const QStringList& editorColorElements();
// The colour an element has in the settings; an invalid colour for an element the
// editor does not draw.
QColor editorElementColor(const TEditorExProp& prop, int element);
// Sets an element's colour; the background (0) also sets the background of every
// coloured text kind and of the find hits.
void setEditorElementColor(TEditorExProp& prop, int element, const QColor& color);
// The colour "既定値に戻す" gives an element.
QColor defaultEditorElementColor(int element);

} // namespace zelvar::shell
