// The administration windows carry icons of their own from their creation on, before the
// main window's task bar takes a window's icon for its tab: not the toolkit's default
// logo, and no two alike.
#include "DbaFixture.h"

#include "dba/DatabaseInfo.h"
#include "dba/ExtentsView.h"
#include "dba/NlsPara.h"
#include "dba/ObjectWatchWindow.h"
#include "dba/SessionMonitor.h"
#include "dba/TabSpaceInfo.h"
#include "dba/UserInfo.h"

#include <QIcon>
#include <QImage>

using namespace zelvar::test;

namespace {

using DbaWindowIcons = DbaFixture;

TEST_F(DbaWindowIcons, EachWindowHasAnIconOfItsOwn)
{
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.emplace_back(new TfrmTabSpaceInfo());
    windows.emplace_back(new TfrmDatabaseInfo());
    windows.emplace_back(new TfrmSessionInfo());
    windows.emplace_back(new TfrmNlsPara());
    windows.emplace_back(new TfrmUserInfo());
    windows.emplace_back(new TfrmObjectWatch());
    windows.emplace_back(new TfrmExtentsView());
    QList<QImage> pictures;
    for (const auto& w : windows) {
        const QIcon icon = w->windowIcon();
        ASSERT_FALSE(icon.isNull()) << w->metaObject()->className();
        const QImage picture = icon.pixmap(16, 16).toImage();
        EXPECT_FALSE(pictures.contains(picture)) << w->metaObject()->className();
        pictures << picture;
    }
}

} // namespace
