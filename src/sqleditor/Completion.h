#pragma once
// Code completion of the SQL editor window: the pop-up list plbxEditor at the caret
// (columns after a period, an owner's objects, words by prefix, declared variables) and
// the function reference panel pnlFunction after a function name and "(". The candidates
// come from the program-wide lists the dictionary loader installs; columns and objects
// not read yet are read from the dictionary and appended to them.
#include "core/ComplementItemList.h"
#include "core/DictionaryRecords.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class QFrame;
class QInputMethodEvent;
class QKeyEvent;
class QLabel;
class QPainter;
class QRect;
class QToolButton;
class TEditorEx;
class TExPopupListBox;
class TfrmSQLEditor;

// The kind of the completion open in any window: 0 none, 1 columns, 2 function
// reference, 3 words by prefix, 4 objects of an owner, 5 declared variables.
extern int CompletionKind;

namespace zelvar::sqleditor {

// One candidate: the name and its kind (type) as shown.
struct TCandidate {
    QString Name;
    QString Type;
};

// Appends every item of Items whose name begins with the prefix (compared without
// case, each character of the name upper-cased one unit for one, the prefix as a whole),
// in the items' order: keywords always, other names only once.
void collectPrefixMatches(const TComplementItemList& Items, const QString& Prefix, QList<TCandidate>& Out);
// The variables declared between DECLARE and BEGIN in the text, with their types.
QList<TCandidate> collectDeclaredVariables(const QString& Text);
// Whether the word (up to its first "(") names a PL/SQL data type.
bool isPlsqlDataType(const QString& Word);
// The word that ends at the end of the text (double quotes stripped, a trailing
// period dropped).
QString completionWordBefore(const QString& TextBeforeCaret);

class TCompletion : public QObject {
public:
    explicit TCompletion(TfrmSQLEditor* form);
    ~TCompletion() override;

    TExPopupListBox* plbxEditor;
    QFrame* pnlFunction;
    QLabel* lblFunction;
    QToolButton* btnJumpOtn;

    // The editor's key press: true when the key was taken by completion.
    bool EditorKeyPress(TEditorEx* view, QKeyEvent* event);
    // Whether the key is one that completion takes (for shortcut overrides).
    bool IsCompletionKey(const QKeyEvent* event) const;
    // An input method event of the editor (composition start, text, end): true when
    // it was handled here.
    bool EditorInputMethod(TEditorEx* view, QInputMethodEvent* event);

    void StartCompletion(TEditorEx* view);
    void ListOwnerObjects(const QString& word);
    void ShowCompletionPopup();
    void SizeCompletionList();
    void HideCompletion();
    bool ShowFunctionReference(const QString& word);
    void HideFunctionPanel();
    QString TypedCompletionPrefix(const QString& line, int caret) const;
    void CollectOwnerObjects(const QString& owner);
    void CollectTableColumns(const QString& owner, const QString& table);
    void CollectPrefixMatches(const QString& word);
    void CollectDeclaredVariables(const QString& text);
    void FilterCandidates(const QString& prefix);
    void AddCandidate(const QString& name, const QString& type);

    void plbxEditorShowed();
    void plbxEditorSelected();
    void plbxEditorDrawItem(QPainter* painter, int index, const QRect& rect, bool selected);

    const QList<TCandidate>& Candidates() const { return FCandidates; }
    const QList<TCandidate>& ShownCandidates() const { return FShown; }
    QString Word() const { return FWord; }
    int TextWidth() const { return FTextWidth; }
    bool ListShown() const;

private:
    void clearCandidates();
    void finishCollect();
    void caretMoved();
    void attach(TEditorEx* view);
    void readColumns(const QString& owner, const QString& table);
    void commitPeriod(TEditorEx* view, QInputMethodEvent* event);

    TfrmSQLEditor* FForm;
    QPointer<TEditorEx> FView;
    QList<TCandidate> FCandidates;
    QList<TCandidate> FShown;
    QSet<QString> FNames; // the collected names, for de-duplication
    int FWidestName = 0;
    int FWidestType = 0;
    int FTextWidth = 0;
    QString FWord;
    int FColumn = 0;
    int FRow = 0;
    int FCaretRow = -1; // the caret as last seen by caretMoved
    int FCaretIndex = -1;
    QSet<QString> FOwnersRead;
    int FSelectCount = 0;
    QMetaObject::Connection FCaretConnection;
    // An input method composition is open; the caret where it started.
    bool FComposing = false;
    int FImeRow = 0;
    int FImeColumn = 0;
};

} // namespace zelvar::sqleditor
