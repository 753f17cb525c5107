#pragma once
// The histories of the search boxes: at most 32 texts, the latest first, shown in the
// box's drop-down followed by "(Clear)", which empties the history.
#include <QStringList>

class QComboBox;

namespace zelvar::components {

constexpr int kHistoryLimit = 32;

// Puts the text on top of the history: an entry equal to it without regard to letter
// case goes, and the entry after the 32nd is dropped. An empty text changes nothing.
void pushHistory(QStringList& history, const QString& text);
// Reloads the box's items from the history and "(Clear)", keeping the text typed.
void fillHistoryCombo(QComboBox* combo, const QStringList& history);
// Choosing "(Clear)" in the box empties the history and the box's text.
void bindHistoryClear(QComboBox* combo, QStringList* history);

} // namespace zelvar::components
