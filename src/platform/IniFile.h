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
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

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
    // The "key=value" lines of the section as sectionValues gives them, taken from the
    // file's bytes in one walk, without the document; false (out empty) when the decoding
    // did not keep the line ends in place, which only the document reads right.
    static bool readSectionValues(const QByteArray& bytes, const QString& section, QStringList& out);
    // Lines that are neither blank, a comment, a section header nor "key=value".
    int unreadableLineCount() const;

private:
    enum class Kind : quint8 { Other, Section, Key };
    // A line, as a place in the file's bytes and in their decoding, until the program
    // writes it; then with text and bytes of its own (in owned_). Plain numbers, so that
    // a file's lines are laid out and moved as one block.
    struct Line {
        qsizetype textPos = 0, textLen = 0; // in text_
        qsizetype rawPos = 0, rawLen = 0;   // in bytes_
        qsizetype own = -1;                 // index in owned_, or -1
        qsizetype namePos = 0, nameLen = 0; // section or key name (trimmed), in the text
        qsizetype valuePos = 0;
        Kind kind = Kind::Other;
        // The first key of its name in the section (set when the section's keys are
        // indexed), the first section of its name.
        mutable bool first = false;
        quint8 eol = 0; // 0 none (last line), 1 CR LF, 2 LF, 3 CR
    };
    struct Owned {
        QString text;
        QByteArray raw;
    };
    // Positions of the first line of each name, found by the name's case-folded hash.
    class NameIndex {
    public:
        // The position of the name, or -1; nameAt(position) gives the name there.
        template <class NameAt> qsizetype find(size_t hash, QStringView name, NameAt nameAt) const;
        // Adds the position unless the name is there; true when it was not.
        template <class NameAt> bool add(size_t hash, QStringView name, qsizetype position, NameAt nameAt);
        // Empties the index and makes room for that many names.
        void reset(qsizetype names);
        qsizetype size() const { return count_; }

    private:
        // Half of the hash and the position: a slot of 8 bytes keeps the table of a large
        // section small.
        static constexpr quint32 Empty = 0xFFFFFFFFu;
        struct Slot {
            quint32 hash = 0;
            quint32 position = Empty;
        };
        void grow();
        std::vector<Slot> slots_; // open addressing, a power of two in size
        qsizetype count_ = 0;
    };
    // A section header and the lines up to the next one. The first section holds the
    // lines before the first header and has no header of its own. Its key names are
    // indexed when a key of it is first looked for (reading one section of a file does
    // not index every other one); until then the lines' first flags of its keys are not
    // set.
    struct Section {
        std::vector<Line> lines;
        mutable NameIndex keys; // key names: index in lines
        mutable bool indexed = false;
    };
    QStringView textOf(const Line& line) const;
    QByteArrayView rawOf(const Line& line) const;
    QStringView nameOf(const Line& line) const { return textOf(line).mid(line.namePos, line.nameLen); }
    void classify(Line& line) const;
    static void classifyText(QStringView text, Line& line);
    Line newLine(const QString& text);
    void setOwned(Line& line, QString text, QByteArray raw);
    qsizetype findSection(const QString& section) const;            // index in sections_ (not 0), -1
    qsizetype findKey(qsizetype section, const QString& key) const; // index in its lines, -1
    bool addKey(const Section& section, const Line& line, qsizetype position) const;
    void indexKeys(const Section& section) const;
    // The section with its key names indexed (a cache of the lines: built on first use).
    const Section& indexedSection(qsizetype section) const;
    void indexSections();
    void regroup();

    QByteArray bytes_; // the file as read
    QString text_;     // its decoding
    std::vector<Owned> owned_;
    std::vector<Section> sections_{1};
    NameIndex sectionIndex_; // section names: index in sections_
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
    virtual void ReadSectionValues(const QString& section, QStringList& strings) const;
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
    void ReadSectionValues(const QString& section, QStringList& strings) const override;
    void UpdateFile() override;

protected:
    void beforeAccess() const override;
    void afterChange() override;
};

// Keeps the file in memory; changes reach the disk on UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(const QString& fileName);
    // The file's contents as already read (the file itself is not read).
    TMemIniFile(const QString& fileName, const QByteArray& contents);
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
