#pragma once
// The script of one object by the image code of an object list (0 table, 1 index,
// 2 view, 3 and 6-11 stored source, 12 trigger, 13 sequence, 14 cluster, 15 synonym, 20 library), with the
// [DefOutput] choices for grants, indexes, the view's column list and FORCE. Other codes, and an object whose
// definition cannot be read, give no line.
#include <QString>
#include <QStringList>

QStringList GetObjectScript(const QString& Owner, const QString& Name, int Image);
