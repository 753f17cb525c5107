#include "EditorCommon.h"

#include "shell/BookmarkBar.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include "core/EventLog.h"
#include "core/Settings.h"
#include "platform/MessageBox.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zelvar::objecteditors {

void setObjectWindowIcon(QWidget* window, int typeCode)
{
    if (const auto& images = zelvar::shell::bookmarkImages())
        window->setWindowIcon(images(typeCode));
    else
        window->setWindowIcon(window->style()->standardIcon(QStyle::SP_FileIcon));
}

EditorToolBar buildEditorToolBar(TfrmSubClassMDIForm* form)
{
    setObjectWindowIcon(form, form->FObjectType);
    EditorToolBar t;
    auto* outer = new QVBoxLayout(form->ClientPanel);
    outer->setContentsMargins(4, 2, 4, 4);
    outer->setSpacing(6);
    t.bar = new QWidget(form->ClientPanel);
    t.bar->setObjectName(QStringLiteral("pnlToolBar"));
    auto* row = new QHBoxLayout(t.bar);
    row->setContentsMargins(0, 0, 0, 0);
    t.btnCompile = new QPushButton(QStringLiteral("作成(&C)"), t.bar);
    t.btnCompile->setObjectName(QStringLiteral("btnCompile"));
    t.btnSql = new QPushButton(QStringLiteral("ＳＱＬ表示(&S)..."), t.bar);
    t.btnSql->setObjectName(QStringLiteral("btnSql"));
    row->addWidget(t.btnCompile);
    row->addWidget(t.btnSql);
    row->addStretch(1);
    outer->addWidget(t.bar);
    t.body = new QVBoxLayout;
    outer->addLayout(t.body, 1);
    // the SQL display window comes with its own unit: the button waits for it
    zelvar::shell::bindCommandTargets(t.btnSql, {QStringLiteral("TfrmScript")});
    return t;
}

QPushButton* addToolBarButton(EditorToolBar& bar, const QString& objectName, const QString& text,
                              const QString& hint)
{
    auto* b = new QPushButton(text, bar.bar);
    b->setObjectName(objectName);
    b->setToolTip(hint);
    auto* row = static_cast<QHBoxLayout*>(bar.bar->layout());
    row->insertWidget(row->count() - 1, b);
    return b;
}

bool refuseReadOnlyLogon()
{
    if (!ReadOnlyLogon) return false;
    ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"), 2);
    return true;
}

bool askCloseCompile(TfrmSubClassMDIForm* form, const std::function<bool()>& compile, bool& saved)
{
    if (!frmMain) return true;
    int button = 0;
    frmMain->AskCompileChanges(form->windowTitle(), button);
    if (button == zelvar::platform::IDCANCEL) return false;
    if (button == zelvar::platform::IDYES && !compile()) return false;
    saved = true;
    return true;
}

void runObjectDialog(const QString& className, QWidget* owner, const QString& objectOwner,
                     const QString& objectName, int typeCode)
{
    const zelvar::shell::WindowClass* cls = zelvar::shell::findWindowClass(className);
    if (!cls || !cls->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = owner;
    args.objectOwner = objectOwner;
    args.objectName = objectName;
    args.typeCode = typeCode;
    cls->showModal(args);
}

QString sqlLiteral(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

DialogButtons addDialogButtons(QWidget* dialog, QBoxLayout* root, const QString& okText,
                               const QString& cancelText)
{
    auto* row = new QHBoxLayout;
    root->addLayout(row);
    row->addStretch();
    DialogButtons b;
    b.ok = new QPushButton(okText, dialog);
    b.ok->setObjectName(QStringLiteral("btnOK"));
    b.ok->setDefault(true);
    b.cancel = new QPushButton(cancelText, dialog);
    b.cancel->setObjectName(QStringLiteral("btnCancel"));
    b.cancel->setAutoDefault(false);
    b.help = new QPushButton(QStringLiteral("ヘルプ(&H)"), dialog);
    b.help->setObjectName(QStringLiteral("btnHelp"));
    b.help->setAutoDefault(false);
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    row->addWidget(b.help);
    return b;
}

} // namespace zelvar::objecteditors
