// The search-box histories and their "(Clear)" entry.
#include "HistoryCombo.h"

#include "core/SettingsHistory.h"

#include <QComboBox>

namespace zelvar::components {

// An entry that differs from the new text in letter case alone gives way to the new spelling:
// "abc", "x" with "ABC" pushed becomes "ABC", "x".
void pushHistory(QStringList& history, const QString& text)
{
    if (text.isEmpty()) return;
    // Walking from the end keeps the indexes still to visit right after a removeAt.
    for (qsizetype i = history.size() - 1; i >= 0; --i)
        if (history[i].compare(text, Qt::CaseInsensitive) == 0) history.removeAt(i);
    history.prepend(text);
    while (history.size() > kHistoryLimit)
        history.removeLast();
}

void fillHistoryCombo(QComboBox* combo, const QStringList& history)
{
    // Refilling the box changes its edit text, so the text is taken first and put back last, with
    // signals blocked in between.
    const QString text = combo->currentText();
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    combo->addItems(history);
    combo->addItem(zelvar::core::FilterClearItem);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
    combo->blockSignals(blocked);
}

// The lambda keeps the bare history pointer, so the list must outlive the box.
void bindHistoryClear(QComboBox* combo, QStringList* history)
{
    QObject::connect(combo, &QComboBox::activated, combo, [combo, history](int index) {
        if (combo->itemText(index) != zelvar::core::FilterClearItem) return;
        history->clear();
        const bool blocked = combo->blockSignals(true);
        combo->clear();
        combo->addItem(zelvar::core::FilterClearItem);
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
        combo->blockSignals(blocked);
    });
}

} // namespace zelvar::components
