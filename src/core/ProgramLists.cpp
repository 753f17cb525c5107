/*
 * Keeps lists and column orders that several windows share, together with small text, size and
 * system helpers. The lists are plain globals without locking, so their callers have to keep to
 * one thread. SortListViewByColumn flips an entry of ColumnSortOrders and reorders the rows
 * through CompareListViewColumn, and ResetColumnSortOrders restores the starting state. The memory
 * query takes its figures from the Linux /proc files.
 */
#include "ProgramLists.h"

#include "FileUtils.h"
#include "Settings.h"
#include "ShellHooks.h"
#include "StrUtils.h"
#include "platform/DateTime.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

// Form is a QPointer, so it turns null when its window is destroyed, while the entry itself stays
// until it is removed.
QList<TTaskBar> TaskBarList;
QList<TFileExtInfo> FileExtList;
QList<TClipbrdInfo> ClipboardHistory;
// One array serves every list view that is sorted here, so an order left by one view carries over
// to the next until ResetColumnSortOrders runs.
std::array<int, 11> ColumnSortOrders = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The index is not checked and must lie within the list; the reference holds only until the list
// changes.
TTaskBar& GetTaskBarItem(int index)
{
    return TaskBarList[index];
}

int IndexOfTaskBarForm(const QWidget* form)
{
    for (qsizetype i = 0; i < TaskBarList.size(); ++i)
        if (TaskBarList[i].Form == form) return static_cast<int>(i);
    return -1;
}

void ClearTaskBarList()
{
    TaskBarList.clear();
}

void ClearFileExtList()
{
    FileExtList.clear();
}

void AddClipboardHistory(const QString& text)
{
    ClipboardHistory.append({FormatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), Now()), text});
}

void ClearClipboardHistory(QList<TClipbrdInfo>& list)
{
    list.clear();
}

namespace {

QString columnText(const QTreeWidgetItem* item, int column)
{
    return item ? item->text(column) : QString();
}

} // namespace

// The sign is normalised to -1, 0 or 1 because the sort multiplies it by the order. A null item
// counts as empty text.
int CompareListViewColumn(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2, int column)
{
    const int r =
        QString::localeAwareCompare(columnText(item1, column).toLower(), columnText(item2, column).toLower());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void SortListViewByColumn(QTreeWidget* listView, int column)
{
    if (!listView || column < 0 || column >= static_cast<int>(ColumnSortOrders.size())) return;
    ColumnSortOrders[column] = -ColumnSortOrders[column];
    // The entry is +1 after a reset and turns to -1 on the first click, which sorts
    // ascending; the next click on the same column sorts descending.
    const int order = -ColumnSortOrders[column];
    QList<QTreeWidgetItem*> items;
    // Taking from the front keeps the present order, which the stable sort then preserves among
    // rows with equal text.
    while (listView->topLevelItemCount() > 0)
        items << listView->takeTopLevelItem(0);
    std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        // Equal texts give 0 and so false in both directions, as std::stable_sort requires of its
        // comparison.
        return CompareListViewColumn(a, b, column) * order < 0;
    });
    listView->addTopLevelItems(items);
}

void ResetColumnSortOrders()
{
    ColumnSortOrders.fill(1);
}

QString QualifyForCaption(int mode, const QString& owner, const QString& name)
{
    // The owner comparison is case-sensitive, and a mode other than 1 gives the bare name.
    if (mode == 1 && owner != CurrentUser) return owner + u'.' + name;
    return name;
}

std::int64_t BytesToKiloBytes(double bytes)
{
    // Truncates towards zero: 2047 bytes give 1.
    return static_cast<std::int64_t>(std::trunc(bytes / 1024));
}

namespace {

double sizeInUnit(double bytes)
{
    // The MB figure is derived from the already rounded KB figure: 1500000 bytes become 1464.844
    // KB and then 1.431 MB.
    double v = RoundDecimal(3, bytes / 1024);
    if (OptSizeUnit == 0) v = RoundDecimal(3, v / 1024);
    return v;
}

} // namespace

QString FormatByteSize(double bytes)
{
    return FormatFloat(QStringLiteral("##0.000"), sizeInUnit(bytes));
}

QString FormatByteSizeInt(double bytes)
{
    return FormatFloat(QStringLiteral("##0"), sizeInUnit(bytes));
}

// Picks the largest unit that fits: 2097152 gives 2 with unit 0, 1572864 gives 1536 with unit 1,
// and 1500 gives 1500 with unit 2.
void SplitStorageSize(std::int32_t bytes, int& value, int& unit)
{
    constexpr std::int32_t MB = 1048576, KB = 1024;
    if (bytes == 0) {
        unit = -1;
        value = 0;
    } else if (bytes >= MB) {
        if (bytes % MB == 0) {
            unit = 0;
            value = bytes / MB;
        } else {
            unit = 1;
            value = bytes / KB;
        }
    } else if (bytes >= KB && bytes % KB == 0) {
        unit = 1;
        value = bytes / KB;
    } else {
        unit = 2;
        value = bytes;
    }
}

