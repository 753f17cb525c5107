#pragma once
// The SQL guide page of the side pane: the topics of TELO.GUD chosen by category and
// filter, shown as read-only text that can be copied and printed.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QColor;
class QsciScintilla;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class TEditorEx;
class TListViewEx;
class TfrmSQLEditor;

class TSqlGuidePage : public QWidget {
public:
    TSqlGuidePage(TfrmSQLEditor* editor, QWidget* parent);

    TfrmSQLEditor* Editor;
    QLabel* lblCategory;
    QComboBox* InpCategory;
    QLabel* lblCategoryFilter;
    QComboBox* InpCategoryFilter;
    TListViewEx* lvGuide;
    QSplitter* HSplitter5;
    QLabel* lblSelGuid;
    TEditorEx* GuideText;
    QMenu* GuideTextPopup;
    QAction* Print3;
    QAction* Copy3;
    QAction* SelectAll3;

    bool CategoriesLoaded = false;
    QString ShownTopic;

    void LoadGuideCategories();
    void InpCategoryCloseUp();
    void InpCategoryFilterEnter();
    void InpCategoryFilterCloseUp(const QString& chosen);
    void AddGuideFilterHistory();
    void FillGuideList(const QString& filter);
    void lvGuideChange();
    void GuideTextPopupPopup();
    void Print3Click();
    void Copy3Click();
    void SelectAll3Click();
    // The editor settings of the guide text: the editors' own, without ruler and left bar.
    void ApplyGuideSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FChanging = false;
};

namespace zelvar::sqleditor {
// Prints a text with a title through the program's script printing and its preview.
// Until one is installed the guide's print command stays disabled.
using ScriptPrintHook = std::function<void(QWidget* owner, const QString& title, const QStringList& lines)>;
ScriptPrintHook setScriptPrintHook(ScriptPrintHook hook);

// The reference address for a server version text ("11.2.0.1.0": 11 or later the
// third, 10 the second, else the first address).
QString syntaxSearchAddress(const QString& serverVersion);
void btnJumpOtnClick();

// The indicator that colours the guide's bracketed texts ("＜表名＞").
constexpr int GuideBracketIndicator = 20;
// Colours every text from an opening bracket to the next closing one on its line
// (brackets included) in the colour, over the editor's whole text.
void colourBracketTexts(QsciScintilla* editor, QChar open, QChar close, const QColor& color);
} // namespace zelvar::sqleditor
