#pragma once
// Program-wide lists that several windows share (task bar entries, the file-icon
// cache, the clipboard history) and small helpers used across the windows.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// One entry of the main window's task bar: an open MDI child and its caption.
struct TTaskBar {
    QPointer<QWidget> Form;
    QString Caption;
};
// A file extension and the index of its icon in the main window's file image list.
struct TFileExtInfo {
    QString Extension;
    int ImageIndex = -1;
};
// A captured clipboard text and its time "yyyy/mm/dd hh:nn:ss".
struct TClipbrdInfo {
    QString Time;
    QString Text;
};

extern QList<TTaskBar> TaskBarList;
extern QList<TFileExtInfo> FileExtList;
extern QList<TClipbrdInfo> ClipboardHistory;

TTaskBar& GetTaskBarItem(int index);
// Index of the first entry of the window; -1 when it has none.
int IndexOfTaskBarForm(const QWidget* form);
void ClearTaskBarList();
void ClearFileExtList();
void AddClipboardHistory(const QString& text);
void ClearClipboardHistory(QList<TClipbrdInfo>& list);

// Sort order (+1 or -1) of the list-view columns 0 to 10.
extern std::array<int, 11> ColumnSortOrders;
// Reverses the column's order and sorts the list view by that column.
void SortListViewByColumn(QTreeWidget* listView, int column);
// Compares the texts of the column, ignoring case, in the user's locale: -1, 0 or 1.
int CompareListViewColumn(const QTreeWidgetItem* item1, const QTreeWidgetItem* item2, int column);
void ResetColumnSortOrders();

// Mode 0: the name; mode 1: the name, owner-qualified unless the owner is CurrentUser.
QString QualifyForCaption(int mode, const QString& owner, const QString& name);
std::int64_t BytesToKiloBytes(double bytes);
// KB (or MB when [Default] Size is 0) with three decimals.
QString FormatByteSize(double bytes);
QString FormatByteSizeInt(double bytes);
// A value and a unit code (0 "M", 1 "K", 2 bytes, -1 for 0 bytes) for storage clauses.
void SplitStorageSize(std::int32_t bytes, int& value, int& unit);
// Every TAB as the tab width of the shared editor settings in blanks.
QString ExpandEditorTabs(const QString& text);
// Removes the last character of the last line.
void CutTrailingComma(QStringList& lines);
// Removes the last four characters (" AND") of the last line.
void CutTrailingAnd(QStringList& lines);

// Texts of the editor status bar panels 2 to 6 (index = panel): position,
// modified mark, insert/overwrite, Caps Lock, Num Lock.
QStringList EditorStatusPanelTexts(int caretLine, int caretColumn, bool overwrite, bool modified,
                                   bool hasText, bool capsLock, bool numLock);

// The extended memory status record.
struct TMemoryStatusEx {
    std::uint32_t dwLength = 0;
    std::uint32_t dwMemoryLoad = 0;
    std::uint64_t ullTotalPhys = 0;
    std::uint64_t ullAvailPhys = 0;
    std::uint64_t ullTotalPageFile = 0;
    std::uint64_t ullAvailPageFile = 0;
    std::uint64_t ullTotalVirtual = 0;
    std::uint64_t ullAvailVirtual = 0;
    std::uint64_t ullAvailExtendedVirtual = 0;
};
void QueryMemoryStatus(TMemoryStatusEx& status);

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
TEditCharCase PasswordCharCaseOf(bool caseSensitive);
QString TextBeforeColon(const QString& text);
// 1-based index of the open-dialog filter pair whose pattern holds the file's
// extension; the number of pairs when none does.
int GetFilterIndexOfFile(const QString& fileName, const QString& filter);
