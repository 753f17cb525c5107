/*
 * Builds the scripts of views, sequences and libraries from the shared dictionary records. Each
 * routine first has a reader fill its record, returns without touching Script when that fails, and
 * then writes the lines, ending each statement with "/". Views append to Script while sequences
 * and libraries replace it.
 */
#include "core/ViewDdl.h"

#include "core/DictionaryReaders.h"
#include "core/ObjectDefinitions.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/ProgramLists.h"
#include "core/RecordLists.h"
#include "core/TableDdl.h"

using namespace zelvar::core;

namespace {

// Compared as text, so a bound has to arrive as plain digits: "1" or 27 nines, Oracle's usual
// limits for an ascending sequence.
bool viewDdlIsDefaultBound(const QString& value)
{
    return value == QLatin1String("1") || value == QString(27, u'9');
}

} // namespace

void GetViewDdl(const QString& Owner, const QString& ViewName, bool WithColumns, QStringList& Script,
                bool WithGrants, bool WithForce)
{
    ColumnDefList.clear();
    if (!GetTableDefinition(Owner, ViewName)) return;
    TObjectInfo info;
    GetObjectInfo(Owner, ViewName, info);
    const QList<TTableDefInfo> columns = ColumnDefList;
    const QString qualified = QualifyObjectName(Owner, ViewName);

    QStringList lines;
    QString first = (WithForce ? QStringLiteral("CREATE OR REPLACE FORCE VIEW ")
                               : QStringLiteral("CREATE OR REPLACE VIEW ")) +
                    qualified;
    if (!WithColumns) {
        lines << first + QStringLiteral(" AS");
    } else {
        lines << first;
        QString line = QStringLiteral("  (");
        bool lineHasItem = false;
        for (const TTableDefInfo& c : columns) {
            const QString item = QuoteObjectName(c.ColumnName) + u',';
            // Wraps the list at 80 characters, the comma counted: a line of 75 and an item of 7
            // would make 82, so a new line starts. The lineHasItem test keeps the first name
            // beside the bracket however long it is.
            if (lineHasItem && line.size() + item.size() > 80) {
                lines << line;
                line = QStringLiteral("   ");
            }
            line += item;
            lineHasItem = true;
        }
        lines << line;
        // The last comma has to go before the bracket is added, since the cut works on the end of
        // the list.
        CutTrailingComma(lines);
        lines.last() += u')';
        lines << QStringLiteral("AS");
    }
    QStringList text;
    GetViewText(Owner, ViewName, text);
    lines << text << QStringLiteral("/");
    addCommentLines(qualified, info.Comments, columns, lines);
    Script << lines;
    if (WithGrants) GetGrantScript(Owner, ViewName, Script);
}

void GetSequenceDdl(const QString& Owner, const QString& SequenceName, QStringList& Script)
{
    if (!GetSequenceInfo(Owner, SequenceName)) return;
    const TSequenceInfo& s = SequenceDefinition;
    // Cleared after the read has succeeded, so a failure keeps the caller's text. Further down, a
    // CacheSize that is zero, empty or not a number converts to 0 and gives NOCACHE.
    Script.clear();
    Script << QStringLiteral("CREATE SEQUENCE ") + QualifyObjectName(Owner, SequenceName)
           << QStringLiteral("INCREMENT BY ") + s.IncrementBy << QStringLiteral("START WITH ") + s.LastNumber
           << (viewDdlIsDefaultBound(s.MaxValue) ? QStringLiteral("NOMAXVALUE")
                                                 : QStringLiteral("MAXVALUE ") + s.MaxValue)
           << (viewDdlIsDefaultBound(s.MinValue) ? QStringLiteral("NOMINVALUE")
                                                 : QStringLiteral("MINVALUE ") + s.MinValue)
           << (s.Cycle ? QStringLiteral("CYCLE") : QStringLiteral("NOCYCLE"))
           << (s.CacheSize.toLongLong() <= 0 ? QStringLiteral("NOCACHE")
                                             : QStringLiteral("CACHE ") + s.CacheSize)
           << (s.Order ? QStringLiteral("ORDER") : QStringLiteral("NOORDER")) << QStringLiteral("/");
}

void GetLibraryDdl(const QString& Owner, const QString& LibraryName, bool WithGrants, QStringList& Script)
{
    if (!GetLibraryFileSpec(Owner, LibraryName)) return;
    QString fileSpec = LibraryDefinition.FileSpec;
    // The path goes into a quoted literal, so a' becomes a''. The change is made on a copy and
    // LibraryDefinition keeps the real path.
    fileSpec.replace(u'\'', QStringLiteral("''"));
    Script.clear();
    Script << QStringLiteral("CREATE OR REPLACE LIBRARY ") + QualifyObjectName(Owner, LibraryName)
           << QStringLiteral("AS '") + fileSpec + u'\'' << QStringLiteral("/");
    if (WithGrants) GetGrantScript(Owner, LibraryName, Script);
}
