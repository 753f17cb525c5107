#pragma once
// The dump file of the export and import tools.
//
// The text part is what the dump reader of the import wizard reads: three header lines
// (the signature with the tool version, "D" and the exporting user, "R" and the export
// mode), then one statement a line, "CONNECT <user>" switching the schema and
// "CREATE TABLE "<name>" (...)" defining a table. A statement is written in Shift-JIS
// when Shift-JIS holds it, else as ESC "U" and UTF-8; a line feed, carriage return or
// ESC inside it is written as ESC and the byte with its top bit set, so that every
// statement stays on one line.
//
// A table's rows follow its INSERT statement as one line of their own: "ROWS" padded
// with blanks to the bytes the reader examines of a line, then per row "R" and per
// column a length (a varint of length + 1, 0 for NULL) and the value's bytes (UTF-8
// text, a 7-byte DATE, or raw bytes), then "E" and the line feed. The rows are escaped
// as a statement is, so no data byte ends the line or starts one that the reader would
// take for a schema switch or a table.
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace zelvar::tools {

// The signatures of the classic export and of the data-pump export.
inline constexpr char kClassicSignature[] = "EXPORT";
inline constexpr char kDataPumpSignature[] = "DPUMP";
inline constexpr char kDumpVersion[] = "V10.02.01";
// The last line of a whole dump: a dump that ends without it was cut short.
inline constexpr char kEndRecord[] = "END OF EXPORT";
// The bytes of a line the dump reader examines: the rows' line starts with this many.
inline constexpr int kRowsLead = 160;

struct DumpHeader {
    QString signature; // EXPORT or DPUMP
    QString version;
    QString user;
    QString mode; // USERS, TABLES, ENTIRE
};

class DumpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DumpWriter {
public:
    explicit DumpWriter(QIODevice* out);
    ~DumpWriter();
    void writeHeader(const DumpHeader& header);
    void writeLine(const QString& statement);
    void beginRows();
    void beginRow() { put('R'); }
    void writeNull() { put(0); }
    void writeValue(const char* data, size_t size);
    void endRows();
    // The end record, written after everything else: the reader refuses a dump without it.
    void writeEnd();
    // Writes what is buffered; throws DumpError when the device refuses.
    void flush();
    qint64 bytesWritten() const { return written_ + qint64(buffer_.size()); }

private:
    void put(unsigned char byte)
    {
        if (byte == '\n' || byte == '\r' || byte == 0x1B) {
            buffer_.push_back(char(0x1B));
            byte ^= 0x80;
        }
        buffer_.push_back(char(byte));
        if (buffer_.size() >= kFlushBytes) flush();
    }
    void putRaw(const char* data, size_t size);
    static constexpr size_t kFlushBytes = 1 << 20;
    QIODevice* out_;
    std::vector<char> buffer_;
    qint64 written_ = 0;
};

// Bytes that grow without clearing what they gain (values are written over at once).
class ByteArena {
public:
    size_t size() const { return size_; }
    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    void clear() { size_ = 0; }
    void resize(size_t size)
    {
        if (size > capacity_) {
            const size_t capacity = std::max(size, capacity_ * 2);
            std::unique_ptr<char[]> bytes(new char[capacity]);
            if (size_) std::memcpy(bytes.get(), bytes_.get(), size_);
            bytes_ = std::move(bytes);
            capacity_ = capacity;
        }
        size_ = size;
    }

private:
    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0, capacity_ = 0;
};

class DumpReader {
public:
    explicit DumpReader(QIODevice* in);
    // Reads and checks the header; false when the file carries no dump signature.
    bool readHeader(DumpHeader* header);
    // The next statement line; false at the end record. The end of the file before the end
    // record (a dump cut short, even at a line's end) throws DumpError, as does a line cut off.
    bool readLine(QString* line);
    // Whether the next line holds rows (then readRowsStart reads its lead).
    bool atRows();
    void readRowsStart();
    // True for another row, false at the rows' end.
    bool nextRow();
    // The next value of the row into value; false for NULL.
    bool readValue(QByteArray* value);
    // The same, the value's bytes added at the end of *bytes.
    bool readValue(ByteArena* bytes);
    // Skips the rest of the rows' line.
    void skipRows();
    qint64 position() const { return consumed_ + qint64(pos_); }

private:
    bool fill();
    template <class Bytes> bool appendValue(Bytes& out);
    int raw()
    {
        if (pos_ == size_ && !fill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    int data();
    QIODevice* in_;
    std::vector<char> buffer_;
    size_t pos_ = 0, size_ = 0;
    qint64 consumed_ = 0;
    bool ended_ = false; // the end record was read
};

} // namespace zelvar::tools
