// The tablespace move dialog.
#include "dba/ChgTabspace.h"

#include "core/EventLog.h"
#include "core/StatementExec.h"
#include "core/StorageAdmin.h"
#include "core/StrUtils.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/MessageBox.h"
#include "shell/HelpBinding.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

// Builds the controls and fills the tablespace list. The object names and their type arrive later
// through the setters, so nothing here may depend on them.
TfrmChgTabspace::TfrmChgTabspace(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmChgTabspace"));
    setWindowTitle(QStringLiteral("表領域の変更"));
    auto* layout = new QHBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("GraphicPanel1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    picture->setMinimumWidth(64);
    layout->addWidget(picture);
    auto* body = new QVBoxLayout;
    lblOutputType = new QLabel(this);
    lblOutputType->setObjectName(QStringLiteral("lblOutputType"));
    QFont bold = lblOutputType->font();
    bold.setBold(true);
    lblOutputType->setFont(bold);
    lblNote = new QLabel(QStringLiteral("新しい表領域名を指定し、開始ボタンを押して下さい。"), this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    body->addWidget(lblOutputType);
    body->addWidget(lblNote);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("表領域名："), this);
    cmbTableSpace = new QComboBox(this);
    cmbTableSpace->setObjectName(QStringLiteral("cmbTableSpace"));
    cmbTableSpace->setMinimumWidth(220);
    cmbTableSpace->setMaxVisibleItems(20);
    label->setBuddy(cmbTableSpace);
    row->addWidget(label);
    row->addWidget(cmbTableSpace, 1);
    body->addLayout(row);
    body->addStretch(1);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("開始"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addStretch(1);
    for (QPushButton* b : {btnOK, btnCancel, btnHelp})
        buttons->addWidget(b);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    QStringList names;
    if (GetTablespaceNames(names, true)) cmbTableSpace->addItems(names);
    // Adding items to an empty combo box selects the first one. The choice is taken back so that
    // the user has to pick a target, which btnOKClick checks.
    cmbTableSpace->setCurrentIndex(-1);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    // The tablespace help, which covers moving objects between tablespaces.
    connect(btnHelp, &QPushButton::clicked, this, [this] { zelvar::shell::showHelpContext(this, 100); });
}

void TfrmChgTabspace::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Set when the dialog is shown and not in the constructor, because FObjectType is known by
    // then.
    lblOutputType->setText(
        QStringLiteral("選択された%1の表領域を変更します。")
            .arg(FObjectType == 0 ? QStringLiteral("テーブル") : QStringLiteral("インデックス")));
}

// Object goes in as it is and must already be quoted, while the tablespace is quoted here: type 0,
// "A"."B" and USERS give ALTER TABLE "A"."B" MOVE TABLESPACE "USERS". Both texts are filled in by
// one arg call, so a %1 or %2 inside a name is not replaced in turn.
QString TfrmChgTabspace::MoveStatement(int ObjectType, const QString& Object, const QString& Tablespace)
{
    return (ObjectType == 0 ? QStringLiteral("/* Zelvar */ ALTER TABLE %1 MOVE TABLESPACE %2")
                            : QStringLiteral("/* Zelvar */ ALTER INDEX %1 REBUILD TABLESPACE %2"))
        .arg(Object, DoubleQuoteStr(Tablespace));
}

// Runs one statement per object, so a failure concerns that object alone and those moved before it
// stay moved. The wait cursor is a stack in Qt: every set in this method needs its restore, also
// on the way through the error branch.
void TfrmChgTabspace::btnOKClick()
{
    if (cmbTableSpace->currentIndex() < 0) {
        ShowMsg(QStringLiteral("表領域が選択されていません！"), 2);
        return;
    }
    const QString tablespace = cmbTableSpace->currentText();
    const bool tables = FObjectType == 0;
    int moved = 0;
    // One query object serves the whole loop; it is closed before each new text is set.
    std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString& object : FObjectNames) {
        try {
            q->Close();
            q->SQL.SetText(MoveStatement(FObjectType, object, tablespace));
            q->ExecSQL();
            // Counted right after the statement succeeded; the closing message and FNotMoved are
            // worked out from this number.
            ++moved;
            WriteEventLog(
                0, tables ? QStringLiteral("ALTER TABLE") : QStringLiteral("ALTER INDEX"),
                object +
                    (tables ? QStringLiteral("(MOVE TABLESPACE ") : QStringLiteral("(REBUILD TABLESPACE ")) +
                    tablespace + QLatin1Char(')'));
        } catch (const EDatabaseError& e) {
            WriteEventLog(2, QStringLiteral("表領域変更"), e.Message());
            // the question names what failed, so that the user can judge whether to go on
            QApplication::restoreOverrideCursor();
            const int answer = ConfirmYesNo(object + QStringLiteral("\r\n") + e.Message() +
                                            QStringLiteral("\r\n\r\n処理を続行しますか？"));
            // Put back before the answer is tested, so that leaving the loop here meets the same
            // single restore after it as a normal end does.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (answer != zelvar::platform::IDYES) break;
        }
    }
    QApplication::restoreOverrideCursor();
    // Covers failed objects as well as those not tried: with 5 names, 2 moved and a stop at the
    // third, 3 are left.
    FNotMoved = int(FObjectNames.size()) - moved;
    if (FNotMoved == 0)
        ShowMsg(QStringLiteral("表領域を変更しました。"), 0);
    else
        ShowMsg(QStringLiteral(
                    "%1 個のオブジェクトの表領域を変更できませんでした。（変更したオブジェクト：%2 個）")
                    .arg(FNotMoved)
                    .arg(moved),
                2);
    // The dialog closes as accepted even when objects were left behind; a caller that needs to
    // know asks NotMoved().
    accept();
}
