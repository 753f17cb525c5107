#pragma once
// An SQL editor window with its design view shown, table windows of the demo schema
// named A, B, ... and the design grid at hand.
#include "sqleditor/SQLEditorFixture.h"

#include "core/SettingsEditor.h"
#include "sqleditor/DesignGrid.h"
#include "sqleditor/JoinLine.h"
#include "sqleditor/QueryDesigner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace zelvar::test {

// Mouse and key events sent as the platform delivers them.
inline void sendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, const QPoint& p)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void sendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}

class DesignGridFixture : public SQLEditorFixture {
protected:
    void SetUp() override
    {
        savedAlias_ = OptBuilderAliasMethod;
        savedEmphasis_ = OptBuilderEmphasis;
        OptBuilderAliasMethod = 1;
        OptBuilderEmphasis = 1;
        SQLEditorFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        editor->ShowDesignView(true);
        area = editor->QBArea;
        grid = zelvar::sqleditor::designGrid(editor);
        ASSERT_NE(grid, nullptr);
    }
    void TearDown() override
    {
        zelvar::sqleditor::setDesignerDialogHandler({});
        SQLEditorFixture::TearDown();
        OptBuilderAliasMethod = savedAlias_;
        OptBuilderEmphasis = savedEmphasis_;
    }
    TQBTable* add(const QString& name, int x = 10)
    {
        return area->AddTable(owner(), name, QRect(x, 10, 0, 0), 0);
    }
    static int indexOf(TQBTable* t, const QString& field)
    {
        for (int i = 0; i < t->FieldList->count(); ++i)
            if (t->FieldList->item(i)->text() == field) return i;
        return -1;
    }
    // A join line from a field of the first table to a field of the second.
    TQBLink* join(TQBTable* a, const QString& fa, TQBTable* b, const QString& fb, int linkType = 0)
    {
        TQBLink* link = area->CreateLink(a, b, indexOf(b, fb), indexOf(a, fa));
        if (link) link->LinkType = linkType;
        return link;
    }
    // Puts a field into the trailing row, as a double click on it does; gives its row.
    int field(TQBTable* t, const QString& name)
    {
        grid->AddField(t, indexOf(t, name));
        return grid->RowCount() - 2;
    }
    QString cell(int col, int row) const { return grid->Cells(col, row); }

    TQBArea* area = nullptr;
    TColumnsGrid* grid = nullptr;

private:
    int savedAlias_ = 0;
    int savedEmphasis_ = 0;
};

} // namespace zelvar::test
