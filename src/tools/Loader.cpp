/*
 * Loads the records of a text file, or data held inside the control file, into one table by array
 * inserts. Load::run reads the control file, opens the log and the data, logs on, checks the table
 * and builds the INSERT, then takes records from RecordSource one at a time. A record is split,
 * checked and appended to the batch; flush binds and executes the batch, logs the rows the server
 * refused and commits. Pending rows are flushed before a record is rejected, so the log and the
 * error count follow the order of the data.
 */
#include "tools/Loader.h"

#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"
#include "oci/OCIStatement.h"
#include "platform/TextCodec.h"
#include "tools/ControlFile.h"
#include "tools/ToolFiles.h"
#include "tools/ToolSession.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace zelvar::tools {

using namespace zelvar::oci;
using zelvar::components::ConsoleEncoding;

namespace {

// Execution mode for the array insert: rows that fail are collected and the others still go in,
// where the default mode would stop at the first failing row.
constexpr ub4 kLoaderBatchErrors = 0x80;
// Read from the statement after an execute: how many rows of the batch failed.
constexpr ub4 kLoaderAttrNumDmlErrors = 73;
// Read from one row's error handle: the zero-based position in the batch of the row that failed.
constexpr ub4 kLoaderAttrDmlRowOffset = 74;

// The encodings this loader can decode and encode; charsetOf maps the control file's names onto
// them.
enum class Charset { ShiftJis, Utf8, Latin1 };

// Returns false for an unknown name and leaves *charset as it was, so the caller has to test the
// result before using it.
bool charsetOf(const QString& name, Charset* charset)
{
    const QString n = name.toUpper();
    // A prefix match, so names that carry a suffix after JA16SJIS are taken as well; the other
    // names must match in full.
    if (n.startsWith(QLatin1String("JA16SJIS")) || n == QLatin1String("SJIS"))
        *charset = Charset::ShiftJis;
    else if (n == QLatin1String("AL32UTF8") || n == QLatin1String("UTF8") || n == QLatin1String("UTF-8"))
        *charset = Charset::Utf8;
    else if (n == QLatin1String("WE8ISO8859P1") || n == QLatin1String("US7ASCII") ||
             n == QLatin1String("WE8MSWIN1252"))
        *charset = Charset::Latin1;
    else
        return false;
    return true;
}

QString decode(const QByteArray& bytes, Charset c)
{
    switch (c) {
    case Charset::ShiftJis:
        return zelvar::platform::fromSjis(bytes);
    case Charset::Utf8:
        return QString::fromUtf8(bytes);
    case Charset::Latin1:
        return QString::fromLatin1(bytes);
    }
    return QString();
}

QByteArray encode(const QString& text, Charset c)
{
    switch (c) {
    case Charset::ShiftJis:
        return zelvar::platform::toSjis(text);
    case Charset::Utf8:
        return text.toUtf8();
    case Charset::Latin1:
        return text.toLatin1();
    }
    return QByteArray();
}

// A quote inside the name is doubled, so A"B becomes "A""B" and stays one identifier. Quoted names
// are case-sensitive in Oracle, so they must be spelled as the dictionary holds them.
QString quoteName(const QString& name)
{
    QString n = name;
    n.replace(u'"', QLatin1String("\"\""));
    return u'"' + n + u'"';
}

// Makes an SQL string literal by doubling single quotes: O'Neil becomes 'O''Neil'. Date masks and
// the dictionary query's names go through here because they are put into the SQL text and not
// bound.
QString loaderLiteral(const QString& text)
{
    QString t = text;
    t.replace(u'\'', QLatin1String("''"));
    return u'\'' + t + u'\'';
}

// The C locale keeps day and month names in English whatever the system's language is.
QString stamp(const QDateTime& t)
{
    return QLocale::c().toString(t, QStringLiteral("ddd MMM dd HH:mm:ss yyyy"));
}

// Hours, minutes, seconds and hundredths, cut and not rounded: 3723456 ms gives 01:02:03.45.
QString duration(qint64 ms)
{
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 10 % 100, 2, 10, QLatin1Char('0'));
}

QString plural(qint64 n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// A source of records: a data file read line by line, or the control file's inline data.
// The file is read in blocks and each line handed out where it lies in the block.
class RecordSource {
public:
    bool openFile(const QString& path)
    {
        file_.setFileName(path);
        return file_.open(QIODevice::ReadOnly);
    }
    void setBytes(const QByteArray& bytes)
    {
        // Inline data is one block that is already complete. Setting ended_ keeps next() from
        // calling refill(), which would read from a file that was not opened.
        bytes_ = bytes;
        end_ = bytes_.size();
        ended_ = true;
    }
    // The longest record kept whole (0: no limit). A longer one is handed out as its first
    // limit bytes with tooLong() set, and the rest of it is never held in memory.
    void setLimit(qsizetype limit) { limit_ = limit; }
    bool tooLong() const { return tooLong_; }
    // Writes the rest of a record that was too long (after the bytes handed out) to out, without
    // its line end; the next call to next() skips it otherwise.
    void copyRestTo(QIODevice* out) { skipRest(out); }
    // The next line without its line end (and any "\r" before it); valid until the next call.
    bool next(std::string_view* line)
    {
        // If the caller did not copy the rest of the previous long record, it is dropped here, so
        // that reading starts at a real record start.
        if (tooLong_) skipRest(nullptr);
        while (true) {
            const char* base = bytes_.constData();
            const void* nl =
                at_ < end_ ? std::memchr(base + at_, '\n', static_cast<size_t>(end_ - at_)) : nullptr;
            if (!nl && limit_ > 0 && end_ - at_ > limit_) {
                // longer than any record that fits the fields: its start alone is handed out
                *line = std::string_view(base + at_, static_cast<size_t>(limit_));
                // The position stops right after the bytes handed out, which is where skipRest()
                // takes over.
                at_ += limit_;
                tooLong_ = true;
                return true;
            }
            if (nl || ended_) {
                // With nothing left, the source is finished. A last line without a line end is
                // still handed out, and data ending in a line end gives no extra empty record.
                if (!nl && at_ >= end_) return false;
                const qsizetype stop = nl ? static_cast<const char*>(nl) - base : end_;
                qsizetype e = stop;
                // Every "\r" directly before the line end goes, not just one. The loop stops at
                // at_, so a line made of nothing else comes out empty.
                while (e > at_ && (base[e - 1] == '\r' || base[e - 1] == '\n'))
                    --e;
                *line = std::string_view(base + at_, static_cast<size_t>(e - at_));
                at_ = nl ? stop + 1 : end_;
                return true;
            }
            refill();
        }
    }

private:
    // Keeps the unread part of the block and reads the next one after it (a line longer than
    // a block makes the buffer grow).
    void refill()
    {
        constexpr qsizetype block = 1 << 20;
        // Moving the unread bytes to the front overwrites the block, which is why a view handed
        // out by next() does not outlive the following call.
        if (at_ > 0) {
            std::memmove(bytes_.data(), bytes_.constData() + at_, static_cast<size_t>(end_ - at_));
            end_ -= at_;
            at_ = 0;
        }
        // Room for a whole block is kept behind the unread bytes. While a line is longer than the
        // buffer, end_ stays high and each call enlarges it; otherwise the same memory is used
        // again.
        if (bytes_.size() < end_ + block) bytes_.resize(end_ + block);
        const qint64 got = file_.read(bytes_.data() + end_, block);
        if (got <= 0)
            ended_ = true;
        else
            end_ += got;
    }

    // Consumes the rest of a too-long record up to and with its line end, a block at a time,
    // writing it to out when given (its line end and a "\r" before it left out).
    void skipRest(QIODevice* out)
    {
        if (!tooLong_) return;
        // The flag is cleared before the reading, so after copyRestTo() the following next() does
        // not skip a second record.
        tooLong_ = false;
        while (true) {
            const char* base = bytes_.constData();
            const void* nl =
                at_ < end_ ? std::memchr(base + at_, '\n', static_cast<size_t>(end_ - at_)) : nullptr;
            const qsizetype stop = nl ? static_cast<const char*>(nl) - base : end_;
            qsizetype e = stop;
            if (nl && e > at_ && base[e - 1] == '\r') --e;
            if (out && e > at_) out->write(base + at_, e - at_);
            if (nl) {
                at_ = stop + 1;
                return;
            }
            // The whole block counts as used before the refill. Nothing is carried over, so the
            // buffer does not grow however long the record is.
            at_ = end_;
            if (ended_) return;
            refill();
        }
    }

    QFile file_;
    // The buffer is usually larger than its contents: the unread bytes are those from at_ up to
    // end_, and what lies past end_ has no meaning.
    QByteArray bytes_;
    qsizetype at_ = 0, end_ = 0;
    // No more bytes will come, so what is left up to end_ is the last record even without a line
    // end.
    bool ended_ = false;
    qsizetype limit_ = 0;
    // Set while the rest of a long record is still unread; next() and copyRestTo() both act on it.
    bool tooLong_ = false;
};

// Whether bytes are UTF-8 that QString::fromUtf8 decodes without replacing anything.
bool validUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = p + s.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        char32_t c = 0, least = 0;
        // The lead byte tells how many bytes follow and which bits it adds itself. least is the
        // smallest code point that needs this length, kept for the overlong check below.
        if ((*p & 0xE0) == 0xC0) {
            more = 1, c = *p & 0x1F, least = 0x80;
        } else if ((*p & 0xF0) == 0xE0) {
            more = 2, c = *p & 0x0F, least = 0x800;
        } else if ((*p & 0xF8) == 0xF0) {
            more = 3, c = *p & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The sequence needs more + 1 bytes, so a character cut off at the end of the data is
        // refused before its missing bytes are read.
        if (end - p <= more) return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[k] & 0x3F);
        }
        // Overlong forms, surrogates and values past the Unicode range are refused, though their
        // bit patterns look right. C0 80, for example, decodes to 0, which is below the 0x80 that
        // two bytes must reach.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

