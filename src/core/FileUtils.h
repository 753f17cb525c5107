#pragma once
// File, shell and system utilities: file sniffing and dumping, paths and backup
// names, shared text loading, folders, shell calls, system information, decimal
// rounding, the character-shift scramble pair and the single-instance test.
//
// Paths use "/" as the folder separator.
#include <QString>
#include <QStringList>
#include <stdexcept>

class QFont;
class QIcon;
class QWidget;

// A file that could not be opened for reading.
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files and paths.
// 3 text, 2 bitmap, 1 JPEG, 0 another binary file. Raises EFOpenError.
int GetGraphicFileKind(const QString& fileName);
// Whether the first 255 bytes hold a control byte other than TAB, LF, FF, CR
// and 0x14-0x1F. Raises EFOpenError.
bool IsBinaryFile(const QString& fileName);
// 16 bytes a line: hexadecimal digits, then the printable characters. Raises EFOpenError.
void HexDumpFile(const QString& fileName, QStringList& lines);
// Offers to create a folder that does not exist yet; true when it was created.
bool ConfirmForceFolder(const QString& displayText, const QString& folder);
// The path with a trailing "/" (an empty path stays empty).
QString IncludeBackslash(const QString& path);
// The file's folder, its name without extension, "." and the new extension.
QString ReplaceFileExt(const QString& fileName, const QString& extension);
// The file name without folder and extension.
QString ExtractFileBaseName(const QString& fileName);
// The first free name "path.~N~" (N from 1 to 99); empty, after a message, when all are taken.
QString GetBackupFileName(const QString& fileName);
// Moves an existing file to its backup name; true when it was moved.
bool RenameToBackup(const QString& fileName);
// Reads the Shift-JIS lines of a file that others may have open; false, after a
// message, when it cannot be opened.
bool LoadTextFileShared(const QString& fileName, QStringList& lines);
// Whether the file cannot be opened for reading alone (missing, unreadable, locked).
bool IsFileLocked(const QString& fileName);

// Attribute bits of ListFiles.
enum : int { faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faDirectory = 0x10, faAnyFile = 0x3F };
// Names (no folder) of the entries that the mask "folder/wildcard" finds; folder
// names end in "/" and come only when attributes hold faDirectory.
void ListFiles(const QString& mask, int attributes, QStringList& names);
// The temporary folder, with a trailing "/".
QString GetTempFolder();

// Folder identifiers of GetSpecialFolder.
enum : int {
    CSIDL_DESKTOP = 0x00,
    CSIDL_PROGRAMS = 0x02,
    CSIDL_PERSONAL = 0x05,
    CSIDL_STARTUP = 0x07,
    CSIDL_DESKTOPDIRECTORY = 0x10,
    CSIDL_APPDATA = 0x1A,
    CSIDL_WINDOWS = 0x24,
};
// The folder's path (no trailing "/"); empty for an unknown identifier.
QString GetSpecialFolder(int csidl);

// Shell and system.
// Creates the launcher folder/<name>.desktop for the target; false when it cannot be written.
bool CreateShortcut(const QString& target, const QString& folder);
bool IsInternetConnected();
// The shell's small icon of the file.
bool GetSmallFileIcon(const QString& fileName, QIcon& icon);
// Number of colours of the screen.
qint64 GetScreenColorCount();
// Removes the window's close button.
void DisableCloseButton(QWidget* window);
// Opens a mail to the address in the user's mail program.
bool SendMailTo(const QString& address, const QString& subject, const QString& cc, const QString& bcc,
                const QString& body);
// The mail link SendMailTo opens.
QString MailToText(const QString& address, const QString& subject, const QString& cc, const QString& bcc,
                   const QString& body);
// Starts a program or opens a document; above 32 on success (2: not found, 31: no program).
// A file that is no path may name a program on the search path, with arguments.
int ShellExecuteWait(QWidget* owner, const QString& file, const QString& parameters, const QString& folder,
                     int showCommand);
// Pixel width of the text in the font, including a negative overhang of its last character.
int MeasureTextWidth(QWidget* window, const QString& text, const QFont& font);
bool SetEnvVar(const QString& name, const QString& value);
// Takes the named lock for the rest of the process; true when another holder has it.
bool IsAlreadyRunning(const QString& mutexName);

// Values.
// Rounds to the given number of decimals, halves away from zero.
double RoundDecimal(int decimals, double value);
// Whether the text is a date in the current short date format.
bool IsValidDate(const QString& text);
// Every Shift-JIS byte plus one / minus one (modulo 256).
QString ScrambleText(const QString& text);
QString UnscrambleText(const QString& text);
