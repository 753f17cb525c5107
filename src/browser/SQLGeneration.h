#pragma once
// TfrmSQLGeneration: the modal dialog "SQLの作成" that writes a template SELECT, INSERT,
// UPDATE or DELETE for one table, or a SELECT joining several tables of one owner, from
// their columns: the user ticks columns, drops columns into the WHERE and ORDER BY
// lists, and copies the formatted statement or sends it to a new SQL editor.
//
// The statements themselves are built by plain functions (zelvar::browser::sqlgen) over
// the tables, their aliases and the chosen columns, so that they can be checked alone.
#include <QDialog>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidgetItem;
class TListViewEx;
class TPopupButton;

// One column of one of the dialog's tables.
struct TColumnInfo {
    int TableIndex = 0;   // position in the list of tables
    int ImageIndex = 255; // 1 for a primary-key column
    QString ColumnName;
    QString DataType; // data type, plus "(size)" where the type has one
    QString Comments;
};

namespace zelvar::browser::sqlgen {

enum Kind { skSelect = 0, skInsert, skUpdate, skDelete };

// The first of "a" ... "z", "a1", "a2", ... not among the used aliases (any letter case).
QString NextAlias(const QStringList& used);
// The column as the statement names it: quoted where needed, and with several tables
// prefixed by its table's alias and ".".
QString ColumnReference(const QString& columnName, const QString& alias, bool severalTables);
// The bind name: ":w" + the type's first letter + "_" + the name, lower-cased, in double
// quotes where a bare name would not do.
QString BindName(const QString& columnName, const QString& dataType);

// What one statement is built from. Tables and Aliases are in the same positions; the
// columns name their table by that position.
struct Request {
    Kind kind = skSelect;
    QString owner;
    QStringList tables;
    QStringList aliases;
    QList<TColumnInfo> columns; // the checked columns, in list order
    QStringList where;          // condition lines, as the WHERE memo holds them
    QStringList orderBy;        // sort lines
};
// The statement's lines before formatting.
QStringList BuildLines(const Request& request);
// The lines formatted by the shared formatter and joined with CR LF.
QString FormatLines(const QStringList& lines);

} // namespace zelvar::browser::sqlgen

// The WHERE and ORDER BY lists: they take the rows dragged from the column list.
class TSQLGenMemo : public QPlainTextEdit {
public:
    explicit TSQLGenMemo(QWidget* parent = nullptr);
    std::function<void()> OnDropColumns;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static bool fromColumnList(const QObject* source);
};

class TfrmSQLGeneration : public QDialog {
public:
    explicit TfrmSQLGeneration(QWidget* owner = nullptr);
    ~TfrmSQLGeneration() override;

    QGroupBox* rgQueryType;
    QButtonGroup* rgQueryTypeGroup;
    QLabel* lblNote;
    TListViewEx* lvColumns;
    QPushButton* btnSelectAll;
    QSplitter* pnlCondition;
    QWidget* pnlWhere;
    QWidget* pnlOrderBy;
    QPushButton* GraphicPanel1;
    QPushButton* GraphicPanel2;
    TSQLGenMemo* mmWhere;
    TSQLGenMemo* mmOrderBy;
    QPushButton* btnOK;
    TPopupButton* btnSendToEditor;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

    void SetOwnerName(const QString& owner) { FOwnerName = owner; }
    void SetObjectName(const QString& names) { FObjectNames = names; }

    // The tables whose columns could be read, and their aliases, in the same positions.
    const QStringList& Tables() const { return FTables; }
    const QStringList& Aliases() const { return FAliases; }
    const QList<TColumnInfo>& Columns() const { return FColumns; }
    int QueryTypeIndex() const;
    void SetQueryTypeIndex(int index);
    // The column row of a column, or nullptr.
    QTreeWidgetItem* ColumnItem(int tableIndex, const QString& columnName) const;
    // Adds the column of the row to the WHERE or ORDER BY list.
    void AddToWhere(QTreeWidgetItem* item);
    void AddToOrderBy(QTreeWidgetItem* item);

    // The checks before building; false when the user is to go on choosing.
    bool CheckInput();
    // The formatted statement of the current choices.
    QString BuildStatement();

    void FormShow();
    void rgQueryTypeClick();
    void btnSelectAllClick();
    void btnOKClick();
    void btnSendToEditorClick();
    void btnHelpClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void fillColumns();
    void addLine(QPlainTextEdit* memo, const QString& line);
    void dropColumns(bool toWhere);
    QStringList memoLines(const QPlainTextEdit* memo) const;
    QList<TColumnInfo> checkedColumns() const;
    void halveWhere();

    QString FOwnerName;
    QString FObjectNames;
    QStringList FTables;
    QStringList FAliases;
    QList<TColumnInfo> FColumns;
    QStringList FStatement;
    bool FSelectAll = false;
    bool FShown = false;
};

// The dialog while it is shown (null otherwise).
extern TfrmSQLGeneration* frmSQLGeneration;

namespace zelvar::browser {
// Registers TfrmSQLGeneration with the window openers (owner and comma text of table names
// from the arguments).
void registerSQLGenerationDialog();
using SQLGenerationRunner = std::function<int(TfrmSQLGeneration*)>;
// How the dialog is shown modally; tests answer it in place of exec().
SQLGenerationRunner setSQLGenerationRunner(SQLGenerationRunner runner);
} // namespace zelvar::browser
