#pragma once
// TfrmNewObject ("新規作成"): the kind of object to create, picked from a tree of the
// object types below "スキーマ". The result is the picked node's image: a type code.
#include <QDialog>

class QPushButton;
class QTreeWidget;

class TfrmNewObject : public QDialog {
public:
    explicit TfrmNewObject(QWidget* owner = nullptr);

    QTreeWidget* ObjectTree;
    QPushButton* btnOK;
    QPushButton* btnClose;
    QPushButton* btnHelp;

    // The image index of the selected node (-1 without one).
    int SelectedImage() const;

    void ObjectTreeClick();
    void btnOKClick();
};