// The code point of valid UTF-8 at p, and its length in bytes.
char32_t codePointAt(const unsigned char* p, int* length)
{
    // Nothing is checked here: the caller must pass the first byte of a character in text that
    // validUtf8() accepts, or bytes past the end could be read.
    if (*p < 0x80) return *length = 1, *p;
    if ((*p & 0xE0) == 0xC0) return *length = 2, char32_t(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
    if ((*p & 0xF0) == 0xE0)
        return *length = 3, char32_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    return *length = 4,
           char32_t(((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F));
}

// Valid UTF-8 without the white space QString::trimmed takes off both ends.
std::string_view trimmedUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t from = 0, to = s.size();
    while (from < to) {
        int n = 1;
        if (!QChar::isSpace(codePointAt(p + from, &n))) break;
        from += size_t(n);
    }
    // From the end, the loop steps back over continuation bytes to the character's first byte,
    // because white space such as U+3000 takes three bytes in UTF-8.
    while (to > from) {
        size_t start = to - 1;
        while (start > from && (p[start] & 0xC0) == 0x80)
            --start;
        int n = 1;
        if (!QChar::isSpace(codePointAt(p + start, &n))) break;
        to = start;
    }
    return s.substr(from, to - from);
}

// The length of valid UTF-8 in UTF-16 code units (a QString's size).
qsizetype utf16Length(std::string_view s)
{
    // Each byte that is not a continuation byte counts one, and a lead byte of F0 or above counts
    // one more for the surrogate pair. An ASCII letter, a two-byte letter and a four-byte
    // character make 1 + 1 + 2 = 4.
    qsizetype n = 0;
    for (unsigned char c : s)
        n += ((c & 0xC0) != 0x80) + (c >= 0xF0);
    return n;
}

// One run of the loader. The counters, the batch and the open files live in the object and are not
// reset, so an instance serves for a single run(). The methods report upwards through flags:
// fileError_ and a false result from flush() end the load as fatal, errorLimit_ and *stop end it
// early but in order.
class Load {
public:
    Load(const LoadParameters& p, FILE* console, ConsoleEncoding encoding)
        : p_(p), console_(console), consoleEncoding_(encoding)
    {
    }
    int run();

private:
    void say(const QString& text)
    {
        // SILENT mutes the console alone; the log still gets its messages.
        if (p_.silent) return;
        writeConsole(console_, text + u'\n', consoleEncoding_);
    }
    void log(const QString& text = QString())
    {
        // Before run() has opened the log this does nothing, so earlier failures show up on the
        // console alone.
        if (log_.isOpen()) log_.write(encode(text + u'\n', logCharset_));
    }
    // A failure before the load: on the console and in the log.
    int fail(const QString& message, int status = LoadFailed)
    {
        // The status is handed back so that run() can report and leave in one return statement.
        say(message);
        log(message);
        return status;
    }
    // Fills *error and returns false when the server's client library refuses the statement.
    bool prepareStatement(QString* error);
    // Returns false when the load cannot go on; *stop is set when the batch went past the error
    // limit, which is an orderly end.
    bool flush(bool* stop);
    bool bindBatch();
    bool loadingFailed();
    // The end of a record is the start of the one after it, so batchRawStart_ holds one entry more
    // than there are rows.
    QByteArray batchRecordText(ub4 row) const
    {
        return QByteArray(batchRaw_.data() + batchRawStart_[row],
                          static_cast<qsizetype>(batchRawStart_[row + 1] - batchRawStart_[row]));
    }
    // Counts, logs and files one record. It does not flush, so a caller outside flush() has to
    // send the pending batch first to keep the order.
    void reject(qint64 recordNo, const QByteArray& raw, const QString& reason,
                const QString& column = QString());
    void discard(const QByteArray& raw);
    bool evaluateWhen(const QString& record, const QStringList& fields) const;
    int fieldIndex(const QString& name) const;

    // A copy, so the caller's parameters need not outlive the object.
    LoadParameters p_;
    FILE* console_;
    ConsoleEncoding consoleEncoding_;
    Charset logCharset_ = Charset::Utf8;
    Charset dataCharset_ = Charset::Utf8;
    ControlFile control_;
    QFile log_;
    // Both are settled in run() before the first record; an empty discardPath_ means that
    // discarded records are counted but not kept.
    QString badPath_, discardPath_;
    // Created at the first record that belongs in them, so a load without such records leaves
    // neither file.
    std::unique_ptr<QFile> bad_, discardFile_;
    std::unique_ptr<TOCIDatabase> db_;
    // Owner and table for messages, unquoted; the SQL builds its own quoted form.
    QString tableLabel_;

    // The statement and its bind arrays.
    OCIStmt* stmt_ = nullptr;
    OCIError* err_ = nullptr;
    OCIError* rowErr_ = nullptr;
    // This vector and width_, values_, packed_, widest_, lengths_ and indicators_ run in parallel:
    // entry b of each belongs to the same bind variable. prepareStatement() fills them together.
    std::vector<int> bound_; // field indexes bound, in bind order
    std::vector<int> width_; // bytes a value of each bound field may take
    // A batch's values of each bound field one after another, and at the flush the same
    // values at the stride of the batch's longest one, as the array bind takes them: the
    // arrays stay as small as the data, where slots of the widest value a field may hold
    // would spread a batch over megabytes.
    std::vector<std::vector<char>> values_;
    std::vector<std::vector<char>> packed_;
    // The longest value of the current batch in bytes, which becomes the stride at the flush; it
    // has to go back to 0 with values_.
    std::vector<size_t> widest_;
    // Byte lengths per row. They serve twice: to walk through the joined values in bindBatch(),
    // and as the lengths the array bind reads.
    std::vector<std::vector<ub2>> lengths_;
    std::vector<std::vector<sb2>> indicators_;
    // The record number in the data for each batch row, skipped records included, so that a server
    // error found later can name the right record.
    std::vector<qint64> batchRecord_;
    // The batch's records as read (for the bad file), one after another, and where each starts.
    std::vector<char> batchRaw_;
    std::vector<size_t> batchRawStart_;
    int batchRows_ = 0;
    // This and errorsAllowed_ are overwritten in run() by the command line, the control file's
    // OPTIONS or the same defaults.
    int rowsPerBatch_ = 64;
    qint64 errorsAllowed_ = 50;

    // skipped_ records are not part of read_. discarded_ covers both whenFailed_ and allNull_,
    // since each of those cases also calls discard().
    qint64 read_ = 0, skipped_ = 0, loaded_ = 0, rejected_ = 0, discarded_ = 0, whenFailed_ = 0, allNull_ = 0;
    bool errorLimit_ = false;
    // A bad or discard file that could not be written: the load ends at once (exit 3).
    QString fileError_;
    // The source of the record being rejected when it is too long to be held (its rest is read
    // from there into the bad file).
    RecordSource* longRecord_ = nullptr;
};

// Whether the file can be opened for writing; one that did not exist is not left behind.
bool writable(const QString& path)
{
    // Opening in append mode creates a missing file but leaves the contents of an existing one
    // alone, so the check costs an earlier bad file nothing.
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    file.close();
    if (!existed) QFile::remove(path);
    return true;
}

int Load::fieldIndex(const QString& name) const
{
    // Case is ignored and the first match wins; -1 means that no field has that name, and callers
    // have to handle it.
    for (size_t i = 0; i < control_.fields.size(); ++i)
        if (control_.fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

bool Load::evaluateWhen(const QString& record, const QStringList& fields) const
{
    // The conditions are joined by AND, so the first one that fails decides. Without any condition
    // a record is taken.
    for (const WhenCondition& w : control_.when) {
        QString value;
        if (w.field.isEmpty()) {
            // Positions count from 1 and include both ends: 3 to 5 becomes mid(2, 3).
            value = record.mid(w.start - 1, w.end - w.start + 1);
        } else {
            const int i = fieldIndex(w.field);
            // A field that is unknown or absent from a short record compares as an empty value,
            // which also meets a BLANKS test.
            value = i >= 0 ? fields.value(i) : QString();
        }
        const bool match = w.blanks ? value.trimmed().isEmpty() : value == w.value;
        // equal is false for a "not equal" condition, so one comparison serves both: the condition
        // holds when match and equal agree.
        if (match != w.equal) return false;
    }
    return true;
}

void Load::reject(qint64 recordNo, const QByteArray& raw, const QString& reason, const QString& column)
{
    // The count goes up before the file work, so a record whose bad file cannot be written is
    // still in the totals.
    ++rejected_;
    log(QStringLiteral("Record %1: Rejected - Error on table %2%3.")
            .arg(recordNo)
            .arg(tableLabel_, column.isEmpty() ? QString() : QStringLiteral(", column ") + column));
    log(reason);
    log();
    if (!bad_) {
        bad_ = std::make_unique<QFile>(badPath_);
        if (!openOwnerOnly(*bad_, QIODevice::WriteOnly | QIODevice::Truncate)) {
            // The failure is recorded and not returned; run() looks at fileError_ after each
            // record and ends the load.
            fileError_ = QStringLiteral("SQL*Loader-522: lfiopn failed for file (%1)").arg(badPath_);
            bad_.reset();
            return;
        }
    }
    // a record too long to be held comes to the bad file in two parts: what was read of it and
    // the rest, straight from the data file
    bool ok = bad_->write(raw) == raw.size();
    if (longRecord_) longRecord_->copyRestTo(bad_.get());
    // Records are handed out without their line end, so one is put back to make the bad file
    // loadable again.
    ok = ok && bad_->write("\n", 1) == 1;
    if (!ok) fileError_ = QStringLiteral("SQL*Loader-522: lfiopn failed for file (%1)").arg(badPath_);
}

void Load::discard(const QByteArray& raw)
{
    // The count comes before the test for a path, because DISCARDMAX applies even when no discard
    // file was named.
    ++discarded_;
    if (discardPath_.isEmpty()) return;
    if (!discardFile_) {
        discardFile_ = std::make_unique<QFile>(discardPath_);
        if (!openOwnerOnly(*discardFile_, QIODevice::WriteOnly | QIODevice::Truncate)) {
            fileError_ = QStringLiteral("SQL*Loader-522: lfiopn failed for file (%1)").arg(discardPath_);
            discardFile_.reset();
            return;
        }
    }
    if (discardFile_->write(raw + '\n') < 0)
        fileError_ = QStringLiteral("SQL*Loader-522: lfiopn failed for file (%1)").arg(discardPath_);
}

bool Load::prepareStatement(QString* error)
{
    const OciFunctions& f = db_->Api();
    QStringList columns, values;
    QList<int> used;
    for (size_t i = 0; i < control_.fields.size(); ++i) {
        const FieldDef& s = control_.fields[i];
        // A FILLER field has no column of its own, but an expression of another field may still
        // name it, and then it is bound through the loop below.
        if (s.filler) continue;
        columns << quoteName(s.name);
        QString value;
        if (!s.expression.isEmpty()) {
            // ":FIELD" in the expression reads that field.
            value = s.expression;
            // Each reference is replaced by the bind name of the field's position: with NAME as
            // the second field, UPPER(:NAME) becomes UPPER(:F2).
            for (size_t j = 0; j < control_.fields.size(); ++j) {
                const QString ref = u':' + control_.fields[j].name;
                qsizetype at = 0;
                while ((at = value.indexOf(ref, at, Qt::CaseInsensitive)) >= 0) {
                    const qsizetype end = at + ref.size();
                    // A letter, digit or underscore after the match means a longer name, so the
                    // search for :NAME passes over :NAME_ID.
                    if (end < value.size() && (value[end].isLetterOrNumber() || value[end] == u'_')) {
                        at = end;
                        continue;
                    }
                    const QString bind = QStringLiteral(":F%1").arg(j + 1);
                    value.replace(at, ref.size(), bind);
                    // The search goes on behind the inserted name, so the replacement itself is
                    // not scanned for the same field.
                    at += bind.size();
                    // A field used in several places is bound once; the repeated bind name in the
                    // SQL refers to the same variable.
                    if (!used.contains(static_cast<int>(j))) used << static_cast<int>(j);
                }
            }
        } else {
            // Binds are named by position, so a field's name may hold characters that a bind name
            // could not.
            value = QStringLiteral(":F%1").arg(i + 1);
            if (s.type == QLatin1String("DATE"))
                value = s.dateMask.isEmpty()
                            ? QStringLiteral("TO_DATE(%1)").arg(value)
                            : QStringLiteral("TO_DATE(%1, %2)").arg(value, loaderLiteral(s.dateMask));
            if (!used.contains(static_cast<int>(i))) used << static_cast<int>(i);
        }
        // Columns and values are added once per loaded field in the same pass, which keeps the two
        // lists of the INSERT in step.
        values << value;
    }
    const QString table = control_.owner.isEmpty()
                              ? quoteName(control_.tableName)
                              : quoteName(control_.owner) + u'.' + quoteName(control_.tableName);
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(u','), values.join(u','))
                               .toUtf8();
    // err_ takes the errors of the calls, rowErr_ those of single batch rows; flush() needs both
    // at once, so they are separate handles.
    f.HandleAlloc(db_->Env(), reinterpret_cast<void**>(&err_), OCI_HTYPE_ERROR, 0, nullptr);
    f.HandleAlloc(db_->Env(), reinterpret_cast<void**>(&rowErr_), OCI_HTYPE_ERROR, 0, nullptr);
    f.HandleAlloc(db_->Env(), reinterpret_cast<void**>(&stmt_), OCI_HTYPE_STMT, 0, nullptr);
    auto check = [&](sword rc) {
        // Success with a warning counts as success, since the statement can still be used.
        if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) return true;
        char buf[2048] = {};
        sb4 code = 0;
        f.ErrorGet(err_, 1, nullptr, &code, reinterpret_cast<OraText*>(buf), sizeof buf - 1, OCI_HTYPE_ERROR);
        *error = QString::fromUtf8(buf).trimmed();
        return false;
    };
    if (!check(f.StmtPrepare(stmt_, err_, reinterpret_cast<const OraText*>(sql.constData()),
                             static_cast<ub4>(sql.size()), OCI_NTV_SYNTAX, OCI_DEFAULT)))
        return false;
    for (int i : used) {
        // Values go as UTF-8 text: a character may take four bytes.
        const int width = std::max(1, control_.fields[i].maxLength) * 4;
        bound_.push_back(i);
        width_.push_back(width);
        values_.emplace_back();
        packed_.emplace_back();
        widest_.push_back(0);
        // The row arrays are sized once from rowsPerBatch_, so that number has to be final before
        // this method runs.
        lengths_.emplace_back(rowsPerBatch_);
        indicators_.emplace_back(rowsPerBatch_);
    }
    return true;
}

// The server's refusal of a batch as a whole, in the log and on the console; always false.
bool Load::loadingFailed()
{
    // Must run directly after the failed call, because err_ holds the message of the latest error.
    char buf[2048] = {};
    sb4 code = 0;
    db_->Api().ErrorGet(err_, 1, nullptr, &code, reinterpret_cast<OraText*>(buf), sizeof buf - 1,
                        OCI_HTYPE_ERROR);
    const QString message = QString::fromUtf8(buf).trimmed();
    say(QStringLiteral("SQL*Loader-704: Internal error: ulmbnd\n%1").arg(message));
    log(QStringLiteral("ORA error while loading: %1").arg(message));
    return false;
}

// The batch's values into the bind arrays, at the stride of each field's longest value.
bool Load::bindBatch()
{
    const OciFunctions& f = db_->Api();
    for (size_t b = 0; b < bound_.size(); ++b) {
        // A stride of at least 1 keeps the bind size above zero when every value of the field in
        // this batch is empty.
        const size_t stride = std::max<size_t>(1, widest_[b]);
        std::vector<char>& packed = packed_[b];
        // The buffer grows and is not shrunk, so later batches of similar size need no new memory.
        if (packed.size() < stride * static_cast<size_t>(batchRows_))
            packed.resize(stride * static_cast<size_t>(batchRows_));
        const char* from = values_[b].data();
        // Lays the joined values out in fixed slots: "ab" and "cdef" arrive as abcdef with lengths
        // 2 and 4, and leave with stride 4 as "ab" plus two unused bytes, then "cdef".
        for (int r = 0; r < batchRows_; ++r) {
            const size_t length = lengths_[b][static_cast<size_t>(r)];
            std::memcpy(packed.data() + stride * static_cast<size_t>(r), from, length);
            from += length;
        }
        // The bind is renewed for every batch, because the stride follows the data and a resize
        // may have moved the buffer. The name matches the position used in prepareStatement().
        const QByteArray name = QStringLiteral(":F%1").arg(bound_[b] + 1).toUtf8();
        OCIBind* bind = nullptr;
        const sword rc =
            f.BindByName(stmt_, &bind, err_, reinterpret_cast<const OraText*>(name.constData()),
                         static_cast<sb4>(name.size()), packed.data(), static_cast<sb4>(stride), SQLT_CHR,
                         indicators_[b].data(), lengths_[b].data(), nullptr, 0, nullptr, OCI_DEFAULT);
        if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) return loadingFailed();
    }
    return true;
}

