#pragma once
// The bookmark bar of the main window: the database objects one logon user keeps at
// hand, read from that user's .BMK file after each connect and written back at
// disconnect. TfrmMain's bookmark members (Main.h) are built in BookmarkBar.cpp.
#include <QIcon>
#include <functional>

namespace zelvar::shell {

// The image of an object-type code (27 and 28: the two kinds of dictionary entry),
// installed by the unit that draws the object images; none when empty.
std::function<QIcon(int image)>& bookmarkImages();

} // namespace zelvar::shell
