#pragma once
// TfrmColumnFind: finds the columns of one schema whose names begin with, or contain,
// a search text ("[schema.]column"), lists them with their data type, owner and table,
// and opens the data or the property window of a found column's table or view.
#include "shell/BaseClassMDIForm.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TListViewEx;

class TfrmColumnFind : public TfrmBaseClassMDIForm {
public:
    explicit TfrmColumnFind(QWidget* owner = nullptr);
    ~TfrmColumnFind() override;

    // Searches by the text of InpFilter in the current mode.
    void btnFilterClick();
    // 1 prefix, 2 substring (the program-wide [Default] FilterType2).
    void SetFilterMode(int mode);
    void OpenSelected();
    void ShowSelectedProperties();
    void UpdateButtons();
    int Count() const { return FCount; }

    QLineEdit* InpFilter;
    QToolButton* btnFilter;
    QMenu* FilterPopup;
    QAction* FaindFront1;
    QAction* FaindPart1;
    QToolButton* btnOpen;
    QToolButton* btnPropertie;
    QToolButton* btnHelp;
    QToolButton* btnEnd;
    TListViewEx* ColumnListView;
    QMenu* ListPopup;
    QAction* Open1;
    QAction* Property1;
    QAction* ListCopy1;
    QLabel* StatusText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void ShowHelp();

    bool FInterrupt = false;
    int FCount = 0;
    bool FDestroyed = false;
};

namespace zelvar::browser {
// The owner and the LIKE pattern (quoted, inner quotes doubled) of a search text for
// the mode; an empty pattern when there is nothing to search.
void columnFindPattern(const QString& text, int mode, const QString& logonUser, QString& owner,
                       QString& pattern);
// Registers TfrmColumnFind with the window openers.
void registerColumnFindWindow();
} // namespace zelvar::browser