bool Load::flush(bool* stop)
{
    // Nothing pending is a success without a commit, so callers may flush at any time.
    if (batchRows_ == 0) return true;
    if (!bindBatch()) return false;
    const OciFunctions& f = db_->Api();
    auto simple = [&](const char* sql) {
        Statement st(db_.get());
        st.prepare(QString::fromLatin1(sql));
        st.execute();
    };
    // Where this batch may pass the error limit, a savepoint lets the rows after the
    // record that passed it be taken back.
    const bool mayPass = errorsAllowed_ >= 0 && rejected_ + batchRows_ > errorsAllowed_;
    // The test assumes that every row of the batch fails. With 50 errors allowed and 10 records
    // rejected, a batch of 64 could reach 74 and needs the savepoint; a batch of 40 cannot pass 50
    // and goes without.
    if (mayPass) simple("SAVEPOINT ZELVAR_LOADER_BATCH");
    // The row count is the iteration count, so one call sends the whole batch. Rows that fail do
    // not make the call fail in this mode and have to be asked for afterwards.
    sword rc = f.StmtExecute(db_->SvcCtx(), stmt_, err_, static_cast<ub4>(batchRows_), 0, nullptr, nullptr,
                             kLoaderBatchErrors);
    // This is a refusal of the batch as a whole; single bad rows are handled below.
    if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO) return loadingFailed();
    ub4 errors = 0;
    f.AttrGet(stmt_, OCI_HTYPE_STMT, &errors, nullptr, kLoaderAttrNumDmlErrors, err_);
    int loadedHere = batchRows_;
    int passedAt = -1;
    for (ub4 e = 0; e < errors; ++e) {
        void* handle = rowErr_;
        // The collected row errors hang on err_ and are fetched by index into rowErr_, one after
        // another.
        if (f.ParamGet(err_, OCI_HTYPE_ERROR, err_, &handle, e) != OCI_SUCCESS) continue;
        auto* rowError = static_cast<OCIError*>(handle);
        ub4 offset = 0;
        f.AttrGet(rowError, OCI_HTYPE_ERROR, &offset, nullptr, kLoaderAttrDmlRowOffset, err_);
        char buf[2048] = {};
        sb4 code = 0;
        f.ErrorGet(rowError, 1, nullptr, &code, reinterpret_cast<OraText*>(buf), sizeof buf - 1,
                   OCI_HTYPE_ERROR);
        --loadedHere;
        // The offset leads back to the record's number and its original bytes, which is why both
        // are kept until the batch is done.
        if (offset < static_cast<ub4>(batchRows_))
            reject(batchRecord_[offset], batchRecordText(offset), QString::fromUtf8(buf).trimmed());
        // The limit is the number of errors tolerated, so the load ends at the one after it; with
        // ERRORS=0 the first rejection ends it.
        if (errorsAllowed_ >= 0 && rejected_ > errorsAllowed_) {
            passedAt = static_cast<int>(offset);
            break;
        }
    }
    if (passedAt >= 0) {
        // The rows after the record that passed the limit are taken back; the records
        // before it are loaded again (their own errors are in the log already).
        simple("ROLLBACK TO SAVEPOINT ZELVAR_LOADER_BATCH");
        loadedHere = 0;
        // The bind arrays still hold the batch, so the same statement can run again over its first
        // rows. If row 7 passed the limit, rows 0 to 6 are executed, and with 2 known failures
        // among them 5 count as loaded.
        if (passedAt > 0) {
            f.StmtExecute(db_->SvcCtx(), stmt_, err_, static_cast<ub4>(passedAt), 0, nullptr, nullptr,
                          kLoaderBatchErrors);
            ub4 again = 0;
            f.AttrGet(stmt_, OCI_HTYPE_STMT, &again, nullptr, kLoaderAttrNumDmlErrors, err_);
            loadedHere = passedAt - static_cast<int>(again);
        }
        errorLimit_ = true;
        *stop = true;
    }
    loaded_ += loadedHere;
    // Every batch is committed on its own, so a later failure does not take back the rows of
    // earlier batches.
    f.TransCommit(db_->SvcCtx(), err_, 0);
    say(QStringLiteral("Commit point reached - logical record count %1").arg(read_));
    // The batch is emptied after the error handling, which still needed its values and raw
    // records. The vectors keep their memory for the next batch.
    batchRows_ = 0;
    for (size_t b = 0; b < bound_.size(); ++b) {
        values_[b].clear();
        widest_[b] = 0;
    }
    batchRaw_.clear();
    return true;
}

