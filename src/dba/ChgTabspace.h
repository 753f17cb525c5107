#pragma once
// TfrmChgTabspace: the modal dialog that moves the tables chosen in the object browser to
// another tablespace, or rebuilds the chosen indexes there, one statement per object.
// A failing object is logged and the user decides whether the rest goes on; the closing
// message says how many objects were not moved.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

class TfrmChgTabspace : public QDialog {
public:
    explicit TfrmChgTabspace(QWidget* owner = nullptr);

    // Owner-qualified, quoted object names ("OWNER"."NAME").
    void SetObjectNames(const QStringList& Names) { FObjectNames = Names; }
    // 0 tables, any other value indexes.
    void SetObjectType(int Type) { FObjectType = Type; }

    QLabel* lblOutputType = nullptr;
    QLabel* lblNote = nullptr;
    QComboBox* cmbTableSpace = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;

    // The statement that moves one object to the tablespace.
    static QString MoveStatement(int ObjectType, const QString& Object, const QString& Tablespace);
    void btnOKClick();
    // The objects the last run did not move (failed, or left after the user stopped).
    int NotMoved() const { return FNotMoved; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList FObjectNames;
    int FObjectType = 0;
    int FNotMoved = 0;
};
