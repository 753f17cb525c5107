// The file dialogs speak Japanese in their columns too: a file's size, kind and date as
// the program's Japanese texts, not in the user's locale.
#include "platform/QtTranslations.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zelvar::test;

TEST(FileDialog, SizesKindsAndDatesShowInJapanese)
{
    zelvar::platform::installQtTranslations(*qApp);
    TempFolder dir;
    {
        // The inner scope closes the file, so all 771 bytes are on disk before the dialog looks at
        // the folder.
        QFile f(dir.file(QStringLiteral("walk.sql")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(771, 'x'));
    }
    QFileDialog dialog(nullptr, QStringLiteral("開く"), dir.path());
    // A native dialog would have no Qt child widgets, and the search for the tree view below would
    // find nothing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    QModelIndex row;
    // The file model fills in the background, so the row may not exist yet. qWaitFor keeps events
    // running until the row turns up or five seconds have passed; the root index is asked for
    // afresh on each try.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < model->rowCount(root); ++r)
                if (model->index(r, 0, root).data().toString() == QLatin1String("walk.sql"))
                    row = model->index(r, 0, root);
            return row.isValid();
        },
        5000));
    const QString size = row.siblingAtColumn(1).data().toString();
    const QString kind = row.siblingAtColumn(2).data().toString();
    const QString date = row.siblingAtColumn(3).data().toString();
    EXPECT_EQ(size, QStringLiteral("771 バイト"));
    EXPECT_FALSE(kind.contains(QStringLiteral("code"))) << kind.toStdString();
    EXPECT_FALSE(kind.isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}$")).match(date).hasMatch())
        << date.toStdString();
    // each column shows its text whole
    QApplication::processEvents();
    // The empty first entry makes the index equal the column number; column 0, the name, is not
    // measured.
    const QString texts[] = {QString(), size, kind, date};
    // The 8 pixels on top of the text's own width leave room for the cell's margins.
    for (int column = 1; column < 4; ++column)
        EXPECT_GE(view->header()->sectionSize(column), view->fontMetrics().horizontalAdvance(texts[column]) + 8)
            << texts[column].toStdString();
    const QString shots = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    // The picture is taken only when the variable names a folder. The resize comes after the width
    // checks, so it cannot affect them.
    if (!shots.isEmpty()) {
        dialog.resize(760, 420);
        QApplication::processEvents();
        dialog.grab().save(shots + QStringLiteral("/file-dialog-japanese.png"));
    }
    dialog.close();
}
