#pragma once
// INI files with Windows profile semantics over Shift-JIS text.
//
// - Section and key names are matched without regard to case; the first section
//   and the first key of a name count.
// - A key line is "key=value": the key is the text before the first "=" with
//   surrounding blanks removed, the value is the text after the first "=" with
//   surrounding blanks removed.
// - Lines the program does not know (comments, unknown keys, garbage) are kept,
//   in their place, with their line ends and their bytes as read: Shift-JIS
//   decoding is not a round trip for every byte pair (duplicate code points,
//   invalid pairs), so a line the program did not write goes back to the file
//   byte for byte. New lines end with CR LF.
//
// TIniFile reads the file on every call and writes it on every change;
// TMemIniFile reads it once and writes it on UpdateFile. A failed write raises
// EIniFileError; a missing or unreadable file reads as empty. Every write goes to
// a temporary file ".<name>.XXXXXX" beside the file that is then renamed over it.
//
// An IniWriteBatch gathers the writes to one file: while it is open, every
// TIniFile on that file reads and changes one document in memory (a value is
// readable right after it is written), and the file is written once at its end,
// through the temporary file and rename but without a sync to the disk.
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace zelvar::platform {

// The parsed lines of one INI file.
class IniDocument {
public:
    void parse(const QByteArray& bytes);
    QByteArray serialize() const;
    void clear();

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Value of the key; null QString when the key is absent.
    QString value(const QString& section, const QString& key) const;
    // Returns true when the document changed.
    bool setValue(const QString& section, const QString& key, const QString& value);
    bool eraseSection(const QString& section);
    bool deleteKey(const QString& section, const QString& key);
    QStringList sectionNames() const;
    QStringList keyNames(const QString& section) const;
    QStringList sectionValues(const QString& section) const; // "key=value" lines
    // Lines that are neither blank, a comment, a section header nor "key=value".
    int unreadableLineCount() const;

private:
    enum class Kind { Other, Section, Key };
    struct Line {
        QString text;   // the line without its end
        QByteArray raw; // its bytes: as read, or as the program wrote them
        QByteArray eol; // "\r\n", "\n", "\r" or empty (last line without an end)
        Kind kind = Kind::Other;
        QString name; // section name or key name (trimmed)
        qsizetype valuePos = 0;
    };
    static void classify(Line& line);
    static Line newLine(const QString& text);
    qsizetype findSection(const QString& section) const; // index of the header line, -1
    qsizetype sectionEnd(qsizetype header) const;        // index after the section's last line
    qsizetype findKey(qsizetype header, const QString& key) const;

    std::vector<Line> lines_;
};

class EIniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gathers the changes of a save sequence to one file into a single write (see
// above). Batches on the same file nest; the outermost one writes. The file is
// read when the batch opens.
class IniWriteBatch {
public:
    explicit IniWriteBatch(const QString& fileName);
    // Writes what is still pending; a failure is dropped here (call commit to see it).
    ~IniWriteBatch();
    IniWriteBatch(const IniWriteBatch&) = delete;
    IniWriteBatch& operator=(const IniWriteBatch&) = delete;
    // Writes the changes made so far (outermost batch only); raises EIniFileError.
    void commit();

private:
    QString key_;
};

// Writes the bytes as the file's whole new content: into a temporary file
// ".<name>.XXXXXX" beside it that is renamed over it, so that the file is always
// either the old or the new one; sync also flushes it to the disk first. A folder
// that takes no new files gets the file written in place. Raises EIniFileError.
void replaceFileContents(const QString& fileName, const QByteArray& bytes, bool sync);

// Removes temporary files of our own pattern (".<name>.XXXXXX") left beside the
// file by a write that was interrupted, when they are older than minAgeSeconds
// (a write of another running copy is never that old). Returns how many went.
int removeStaleIniTemporaries(const QString& fileName, int minAgeSeconds = 60);

// Lines of the file that are neither blank, a comment, a section header nor
// "key=value" (see IniDocument::unreadableLineCount); 0 for a missing file.
int unreadableIniLines(const QString& fileName);

// Number of files written by replaceFileContents (every INI write goes through it)
// in this process.
int iniDiskWriteCount();

} // namespace zelvar::platform

// The common reading and writing interface of both INI classes.
class TCustomIniFile {
public:
    explicit TCustomIniFile(const QString& fileName);
    virtual ~TCustomIniFile();
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const QString& FileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    void WriteString(const QString& section, const QString& ident, const QString& value);
    // Decimal (or "$"/"0x" hexadecimal) 32-bit integer; anything else gives def.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    void WriteInteger(const QString& section, const QString& ident, int value);
    // Any integer, not 0 is true; anything else gives def. Written "1" or "0".
    bool ReadBool(const QString& section, const QString& ident, bool def) const;
    void WriteBool(const QString& section, const QString& ident, bool value);

    // Key names of the section, in file order.
    void ReadSection(const QString& section, QStringList& strings) const;
    // Section names, in file order.
    void ReadSections(QStringList& strings) const;
    // "key=value" lines of the section.
    void ReadSectionValues(const QString& section, QStringList& strings) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);
    // Writes pending changes (TMemIniFile) and flushes the file to the disk.
    virtual void UpdateFile() = 0;

protected:
    // Called before every read (TIniFile reloads the file) and after every change.
    virtual void beforeAccess() const {}
    virtual void afterChange() {}
    void loadFromDisk() const;
    void saveToDisk(bool sync) const;

    mutable zelvar::platform::IniDocument doc_;

private:
    QString fileName_;
};

// Reads the file on every call and writes it after every change.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(const QString& fileName);
    void UpdateFile() override;

protected:
    void beforeAccess() const override;
    void afterChange() override;
};

// Keeps the file in memory; changes reach the disk on UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(const QString& fileName);
    void UpdateFile() override;
    // Whether changes are waiting for UpdateFile.
    bool Modified() const { return modified_; }

protected:
    void afterChange() override { modified_ = true; }

private:
    bool modified_ = false;
};

// Parses a 32-bit integer the way the INI readers do: optional blanks, a sign,
// decimal digits, or "$" / "0x" and hexadecimal digits.
bool parseIniInteger(const QString& text, int& value);
