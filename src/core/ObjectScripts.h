#pragma once
// The script of one object by the image code of an object list (0 table, 1 index,
// 2 view, 3 and 6-11 stored source, 12 trigger, 13 sequence, 14 cluster, 15 synonym, 20 library), with the
// [DefOutput] choices for grants, indexes, the view's column list and FORCE. Other codes, and an object whose
// definition cannot be read, give no line.
#include <QString>
#include <QStringList>

// What the script holds beside the object's own definition.
struct TObjectScriptOptions {
    bool Indexes = false;    // a table's indexes
    bool Grants = false;     // the object's grants
    bool ViewColumns = true; // a view's column list
    bool Force = true;       // CREATE OR REPLACE FORCE VIEW
    bool SourceHeader = false; // the stored source's header lines
    // The [DefOutput] choices, with or without the source's header lines.
    static TObjectScriptOptions FromSettings(bool sourceHeader);
};

QStringList GetObjectScript(const QString& Owner, const QString& Name, int Image);
QStringList GetObjectScript(const QString& Owner, const QString& Name, int Image,
                            const TObjectScriptOptions& Options);
