#include "SubClassMDIForm.h"

#include "UpperCaseValidator.h"

#include "core/ObjectTypes.h"
#include "core/ProgramLists.h"
#include "core/RecordLists.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmSubClassMDIForm::TfrmSubClassMDIForm(QWidget* owner, const QString& objectOwner,
                                         const QString& objectName, int objectType, const QString& mode)
    : TfrmBaseClassMDIForm(owner), FMode(mode), FOwnerName(objectOwner), FObjectName(objectName),
      FObjectType(objectType)
{
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("SubClassBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlEditorButton = new QWidget(body);
    pnlEditorButton->setObjectName(QStringLiteral("pnlEditorButton"));
    pnlEditorButton->setFixedHeight(28);
    auto* top = new QHBoxLayout(pnlEditorButton);
    top->setContentsMargins(2, 2, 2, 2);
    btnClose = new QPushButton(QStringLiteral("終了(&E)"), pnlEditorButton);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    top->addWidget(btnClose);
    lblOwnerName = new QLabel(QStringLiteral("所有者："), pnlEditorButton);
    lblOwnerName->setObjectName(QStringLiteral("lblOwnerName"));
    InpOwnerName = new QLineEdit(pnlEditorButton);
    InpOwnerName->setObjectName(QStringLiteral("InpOwnerName"));
    InpOwnerName->setValidator(new zelvar::shell::UpperCaseValidator(InpOwnerName));
    lblObjectName = new QLabel(QStringLiteral("名前："), pnlEditorButton);
    lblObjectName->setObjectName(QStringLiteral("lblObjectName"));
    InpObjectName = new QLineEdit(pnlEditorButton);
    InpObjectName->setObjectName(QStringLiteral("InpObjectName"));
    InpObjectName->setValidator(new zelvar::shell::UpperCaseValidator(InpObjectName));
    top->addWidget(lblOwnerName);
    top->addWidget(InpOwnerName, 1);
    top->addWidget(lblObjectName);
    top->addWidget(InpObjectName, 2);
    btnHelp = new QPushButton(QStringLiteral("?"), pnlEditorButton);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setToolTip(QStringLiteral("ヘルプ"));
    btnHelp->setFixedWidth(28);
    top->addWidget(btnHelp);
    layout->addWidget(pnlEditorButton);

    ClientPanel = new QWidget(body);
    ClientPanel->setObjectName(QStringLiteral("ClientPanel"));
    layout->addWidget(ClientPanel, 1);
    setWidget(body);

    connect(btnClose, &QPushButton::clicked, this, &TfrmSubClassMDIForm::btnCloseClick);
}

TfrmSubClassMDIForm::~TfrmSubClassMDIForm()
{
    // The descendants' handlers of the owner and name edits (run when an edit loses the
    // focus) must not run once the descendant's part is gone: the edits leave focus while
    // the window goes and its children are deleted.
    InpOwnerName->disconnect(this);
    InpObjectName->disconnect(this);
    FormDestroy();
}

void TfrmSubClassMDIForm::FormCreate()
{
    FStatementList.clear();
    FErrorList.clear();
    setWindowTitle(GetWindowCaption());
    TfrmBaseClassMDIForm::FormCreate();
}

QString TfrmSubClassMDIForm::GetWindowCaption() const
{
    if (FMode == QLatin1String("N") || FMode == QLatin1String("C"))
        return QStringLiteral("新規") + ObjectTypeCaption(FObjectType);
    if (FMode == QLatin1String("E")) return QualifyForCaption(1, FOwnerName, FObjectName);
    return QString();
}

void TfrmSubClassMDIForm::FormShow()
{
    InpOwnerName->setText(FOwnerName);
    const QString name = FMode == QLatin1String("E") ? FObjectName : QString();
    InpObjectName->setText(name);
    // In mode "N" the name part stays empty; the task bar keeps the creation caption.
    const QString shownName = FMode == QLatin1String("N") ? QString() : FObjectName;
    setWindowTitle(FOwnerName + QLatin1Char('.') + shownName + QStringLiteral(" : ") +
                   ObjectTypeCaption(FObjectType));
}

void TfrmSubClassMDIForm::FormDestroy()
{
    if (FSubDestroyed) return;
    FSubDestroyed = true;
    ClearErrorsInfoList(FErrorList);
    FStatementList.clear();
    TfrmBaseClassMDIForm::FormDestroy();
}

void TfrmSubClassMDIForm::btnCloseClick()
{
    close();
}

void TfrmSubClassMDIForm::showEvent(QShowEvent* event)
{
    TfrmBaseClassMDIForm::showEvent(event);
    if (FShown) return;
    FShown = true;
    FormShow();
}
