#pragma once
// TDBGridFrame: the reusable result grid: a data grid over one query with a bar of
// record buttons, a record-number box and a marker text, the record commands, search,
// column-comment hints, editing kept as cached changes with their commit and
// rollback, and the asking of a statement's variables before it runs.
#include "shell/InpBind.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QSpinBox;
class QToolButton;
class TDBGridPrinter;
class TDBSearch;
class TDataSourceEx;
class TOCIQuery;
class TOCIUpdateSQL;
class TVDBGrid;

class TDBGridFrame : public QWidget {
public:
    explicit TDBGridFrame(QWidget* owner = nullptr);
    ~TDBGridFrame() override;

    // --- parts of the frame (object names as given) -----------------------------------
    QWidget* pnlDBGrid;
    TVDBGrid* DBGrid;
    QWidget* pnlScrollButton;
    QToolButton* btnFirst;
    QToolButton* btnPrior;
    QToolButton* btnNext;
    QToolButton* btnLast;
    QToolButton* btnInsert;
    QToolButton* btnDelete;
    QLabel* lblMarker;
    QToolButton* btnClear;
    QSpinBox* InpRecNo;
    QLineEdit* InpMarker;
    TOCIQuery* qyTableView;
    TOCIUpdateSQL* upTableView;
    TDataSourceEx* dsTableView;
    TDBSearch* DbSearch;
    QMenu* IndicatorPopup;
    QAction* RecCopy1;
    QAction* RecPaste1;
    QAction* RecInsert1;
    QAction* RecDelete1;
    QMenu* MarkerPopup;
    QAction* mnuCut1;
    QAction* mnuCopy1;
    QAction* mnuPaste1;
    QAction* mnuOption1;
    QAction* mnuHelp1;
    QAction* CopyTabFormat1;
    QAction* CopyTabFormat2;
    QAction* CopyCsvFormat1;
    QAction* CopyCsvFormat2;
    TDBGridPrinter* DBGridPrinter;

    // --- own fields ------------------------------------------------------------------------
    QString OwnerName;
    QString TableName;
    bool FitToTitles = false;
    // "INSERT" while a record insert started from the frame is pending.
    QString LastRecordCommand;
    QString PrintTitle;
    QString PrintStamp;

    void SetOwnerName(const QString& value) { OwnerName = value; }
    void SetTableName(const QString& value) { TableName = value; }
    void SetFitToTitles(bool value) { FitToTitles = value; }
    // Applies the program's data-sheet settings to the frame's grid and query.
    static void ApplyGridSettings(TDBGridFrame* frame);

    // 1 first, 2 prior, 3 next, 4 last, 5 insert, 6 delete the selected rows.
    void MoveRecord(int number);
    void FindRecord();
    void FindNextRecord();
    // Puts the query into edit mode and clears the current column's field (NULL).
    void SetFieldNull();
    void CommitTransaction();
    void RollbackTransaction();

    // Asks the values of the statement's variables (the substitution variables already
    // in names, then the query's parameters) and sets the parameters; false when the
    // user cancelled. isBlock: PL/SQL block or stored code, whose parameters go NULL.
    bool AskBindVariables(uint8_t isBlock, TBeforeBindList& values, QStringList& names);
    static void ClearBindInfoList(TBeforeBindList& values);

    // --- handlers ----------------------------------------------------------------------------
    void qyTableViewAfterOpen();
    void qyTableViewAfterScroll();
    void qyTableViewAfterPost();
    void DBGridEditButtonClick();
    // False when the key is to be dropped (it never is: a read-only logon only warns).
    bool DBGridKeyPress(const QString& text);
    // Grid client coordinates.
    void DBGridMouseDown(Qt::MouseButton button, const QPoint& pos);
    void DBGridMouseMove(const QPoint& pos);
    void InpRecNoKeyPress();
    void btnFirstClick(QToolButton* sender);
    void IndicatorPopupPopup();
    void RecCopy1Click();
    void RecInsert1Click(QAction* sender);
    void InpMarkerChange();
    void btnClearClick();
    void MarkerPopupPopup();
    void mnuCut1Click();
    void mnuCopy1Click();
    void mnuPaste1Click();
    void mnuOption1Click();
    void mnuHelp1Click();

    // --- copy, paste, print and export (ResultCopy.cpp) --------------------------------------
    // Kind 1 TAB, 2 TAB with a title line, 3 comma, 4 comma with a title line.
    void CopyRecords(TVDBGrid* grid, int kind);
    QString GetFieldNamesLine(bool comma) const;
    void CopyAllRows(QStringList& lines, bool comma);
    void CopySelectedRows(QStringList& lines, bool comma);
    // Inserts one record per line of the clipboard text (TAB-separated values).
    void PasteRecords(TVDBGrid* grid);
    void PrintGrid(const QString& title);
    void PreviewGrid(const QString& title);
    // 1 HTML, 2 spreadsheet, 3 CSV, 4 text, 5 XML, 6 the query XML layout.
    void ExportToFile(int kind, const QString& fileName);
    void CopyTabFormat1Click(QAction* sender);
    void RecPaste1Click();
    void DBGridPrinterHeader(QObject* sender, int& page, int width, int yPos);
    void DBGridPrinterFooter(QObject* sender, int& page, int width, int yPos);
    // The ROWID text of the current record's row (empty without a ROWID column).
    QString CurrentRowId() const;

    // Called on the GUI thread after the query opened or moved to another record.
    std::function<void()> OnRecordMove;

    // The hint the grid shows now (a column comment over a title), empty when none.
    QString GridHint() const { return FGridHint; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void showRecNo();
    void searchRecord(bool next);
    void deleteSelectedRows();
    void prepareUpdates();
    void buildOutputParts();
    void appendRowText(QString& out, bool comma) const;

    QString FGridHint;
};
