// The new-object and table-copy dialogs: what they propose, when OK takes effect and
// what the caller reads.
#include "TestSupport.h"
#include "shell/HelpRecorder.h"

#include "browser/NewObject.h"
#include "browser/TableCopy.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

TEST(BrowserCmdsDialogs, NewObjectOffersTheTypesAndNeedsAClickedType)
{
    TfrmNewObject dialog;
    dialog.show();
    QTreeWidgetItem* root = dialog.ObjectTree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("スキーマ"));
    ASSERT_EQ(root->childCount(), 22);
    for (int code = 0; code <= 21; ++code)
        EXPECT_EQ(root->child(code)->text(0), ObjectTypeCaption(code));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    // Enter at once does nothing.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_TRUE(dialog.isVisible());
    // A click on the root keeps the button off, and a double click leaves the dialog open.
    dialog.ObjectTree->setCurrentItem(root);
    dialog.ObjectTreeClick();
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    emit dialog.ObjectTree->itemDoubleClicked(root, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // Moving with the keys leaves the button as it is; a click on a type enables it.
    dialog.ObjectTree->setCurrentItem(root->child(otSequence));
    EXPECT_FALSE(dialog.btnOK->isEnabled());
    dialog.ObjectTreeClick();
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedImage(), otSequence);
}

TEST(BrowserCmdsDialogs, TableCopyProposesCopyOfTheSourceInItsOwner)
{
    const QStringList saved = UserNameList;
    UserNameList = {QStringLiteral("SCOTT"), QStringLiteral("ZELVAR")};
    {
        TfrmTableCopy dialog;
        UserNameList = {QStringLiteral("SCOTT"),
                        QStringLiteral("ZELVAR")}; // not connected: the reread finds none
        dialog.SetSourceOwner(QStringLiteral("ZELVAR"));
        dialog.SetSourceTable(QStringLiteral("EMP"));
        dialog.show();
        EXPECT_EQ(dialog.lblOld_Owner->text(), QStringLiteral("ZELVAR"));
        EXPECT_EQ(dialog.lblOld_TabName->text(), QStringLiteral("EMP"));
        EXPECT_EQ(dialog.InpNew_TabName->text(), QStringLiteral("Copy_EMP"));
        EXPECT_EQ(dialog.InpNew_Owner->currentText(), QStringLiteral("ZELVAR"));
        EXPECT_FALSE(dialog.InpNew_Owner->isEditable());
        EXPECT_EQ(dialog.CopyOption(), 1);
        {
            zelvar::test::HelpRecorder help;
            dialog.btnHelp->click();
            EXPECT_EQ(help.contexts, QList<int>{38});
        }
        dialog.btnOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        // An owner missing from the list leaves no selection: OK passes an empty owner.
        TfrmTableCopy dialog;
        UserNameList = {QStringLiteral("SCOTT")};
        dialog.SetSourceOwner(QStringLiteral("GONE"));
        dialog.SetSourceTable(QStringLiteral("T"));
        dialog.show();
        EXPECT_TRUE(dialog.InpNew_Owner->currentText().isEmpty());
        dialog.btnCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    UserNameList = saved;
}
