#pragma once
// The small images of the side pane's lists and trees, by the image numbers the lists
// store: object-type codes (0 table, 2 view, 15 synonym), the key mark and the guide
// topic, the folder and file images of the file trees, and the image of the recent-file
// menus' "履歴削除(&C)..." item.
#include <QIcon>

enum : int {
    siKey = 1,
    siDeleteHistory = 39,
    siGuideTopic = 158,
    siClosedFolder = 1000,
    siOpenFolder = 1001,
    siFile = 1002,
};

QIcon sidePaneIcon(int index);
