#pragma once
// TfrmSubClassMDIForm: the base of the object editor windows. It holds the database
// object the editor works on (owner, name, object-type code, mode "N" new, "C" copy,
// "E" edit), the editor's generated statements and compile errors, and derives the
// window caption from the object. Descendants build their controls in ClientPanel,
// under the top panel with the close button and the owner and name boxes.
#include "BaseClassMDIForm.h"

#include "core/DictionaryRecords.h"

#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class TfrmSubClassMDIForm : public TfrmBaseClassMDIForm {
public:
    // Stores the object, then builds the form. The descendant's constructor ends
    // with its own FormCreate (or this one).
    TfrmSubClassMDIForm(QWidget* owner, const QString& objectOwner, const QString& objectName, int objectType,
                        const QString& mode);
    ~TfrmSubClassMDIForm() override;

    QString FMode;
    QString FOwnerName;
    QString FObjectName;
    int FObjectType = 0;
    // The generated statements, and the compile errors, while the window exists.
    QStringList FStatementList;
    QList<TErrorsInfo> FErrorList;

    // Form controls.
    QWidget* pnlEditorButton;
    QPushButton* btnClose;
    QLabel* lblOwnerName;
    QLineEdit* InpOwnerName;
    QLabel* lblObjectName;
    QLineEdit* InpObjectName;
    QPushButton* btnHelp;
    QWidget* ClientPanel;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    QString GetWindowCaption() const;
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool FShown = false;
    bool FSubDestroyed = false;
};
