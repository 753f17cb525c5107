#pragma once
// The expression builder: a modal dialog in which the user composes one expression of
// the design grid from operator buttons, the user's tables, views and synonyms with
// their columns, and the function and operator categories of TELO.BLD.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TEditorEx;

class TfrmBuilder : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBuilder(QWidget* owner = nullptr);

    TEditorEx* Editor;
    QTreeWidget* ObjectTree;
    QListWidget* lbValue;
    QLabel* lblHint;
    QPushButton *btnOK, *btnClose;
    QSplitter *VSplit, *HSplit;
    QMenu* EditorPopup;
    QAction *Undo1, *Redo1, *Cut1, *Copy1, *Paste1, *SelectAll1, *Option1;

    // The text put into the editor when the dialog shows, and the editor's text.
    void SetExpression(const QString& text);
    QString Expression() const;

    void FormCreate();
    void FormShow();
    // Inserts at the caret with the blanks its neighbours need.
    void InsertAtCaret(const QString& text);
    // The caret as a character offset in the whole text.
    int CaretOffset() const;
    void SetCaretOffset(int offset);
    void ExpandRoot(QTreeWidgetItem* root);
    void ObjectTreeChange();
    void lbValueClick();
    void lbValueDblClick();
    void EditorPopupPopup();

    // The file of the categories: TELO.BLD in the base folder.
    static QString BuilderFileName();
    // A category's entries: listed text, inserted text, description.
    struct TBuilderItem {
        QString Caption, Insert, Description;
    };
    static QList<TBuilderItem> ReadCategory(const QString& section);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The root a node hangs under (the node itself for a root), and its kind.
    QTreeWidgetItem* rootOf(QTreeWidgetItem* item) const;
    bool isObjectRoot(QTreeWidgetItem* root) const;
    QString FExpression;
    bool FShown = false;
};
