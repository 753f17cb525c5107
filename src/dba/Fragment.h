#pragma once
// TfrmFragment: the modal dialog that lists the extents of one table, index or cluster
// and colours where the segment is fragmented: lime for an extent that does not follow its
// predecessor, red for one in another data file. Opened from the object browser it steps
// up and down the browser's list, keeping the browser's selection in step.
#include <QDialog>
#include <QStyledItemDelegate>

class QFrame;
class QToolButton;
class QPushButton;
class TListViewEx;

class TfrmFragment : public QDialog {
public:
    explicit TfrmFragment(QWidget* owner = nullptr);
    ~TfrmFragment() override;

    void SetOwnerName(const QString& Owner) { FOwner = Owner; }
    void SetObjectName(const QString& Name) { FSegmentName = Name; }
    void SetObjectType(int Type) { FObjectType = Type; }
    void SetShowObjectButtons(bool Show) { FShowObjectButtons = Show; }

    QWidget* pnlNotes = nullptr;
    QWidget* pnlButtons = nullptr;
    QToolButton* btnEnd = nullptr;
    QToolButton* btnRefresh = nullptr;
    QFrame* Bevel2 = nullptr;
    QToolButton* btnUp = nullptr;
    QToolButton* btnDown = nullptr;
    QPushButton* btnPropertie = nullptr;
    TListViewEx* lvFragment = nullptr;

    // The background of a row by its state text (none for the others).
    static QColor RowColor(const QString& Situation);
    void LoadFragment();
    void UpdateButtons();
    // Moves to the browser row above (-1) or below (+1).
    void StepObject(int Delta);
    void btnPropertieClick();
    int BrowserRow() const { return FBrowserRow; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString FOwner, FSegmentName;
    int FObjectType = 0;
    bool FShowObjectButtons = false;
    int FBrowserRow = -1;
    bool FShown = false;
};