QString ExpandEditorTabs(const QString& text)
{
    return TabToSpaces(text, zelvar::core::mainForm().EditorTabWidth());
}

void CutTrailingComma(QStringList& lines)
{
    if (lines.isEmpty()) return;
    QString last = lines.takeLast();
    // Chops whatever character stands last, so the caller must be sure that the line ends in the
    // comma.
    last.chop(1);
    lines.append(last);
}

void CutTrailingAnd(QStringList& lines)
{
    if (lines.isEmpty()) return;
    QString last = lines.takeLast();
    last.chop(4);
    lines.append(last);
}

QStringList EditorStatusPanelTexts(int caretLine, int caretColumn, bool overwrite, bool modified,
                                   bool hasText, bool capsLock, bool numLock)
{
    // Panels 0 and 1 stay empty so that the index equals the panel number. The caret arrives
    // 0-based and is shown 1-based.
    QStringList panels(7);
    panels[2] = QString::asprintf("%5d 行:%5d 桁", caretLine + 1, caretColumn + 1);
    panels[3] = hasText && modified ? QStringLiteral("変更") : QString();
    panels[4] = overwrite ? QStringLiteral("上書") : QStringLiteral("挿入");
    panels[5] = capsLock ? QStringLiteral("CAPS") : QString();
    panels[6] = numLock ? QStringLiteral("NUM") : QString();
    return panels;
}

namespace {

// A "Name:   value kB" line of a /proc status file, in bytes.
std::uint64_t procValue(const QByteArray& text, const char* name)
{
    const QByteArray key = QByteArray(name) + ':';
    // The name must start a line, at the start of the text or after a line break; otherwise it
    // could match inside another name.
    qsizetype at = text.startsWith(key) ? 0 : text.indexOf("\n" + key);
    if (at < 0) return 0;
    if (at > 0) ++at;
    const qsizetype end = text.indexOf('\n', at);
    // A last line without a line break is read to the end of the text.
    QByteArray v = text.mid(at + key.size(), end < 0 ? -1 : end - at - key.size()).trimmed();
    const bool kb = v.endsWith("kB");
    if (kb) v.chop(2);
    // "16384 kB" gives 16777216; text that is not a number gives 0.
    return v.trimmed().toULongLong() * (kb ? 1024 : 1);
}

QByteArray readProc(const char* path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void QueryMemoryStatus(TMemoryStatusEx& status)
{
    status.dwLength = 64;
    const QByteArray mem = readProc("/proc/meminfo");
    status.ullTotalPhys = procValue(mem, "MemTotal");
    status.ullAvailPhys = procValue(mem, "MemAvailable");
    status.ullTotalPageFile = status.ullTotalPhys + procValue(mem, "SwapTotal");
    status.ullAvailPageFile = status.ullAvailPhys + procValue(mem, "SwapFree");
    // With 16000 in total and 4000 available the load is 100 - 25 = 75. The test keeps an
    // unreadable meminfo from causing a division by zero.
    status.dwMemoryLoad =
        status.ullTotalPhys
            ? static_cast<std::uint32_t>(100 - status.ullAvailPhys * 100 / status.ullTotalPhys)
            : 0;
    // The user part of the 64-bit address space and what this process has not used of it.
    status.ullTotalVirtual = std::uint64_t(1) << 47;
    const std::uint64_t used = procValue(readProc("/proc/self/status"), "VmSize");
    // The comparison keeps the unsigned subtraction from wrapping around.
    status.ullAvailVirtual = status.ullTotalVirtual > used ? status.ullTotalVirtual - used : 0;
}

TEditCharCase PasswordCharCaseOf(bool caseSensitive)
{
    return caseSensitive ? ecNormal : ecUpperCase;
}

QString TextBeforeColon(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    return colon < 0 ? QString() : text.left(colon);
}

int GetFilterIndexOfFile(const QString& fileName, const QString& filter)
{
    const QString name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString ext = dot >= 0 ? name.mid(dot).toUpper() : QString();
    const QStringList pieces = filter.split(u'|');
    int count = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i % 2 == 0) ++count;
        // Descriptions are searched as well as patterns. With "SQL|*.sql|All|*.*", "a.sql" gives
        // 1, while "a.txt" matches nothing and gives the pair count 2.
        if (!ext.isEmpty() && pieces[i].toUpper().contains(ext)) return count;
    }
    return count;
}