int Load::run()
{
    const QDateTime began = QDateTime::currentDateTime();
    QElapsedTimer elapsed;
    elapsed.start();
    const std::clock_t cpuStart = std::clock();
    say(QStringLiteral("\nSQL*Loader: Release 1.0.0.0.0 - Production on %1\n").arg(stamp(began)));
    if (p_.control.isEmpty())
        return fail(QStringLiteral("SQL*Loader-100: Syntax error on command-line\nCONTROL= is missing."));
    QString controlPath = p_.control;
    // The suffix is added when the name has none and no file of that very name exists, so a
    // control file without a suffix can still be used.
    if (QFileInfo(controlPath).suffix().isEmpty() && !QFileInfo::exists(controlPath))
        controlPath += QLatin1String(".ctl");
    QFile controlFile(controlPath);
    if (!controlFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("SQL*Loader-500: Unable to open file (%1)\nSQL*Loader-553: file not found")
                        .arg(controlPath),
                    LoadFatal);
    QByteArray controlBytes, inlineBytes;
    // The control text and the inline data are parted as bytes, because the character set that
    // decodes the text is named inside the control file itself.
    splitControlBytes(controlFile.readAll(), &controlBytes, &inlineBytes);
    const QString charsetName = characterSetOf(controlBytes);
    if (charsetName.isEmpty()) {
        // Without a CHARACTERSET the data is taken to be in the console's encoding, with UTF-8 for
        // anything other than Shift-JIS.
        dataCharset_ = consoleEncoding_ == ConsoleEncoding::ShiftJis ? Charset::ShiftJis : Charset::Utf8;
    } else if (!charsetOf(charsetName, &dataCharset_)) {
        return fail(
            QStringLiteral("SQL*Loader-282: Unable to locate character set handle for %1.").arg(charsetName));
    }
    // The log follows the console and not the data, so a user reads it with the same settings.
    logCharset_ = consoleEncoding_ == ConsoleEncoding::ShiftJis ? Charset::ShiftJis : Charset::Utf8;
    QString controlText = decode(controlBytes, dataCharset_);
    controlText.remove(u'\r');
    // Without LOG= the log goes next to the control file: jobs/emp.ctl gives jobs/emp.log.
    QString logPath = p_.log.isEmpty()
                          ? QFileInfo(controlPath).path() + u'/' + QFileInfo(controlPath).completeBaseName() +
                                QStringLiteral(".log")
                          : p_.log;
    if (QFileInfo(logPath).suffix().isEmpty()) logPath += QLatin1String(".log");
    log_.setFileName(logPath);
    if (!openOwnerOnly(log_, QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("SQL*Loader-522: lfiopn failed for file (%1)").arg(logPath), LoadFatal);
    log();
    log(QStringLiteral("SQL*Loader: Release 1.0.0.0.0 - Production on %1").arg(stamp(began)));
    log();
    QString error;
    // The log is already open here, so a syntax error in the control file is recorded in it as
    // well.
    if (!parseControlFile(controlText, &control_, &error)) return fail(error);
    // The control file's OPTIONS give what the command line left out.
    auto option = [&](qint64 given, const char* key, qint64 fallback) {
        // A negative number stands for "not given". An OPTIONS entry that is missing or no number
        // falls through to the default.
        if (given >= 0) return given;
        bool ok = false;
        const qint64 v = control_.options.value(QLatin1String(key)).toLongLong(&ok);
        return ok ? v : fallback;
    };
    const qint64 skip = option(p_.skip, "SKIP", 0);
    const qint64 loadMax = option(p_.load, "LOAD", -1);
    errorsAllowed_ = option(p_.errors, "ERRORS", 50);
    // At least 1, because the row arrays must not be empty, and at most 100000, which bounds their
    // size and makes the cast to int exact.
    rowsPerBatch_ = static_cast<int>(std::clamp<qint64>(option(p_.rows, "ROWS", 64), 1, 100000));
    const qint64 discardMax = p_.discardMax >= 0 ? p_.discardMax : control_.discardMax;

    // The data: DATA=, else INFILE; "*" is the control file's own data.
    QString dataPath = p_.data.isEmpty() ? control_.infile : p_.data;
    // Inline data is used when "*" asks for it, or when no file is named anywhere and the control
    // file carries data.
    const bool inlineData = dataPath == QLatin1String("*") || (dataPath.isEmpty() && !inlineBytes.isEmpty());
    RecordSource source;
    if (inlineData) {
        source.setBytes(inlineBytes);
        // The names of the bad file and the messages are derived from dataPath, so inline data
        // borrows the control file's path.
        dataPath = controlPath;
    } else {
        if (dataPath.isEmpty()) dataPath = QFileInfo(controlPath).completeBaseName() + QStringLiteral(".dat");
        if (QFileInfo(dataPath).suffix().isEmpty() && !QFileInfo::exists(dataPath))
            dataPath += QLatin1String(".dat");
        if (!source.openFile(dataPath))
            return fail(
                QStringLiteral("SQL*Loader-500: Unable to open file (%1)\nSQL*Loader-553: file not found")
                    .arg(dataPath),
                LoadFatal);
    }
    {
        // No record of the fields' sizes is longer than this (each field in UTF-8 with its
        // enclosures, blanks and delimiter, and room to spare): a longer one is refused as it is
        // read, never held whole.
        qsizetype most = 1 << 20;
        // Two fields of 100 characters add 464 bytes each to the basic 1048576, which makes a
        // limit of 1049504 bytes.
        for (const FieldDef& f : control_.fields)
            most += qsizetype(f.maxLength) * 4 + 64;
        source.setLimit(most);
    }
    const QString dataBase = QFileInfo(dataPath).path() + u'/' + QFileInfo(dataPath).completeBaseName();
    // The command line comes before the control file, and the name derived from the data file is
    // the last resort.
    badPath_ = !p_.bad.isEmpty()             ? p_.bad
               : !control_.badFile.isEmpty() ? control_.badFile
                                             : dataBase + QStringLiteral(".bad");
    // There is no derived name for the discard file: unless one is given, discarded records are
    // counted and dropped.
    discardPath_ = !p_.discard.isEmpty() ? p_.discard : control_.discardFile;
    // The bad and discard files are written only when a record goes there, but whether they
    // can be is known before a row is loaded: a record rejected or discarded into a file that
    // cannot be written would be kept nowhere.
    for (const QString& path : {badPath_, discardPath_})
        if (!path.isEmpty() && !writable(path))
            return fail(QStringLiteral("SQL*Loader-522: lfiopn failed for file (%1)").arg(path), LoadFatal);

    log(QStringLiteral("Control File:   %1").arg(controlPath));
    if (!charsetName.isEmpty())
        log(QStringLiteral("Character Set %1 specified for all input.").arg(charsetName));
    log(QStringLiteral("Data File:      %1").arg(inlineData ? QStringLiteral("*") : dataPath));
    log(QStringLiteral("  Bad File:     %1").arg(badPath_));
    log(QStringLiteral("  Discard File: %1")
            .arg(discardPath_.isEmpty() ? QStringLiteral(" none specified") : discardPath_));
    log();
    log(QStringLiteral("Number to load: %1")
            .arg(loadMax < 0 ? QStringLiteral("ALL") : QString::number(loadMax)));
    log(QStringLiteral("Number to skip: %1").arg(skip));
    log(QStringLiteral("Errors allowed: %1").arg(errorsAllowed_));
    log(QStringLiteral("Bind array:     %1 rows").arg(rowsPerBatch_));
    log(QStringLiteral("Path used:      Conventional"));
    log();

    LogonDetails logon;
    // A string that parses but names no user is refused too; error is empty in that case, hence
    // the message of its own.
    if (!parseLogon(p_.userid, &logon, &error) || logon.user.isEmpty())
        return fail(QStringLiteral("SQL*Loader-128: unable to begin a session\n%1")
                        .arg(error.isEmpty() ? QStringLiteral("USERID= is missing.") : error));
    int code = 0;
    db_ = logOn(logon, &error, &code);
    if (!db_) return fail(QStringLiteral("SQL*Loader-128: unable to begin a session\n%1").arg(error));

    // The table and its columns.
    if (control_.owner.isEmpty()) {
        // Without an owner in the control file the session's user is taken, since the dictionary
        // query and the quoted table name below both need one.
        Statement st(db_.get());
        st.prepare(QStringLiteral("SELECT USER FROM DUAL"));
        st.execute();
        st.define(st.describe(), 1, {});
        if (st.fetch() > 0) {
            const CellRef c = st.cell(0, 0);
            control_.owner = QString::fromUtf8(c.data, c.size);
        }
    }
    tableLabel_ = control_.owner + u'.' + control_.tableName;
    QStringList tableColumns;
    {
        Statement st(db_.get());
        // The names are compared exactly as they stand in the control file's data, with no change
        // of case.
        st.prepare(QStringLiteral("SELECT COLUMN_NAME FROM ALL_TAB_COLUMNS WHERE OWNER=%1 AND TABLE_NAME=%2")
                       .arg(loaderLiteral(control_.owner), loaderLiteral(control_.tableName)));
        st.execute();
        st.define(st.describe(), 100, {});
        while (const int n = st.fetch())
            for (int r = 0; r < n; ++r) {
                const CellRef c = st.cell(r, 0);
                tableColumns << QString::fromUtf8(c.data, c.size);
            }
    }
    // An empty list stands for a table that does not exist or that this user cannot see; the
    // dictionary view does not tell the two apart.
    if (tableColumns.isEmpty())
        return fail(
            QStringLiteral(
                "SQL*Loader-941: Error during describe of table %1\nORA-04043: object %1 does not exist")
                .arg(tableLabel_));
    // FILLER fields have no column to look for. This check comes before REPLACE or TRUNCATE
    // empties the table, so a misspelt column costs no data.
    for (const FieldDef& s : control_.fields)
        if (!s.filler && !tableColumns.contains(s.name))
            return fail(QStringLiteral("SQL*Loader-466: Column %1 does not exist in table %2.")
                            .arg(s.name, tableLabel_));

    // Indexed by the value of control_.method, so the names have to stay in the order of
    // LoadMethod.
    static const char* const methods[] = {"INSERT", "APPEND", "REPLACE", "TRUNCATE"};
    log(QStringLiteral("Table %1, loaded from every logical record.").arg(tableLabel_));
    log(QStringLiteral("Insert option in effect for this table: %1")
            .arg(QLatin1String(methods[static_cast<int>(control_.method)])));
    if (control_.trailingNullCols) log(QStringLiteral("TRAILING NULLCOLS option in effect"));
    log();
    log(QStringLiteral("   Column Name                  Datatype"));
    log(QStringLiteral("------------------------------ ---------------------"));
    for (const FieldDef& s : control_.fields)
        log(QStringLiteral("%1 %2").arg(quoteName(s.name).leftJustified(30),
                                        s.filler ? QStringLiteral("FILLER") : s.type));
    log();

    try {
        const QString table = quoteName(control_.owner) + u'.' + quoteName(control_.tableName);
        Statement st(db_.get());
        switch (control_.method) {
        case LoadMethod::Insert: {
            // One row is enough to show that the table is not empty, and ROWNUM spares the server
            // a full scan.
            st.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE ROWNUM = 1").arg(table));
            st.execute();
            st.define(st.describe(), 1, {});
            if (st.fetch() > 0)
                return fail(QStringLiteral(
                                "SQL*Loader-601: For INSERT option, table must be empty.  Error on table %1")
                                .arg(tableLabel_));
            break;
        }
        case LoadMethod::Replace:
            st.prepare(QStringLiteral("DELETE FROM %1").arg(table));
            st.execute();
            break;
        case LoadMethod::Truncate:
            // Oracle commits a TRUNCATE at once and it cannot be rolled back, whatever happens to
            // the load afterwards.
            st.prepare(QStringLiteral("TRUNCATE TABLE %1").arg(table));
            st.execute();
            break;
        case LoadMethod::Append:
            break;
        }
    } catch (const EDatabaseError& e) {
        return fail(e.Message());
    }
    if (!prepareStatement(&error))
        return fail(QStringLiteral("SQL*Loader-925: Error while preparing the insert\n%1").arg(error));

    batchRecord_.resize(rowsPerBatch_);
    // One entry more than the rows, for the end of the last record of a full batch.
    batchRawStart_.resize(static_cast<size_t>(rowsPerBatch_) + 1);
    QStringList fields;
    std::string_view line;
    bool stop = false;
    bool fatal = false;
    qint64 recordNo = 0;
    // A record that is UTF-8 (or ASCII, which reads the same in every data character set) is
    // split and packed as bytes; any other, and every record of a load with WHEN, goes through
    // the decoded text. Both give the same fields and the same checks.
    const std::vector<FieldDelimiters> delimiters = fieldDelimitersOf(control_);
    std::vector<std::string> fieldBytes;
    size_t fieldCount = 0;
    std::vector<std::string> nullIfBytes;
    std::vector<int> nullIfField;
    for (const FieldDef& s : control_.fields) {
        // Kept as UTF-8 so that it compares directly with fieldBytes, without a conversion for
        // each record.
        nullIfBytes.push_back(s.nullIfValue.toStdString());
        // -1 means that NULLIF names no other field, and the field's own value is compared.
        nullIfField.push_back(s.hasNullIf ? fieldIndex(s.nullIfField) : -1);
    }
    // The records before a rejected one come first, so that the log and the bad file keep the
    // order of the data and the error limit counts in that order.
    auto rejectInTurn = [&](std::string_view raw, const QString& reason, const QString& column = QString()) {
        // Sending the batch may itself pass the error limit. The current record is then left out
        // of the counts and the log, as the load ended before it.
        if (!flush(&stop)) {
            fatal = true;
            return;
        }
        if (stop) return;
        reject(recordNo, QByteArray(raw.data(), static_cast<qsizetype>(raw.size())), reason, column);
    };
    auto asBytes = [&](std::string_view raw) {
        if (!control_.when.empty()) return false;
        // A byte order mark sends the record through the decoded text, because QString::fromUtf8
        // drops the mark and the byte path would keep it as data.
        if (dataCharset_ == Charset::Utf8) return !raw.starts_with("\xEF\xBB\xBF") && validUtf8(raw);
        for (char c : raw)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    };
    while (!stop && !fatal && source.next(&line)) {
        // Counts every line of the data, skipped ones too, so the numbers in the log can be looked
        // up in the file.
        ++recordNo;
        if (recordNo <= skip) {
            ++skipped_;
            continue;
        }
        // Tested before read_ goes up, so LOAD=10 reads ten records and the eleventh ends the loop
        // uncounted.
        if (loadMax >= 0 && read_ >= loadMax) break;
        ++read_;
        if (source.tooLong()) {
            // some field of it is longer than its column takes: the first one that is, as far as
            // the record's start shows, else the field its start ends in
            QString column;
            size_t count = 0;
            // The split is tried on the start of the record alone, so it may fail, for example
            // inside an enclosure left open.
            if (splitRecordBytes(line, delimiters, &fieldBytes, &count)) {
                for (size_t i = 0; i < count && i < control_.fields.size() && column.isEmpty(); ++i)
                    if (fieldBytes[i].size() > size_t(control_.fields[i].maxLength))
                        column = control_.fields[i].name;
                if (column.isEmpty() && count > 0 && count <= control_.fields.size())
                    column = control_.fields[count - 1].name;
            }
            if (column.isEmpty() && !control_.fields.empty()) {
                // the field the record's start ends in: its delimiters outside enclosures counted
                const std::string term = control_.terminator.toStdString();
                const std::string open = control_.enclosure.toStdString();
                const std::string close =
                    control_.closeEnclosure.isEmpty() ? open : control_.closeEnclosure.toStdString();
                const bool blanks = control_.terminator == QLatin1String("WHITESPACE");
                size_t index = 0;
                bool quoted = false;
                // quoted switches at each enclosure mark, so a doubled mark inside a field
                // switches twice and changes nothing. For a,"b,c with a comma as terminator the
                // index ends at 1: the second comma lies inside the enclosure.
                for (size_t i = 0; i < line.size();) {
                    const std::string& mark = quoted ? close : open;
                    if (!mark.empty() && line.compare(i, mark.size(), mark) == 0) {
                        quoted = !quoted;
                        i += mark.size();
                    } else if (!quoted && blanks && (line[i] == ' ' || line[i] == '\t')) {
                        ++index;
                        // A run of blanks and tabs is one delimiter under WHITESPACE, so the whole
                        // run is passed over at once.
                        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                            ++i;
                    } else if (!quoted && !blanks && !term.empty() &&
                               line.compare(i, term.size(), term) == 0) {
                        ++index;
                        i += term.size();
                    } else {
                        ++i;
                    }
                }
                // A start with more delimiters than there are fields is put down to the last
                // field.
                column = control_.fields[std::min(index, control_.fields.size() - 1)].name;
            }
            longRecord_ = &source;
            rejectInTurn(line, QStringLiteral("Field in data file exceeds maximum length"), column);
            longRecord_ = nullptr;
            if (!fileError_.isEmpty()) fatal = true;
            if (fatal) break;
            if (errorsAllowed_ >= 0 && rejected_ > errorsAllowed_) {
                errorLimit_ = true;
                stop = true;
            }
            continue;
        }
        // the record's fields as UTF-8 in fieldBytes[0 .. fieldCount) once it is split and kept
        bool split = false;
        if (asBytes(line)) {
            // A record of nothing but white space is discarded and not rejected, so it does not
            // count towards ERRORS.
            if (trimmedUtf8(line).empty()) {
                ++allNull_;
                discard(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
            } else if (!splitRecordBytes(line, delimiters, &fieldBytes, &fieldCount)) {
                rejectInTurn(line, QStringLiteral("no terminator found after TERMINATED and ENCLOSED field"));
            } else {
                split = true;
            }
        } else {
            const QByteArray raw(line.data(), static_cast<qsizetype>(line.size()));
            const QString record = decode(raw, dataCharset_);
            QString reason;
            if (record.trimmed().isEmpty()) {
                ++allNull_;
                discard(raw);
            } else if (!splitRecord(record, control_, &fields, &reason)) {
                rejectInTurn(line, reason);
            } else if (!evaluateWhen(record, fields)) {
                // The same discard as for a blank record, but counted apart for the closing
                // statistics.
                ++whenFailed_;
                discard(raw);
            } else {
                fieldCount = size_t(fields.size());
                // The vector grows and is not cut back, so strings of an earlier record may lie
                // behind fieldCount and must not be read.
                if (fieldBytes.size() < fieldCount) fieldBytes.resize(fieldCount);
                for (size_t i = 0; i < fieldCount; ++i) {
                    const QByteArray bytes = fields[qsizetype(i)].toUtf8();
                    fieldBytes[i].assign(bytes.constData(), size_t(bytes.size()));
                }
                split = true;
            }
        }
        if (split) {
            // Check the fields and put them into the bind arrays (lengths in characters, white
            // space as the decoded text has it).
            auto field = [&](size_t i) {
                // Fields missing at the end of the record read as empty, which later makes them
                // null under TRAILING NULLCOLS.
                return i < fieldCount ? std::string_view(fieldBytes[i]) : std::string_view();
            };
            QString problem, column;
            // All fields are checked before any is stored, because a value already appended could
            // not be left out of the batch. FILLER fields are checked too, and the first problem
            // found is the one reported.
            for (size_t i = 0; i < control_.fields.size() && problem.isEmpty(); ++i) {
                const FieldDef& s = control_.fields[i];
                column = s.name;
                if (i >= fieldCount && !control_.trailingNullCols)
                    problem = QStringLiteral(
                        "Column not found before end of logical record (use TRAILING NULLCOLS)");
                else if (field(i).size() > size_t(s.maxLength) && utf16Length(field(i)) > s.maxLength)
                    problem = QStringLiteral("Field in data file exceeds maximum length");
            }
            if (!problem.isEmpty()) {
                rejectInTurn(line, problem, column);
            } else {
                for (size_t b = 0; b < bound_.size(); ++b) {
                    const int i = bound_[b];
                    const FieldDef& s = control_.fields[i];
                    std::string_view value = field(size_t(i));
                    // Dates, numbers and the like lose the white space around them, while
                    // CHARACTER data keeps it. A CHARACTER value of blanks is therefore not null
                    // by itself.
                    if (s.type != QLatin1String("CHARACTER")) value = trimmedUtf8(value);
                    bool null = value.empty();
                    if (s.hasNullIf) {
                        const int ref = nullIfField[size_t(i)];
                        // With a named field the comparison uses that field's text untrimmed;
                        // otherwise it uses this value after its own trimming.
                        const std::string_view compared = ref >= 0 ? field(size_t(ref)) : value;
                        null = null || (s.nullIfBlanks ? trimmedUtf8(compared).empty()
                                                       : compared == nullIfBytes[size_t(i)]);
                    }
                    // A value that passed the check has at most maxLength UTF-16 units, and each
                    // takes at most three UTF-8 bytes, so this bound at four bytes does not cut
                    // it.
                    const size_t size = std::min(value.size(), static_cast<size_t>(width_[b]));
                    values_[b].insert(values_[b].end(), value.data(), value.data() + size);
                    widest_[b] = std::max(widest_[b], size);
                    lengths_[b][batchRows_] = static_cast<ub2>(size);
                    // -1 makes the server store NULL. The bytes and their length are stored all
                    // the same, because bindBatch() walks through the values by their lengths.
                    indicators_[b][batchRows_] = null ? -1 : 0;
                }
                batchRecord_[batchRows_] = recordNo;
                // The start is noted before the bytes are added and the end after them; that end
                // becomes the start of the next row.
                batchRawStart_[static_cast<size_t>(batchRows_)] = batchRaw_.size();
                batchRaw_.insert(batchRaw_.end(), line.data(), line.data() + line.size());
                batchRawStart_[static_cast<size_t>(batchRows_) + 1] = batchRaw_.size();
                if (++batchRows_ == rowsPerBatch_ && !flush(&stop)) fatal = true;
            }
        }
        // reject() and discard() leave their file errors here, also when they were called from
        // within flush().
        if (!fileError_.isEmpty()) fatal = true;
        if (fatal) break;
        // Covers the records rejected by the checks above; rows refused by the server are counted
        // against the limit inside flush().
        if (errorsAllowed_ >= 0 && rejected_ > errorsAllowed_) {
            errorLimit_ = true;
            stop = true;
        }
        // As with ERRORS the number itself is tolerated: DISCARDMAX=5 stops the load at the sixth
        // discarded record.
        if (discardMax >= 0 && discarded_ > discardMax) stop = true;
    }
    // Sends the last, partly filled batch, also after a stop by DISCARDMAX. After a stop by the
    // error limit the batch is empty and this does nothing.
    if (!fatal && !flush(&stop)) fatal = true;
    // Looked at after the last flush, because that one may have rejected rows and met a file error
    // too.
    if (!fileError_.isEmpty()) {
        fatal = true;
        fail(fileError_, LoadFatal);
    }
    if (errorLimit_) {
        log(QStringLiteral("MAXIMUM ERROR COUNT EXCEEDED - Above statistics reflect partial run."));
        say(QStringLiteral("SQL*Loader-510: maximum error count exceeded (ERRORS=%1)").arg(errorsAllowed_));
    }
    // The totals are written after a fatal end as well, so the log shows how far the load came.
    log();
    log(QStringLiteral("Table %1:").arg(tableLabel_));
    log(QStringLiteral("  %1 successfully loaded.").arg(plural(loaded_, "Row", "Rows")));
    log(QStringLiteral("  %1 not loaded due to data errors.").arg(plural(rejected_, "Row", "Rows")));
    log(QStringLiteral("  %1 not loaded because all WHEN clauses were failed.")
            .arg(plural(whenFailed_, "Row", "Rows")));
    log(QStringLiteral("  %1 not loaded because all fields were null.").arg(plural(allNull_, "Row", "Rows")));
    log();
    log();
    log(QStringLiteral("Total logical records skipped:   %1").arg(skipped_, 9));
    log(QStringLiteral("Total logical records read:      %1").arg(read_, 9));
    log(QStringLiteral("Total logical records rejected:  %1").arg(rejected_, 9));
    log(QStringLiteral("Total logical records discarded: %1").arg(discarded_, 9));
    log();
    log(QStringLiteral("Run began on %1").arg(stamp(began)));
    log(QStringLiteral("Run ended on %1").arg(stamp(QDateTime::currentDateTime())));
    log();
    log(QStringLiteral("Elapsed time was:     %1").arg(duration(elapsed.elapsed())));
    // clock() counts processor time in ticks; they are scaled to milliseconds before the division
    // to keep the fraction of a second.
    log(QStringLiteral("CPU time was:         %1")
            .arg(duration((std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC)));
    if (bad_) bad_->close();
    if (discardFile_) discardFile_->close();
    log_.close();
    const OciFunctions& f = db_->Api();
    // The handles are freed while db_ still exists, since its environment is the one they were
    // allocated from.
    if (stmt_) f.HandleFree(stmt_, OCI_HTYPE_STMT);
    if (rowErr_) f.HandleFree(rowErr_, OCI_HTYPE_ERROR);
    if (err_) f.HandleFree(err_, OCI_HTYPE_ERROR);
    // A fatal end outranks the warning; any rejected or discarded record turns plain success into
    // a warning.
    if (fatal) return LoadFatal;
    return rejected_ > 0 || discarded_ > 0 || errorLimit_ ? LoadWarning : LoadSucceeded;
}

} // namespace

// Splits at white space and commas outside quotes and drops the quotes: control='my load.ctl',
// errors=0 gives the words control=my load.ctl and errors=0.
QStringList parameterFileWords(const QString& text)
{
    QStringList words;
    QString word;
    QChar quote;
    for (QChar c : text) {
        // Inside quotes everything but the same quote is text, the other kind of quote included. A
        // quote left open runs to the end of the text.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c.isSpace() || c == u',') {
            // Separators in a row give no empty words, so ", " counts as one break.
            if (!word.isEmpty()) words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no separator behind it and is added here.
    if (!word.isEmpty()) words << word;
    return words;
}

// Stores one KEY=value pair. On a bad value or an unknown key it fills *error, returns false and
// leaves the parameter as it was; a key given twice keeps its later value.
bool readLoadParameter(const QString& key, const QString& value, LoadParameters* p, QString* error)
{
    const QString k = key.toUpper();
    auto number = [&](qint64* target) {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        // Negative numbers are refused because run() reads them as "not given".
        if (!ok || n < 0) {
            *error = QStringLiteral("LRM-00108: invalid positional parameter value '%1'").arg(value);
            return false;
        }
        *target = n;
        return true;
    };
    auto flag = [&](bool* target) {
        const QString v = value.toUpper();
        // The value is compared in upper case, so y and true are accepted; anything beyond these
        // four words is an error, not false.
        if (v != QLatin1String("TRUE") && v != QLatin1String("FALSE") && v != QLatin1String("Y") &&
            v != QLatin1String("N")) {
            *error =
                QStringLiteral("LRM-00121: '%1' is not an allowable value for '%2'").arg(value, k.toLower());
            return false;
        }
        *target = v == QLatin1String("TRUE") || v == QLatin1String("Y");
        return true;
    };
    if (k == QLatin1String("USERID"))
        p->userid = value;
    else if (k == QLatin1String("CONTROL"))
        p->control = value;
    else if (k == QLatin1String("DATA"))
        p->data = value;
    else if (k == QLatin1String("LOG"))
        p->log = value;
    else if (k == QLatin1String("BAD"))
        p->bad = value;
    else if (k == QLatin1String("DISCARD"))
        p->discard = value;
    else if (k == QLatin1String("DISCARDMAX"))
        return number(&p->discardMax);
    else if (k == QLatin1String("SKIP"))
        return number(&p->skip);
    else if (k == QLatin1String("LOAD"))
        return number(&p->load);
    else if (k == QLatin1String("ERRORS"))
        return number(&p->errors);
    else if (k == QLatin1String("ROWS"))
        return number(&p->rows);
    else if (k == QLatin1String("BINDSIZE"))
        return number(&p->bindSize); // 0 and any other size: arrays of ROWS
    else if (k == QLatin1String("DIRECT"))
        return flag(&p->direct);
    else if (k == QLatin1String("PARALLEL")) {
        // The value of PARALLEL is checked like any other flag and then dropped, so it has no
        // effect on the load.
        bool parallel = false;
        return flag(&parallel);
    } else if (k == QLatin1String("SILENT"))
        p->silent = !value.isEmpty();
    else {
        *error = QStringLiteral("LRM-00101: unknown parameter name '%1'").arg(key);
        return false;
    }
    return true;
}

int runLoad(const LoadParameters& parameters, FILE* console, ConsoleEncoding encoding)
{
    // A new Load for each call, so counters, batch and files start empty; the result is the exit
    // status that run() chose.
    Load load(parameters, console, encoding);
    return load.run();
}

} // namespace zelvar::tools
