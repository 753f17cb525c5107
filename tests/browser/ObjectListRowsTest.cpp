// What a reader of the object list's rows (a drop target such as the bookmark bar)
// takes from its model: the name, owner and type columns and the image index.
#include "BrowserFixture.h"

#include "shell/WindowOpeners.h"

#include <QStackedWidget>
#include <QTreeView>

using namespace zelvar::test;

namespace {

using ObjectListRows = BrowserFixture;

TEST_F(ObjectListRows, RowsAnswerNameOwnerTypeAndTheImageIndex)
{
    REQUIRE_SERVER();
    open();
    ASSERT_EQ(form->lvObject->objectName(), QStringLiteral("lvObject"));
    const QAbstractItemModel* model = form->lvReport->model();
    select(schemaRoot()->child(0)->child(0));
    const int emp = int(names().indexOf(QStringLiteral("EMP")));
    ASSERT_GE(emp, 0);
    EXPECT_EQ(model->index(emp, 0).data().toString(), QStringLiteral("EMP"));
    EXPECT_EQ(model->index(emp, 1).data().toString(), QStringLiteral("ZELVAR"));
    EXPECT_EQ(model->index(emp, 2).data().toString(), QStringLiteral("TABLE"));
    EXPECT_EQ(model->index(emp, 0).data(zelvar::shell::ImageIndexRole).toInt(), 0);

    select(node(
        {connection()->text(0), QStringLiteral("ディクショナリ"), QStringLiteral("USERディクショナリ")}));
    ASSERT_GT(form->ItemCount(), 0);
    EXPECT_EQ(model->index(0, 0).data(zelvar::shell::ImageIndexRole).toInt(), 27);
}

} // namespace
