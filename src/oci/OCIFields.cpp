/*
 * Turns column descriptions into field types, keeps records as packed bytes and converts single
 * cells to and from strings, numbers, dates and bytes. A column's type picks one of three storage
 * forms, text, seven-byte date or raw bytes, and the field accessors branch on that form. Readers
 * fetch the cell from the data set by index, and writers build a new cell and hand it back through
 * one method, so a field holds no value itself. Between these layers a date travels as a double
 * that counts days. The default date and time formats are process-wide and guarded by a mutex.
 */
#include "oci/OCIFields.h"

#include "oci/DataSet.h"
#include "oci/OCIErrors.h"
#include "platform/Format.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <climits>
#include <cmath>
#include <cstring>

using namespace zelvar::oci;

const QStringList& FieldTypeNames()
{
    static const QStringList names = {
        "ftUnknown",      "ftString",      "ftSmallint", "ftInteger",       "ftWord",
        "ftBoolean",      "ftFloat",       "ftCurrency", "ftBCD",           "ftDate",
        "ftTime",         "ftDateTime",    "ftBytes",    "ftVarBytes",      "ftAutoInc",
        "ftBlob",         "ftMemo",        "ftGraphic",  "ftFmtMemo",       "ftParadoxOle",
        "ftDBaseOle",     "ftTypedBinary", "ftCursor",   "ftFixedChar",     "ftWideString",
        "ftLargeint",     "ftADT",         "ftArray",    "ftReference",     "ftDataSet",
        "ftOraBlob",      "ftOraClob",     "ftVariant",  "ftInterface",     "ftIDispatch",
        "ftGuid",         "ftTimeStamp",   "ftFMTBcd",   "ftFixedWideChar", "ftWideMemo",
        "ftOraTimeStamp", "ftOraInterval"};
    return names;
}

namespace zelvar::oci {

// Precision and scale matter only for NUMBER: NUMBER(4) gives ftSmallint, NUMBER(9) gives
// ftInteger, while NUMBER(10), NUMBER(8,2) and a NUMBER without precision give ftFloat. An Oracle
// type not listed is treated as a string.
TFieldType fieldTypeOf(const ColumnDescription& c)
{
    switch (c.oracleType) {
    case otVarchar2:
        return c.charsetForm == 2 ? ftWideString : ftString;
    case otChar:
        return ftFixedChar;
    case otNumber:
        // NUMBER(p) with up to 9 digits fits 32 bits; every other number is a float
        // whose text keeps all of the server's digits.
        if (c.scale == 0 && c.precision > 0 && c.precision <= 4) return ftSmallint;
        if (c.scale == 0 && c.precision > 4 && c.precision <= 9) return ftInteger;
        return ftFloat;
    case otBinaryFloat:
    case otBinaryDouble:
        return ftFloat;
    case otDate:
        return ftDateTime;
    case otTimestamp:
    case otTimestampTz:
    case otTimestampLtz:
        return ftTimeStamp;
    case otIntervalYM:
    case otIntervalDS:
        return ftString;
    case otLong:
        return ftMemo;
    case otRaw:
        return ftVarBytes;
    case otLongRaw:
        return ftBlob;
    case otClob:
        return ftOraClob;
    case otBlob:
        return ftOraBlob;
    case otRowid:
        return ftString;
    case otCursor:
        return ftCursor;
    case otObject:
        return ftADT;
    default:
        return ftString;
    }
}

// The form decides how the bytes of a cell are read. Numbers, memos, CLOBs and also timestamps
// fall under Text, so an ftTimeStamp cell is parsed from its text, whereas ftDateTime is unpacked
// from seven bytes.
Storage storageOf(TFieldType type)
{
    switch (type) {
    case ftDate:
    case ftTime:
    case ftDateTime:
        return Storage::Date;
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftOraBlob:
    case ftTypedBinary:
        return Storage::Bytes;
    default:
        return Storage::Text;
    }
}

// --- record store ---------------------------------------------------------------------

namespace {
// Upper limit for the growth of blocks, not for a record: a larger record gets a block of its own
// size.
constexpr size_t kBlockSize = 1 << 20;

// Must agree byte for byte with putPrefix, because add() reserves exactly what this reports. Each
// byte carries seven bits, so 127 takes one byte and 128 takes two.
int prefixSize(uint64_t v)
{
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// Writes the low seven bits first and sets the high bit on every byte but the last. 300 becomes
// 0xAC 0x02: 0x2C with the high bit set, then 300 >> 7 = 2.
char* putPrefix(char* p, uint64_t v)
{
    while (v >= 0x80) {
        *p++ = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<char>(v);
    return p;
}

// Reverses putPrefix and returns the position just after the prefix: 0xAC 0x02 gives 44 + (2 << 7)
// = 300. The end is known only from a byte with a clear high bit, so p must point at a prefix that
// putPrefix wrote.
const char* getPrefix(const char* p, uint64_t* v)
{
    uint64_t result = 0;
    int shift = 0;
    for (;;) {
        auto b = static_cast<unsigned char>(*p++);
        result |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
        shift += 7;
    }
    *v = result;
    return p;
}
} // namespace

// Hands out the next bytes of the current block. When they don't fit, the rest of that block stays
// unused and a new one is started. Existing blocks are neither moved nor resized, so pointers
// given out earlier stay valid until clear().
char* RecordStore::reserve(size_t size)
{
    if (size > blockFree_) {
        // Blocks grow from 4 KiB to 1 MiB, so that a small result stays small.
        const size_t next = blocks_.empty() ? 4096 : std::min(kBlockSize, lastBlockSize_ * 2);
        // A record of 3 MiB gets a block of 3 MiB; the block after it is back at 1 MiB, as
        // doubling is capped.
        const size_t blockSize = std::max(next, size);
        blocks_.emplace_back(new char[blockSize]);
        lastBlockSize_ = blockSize;
        blockPos_ = blocks_.back().get();
        blockFree_ = blockSize;
        // Counts the capacity of the blocks, not the bytes written into them.
        used_ += blockSize;
    }
    char* p = blockPos_;
    blockPos_ += size;
    blockFree_ -= size;
    return p;
}

// Packs one record in two passes, first measuring and then writing, so that it lies in one piece.
// Each cell is stored as a prefix of size + 1 followed by its bytes, with prefix 0 for null, which
// keeps null and empty apart. The cells null, empty and "abc" become 00 01 04 61 62 63, six bytes.
const char* RecordStore::add(const CellRef* cells, int count)
{
    size_t size = 0;
    for (int i = 0; i < count; ++i) {
        uint64_t len = cells[i].null ? 0 : static_cast<uint64_t>(cells[i].size) + 1;
        size += prefixSize(len) + (cells[i].null ? 0 : cells[i].size);
    }
    // A record without cells still takes one byte, so its address is not null and differs from
    // that of the next record.
    char* start = reserve(std::max<size_t>(size, 1));
    char* p = start;
    for (int i = 0; i < count; ++i) {
        uint64_t len = cells[i].null ? 0 : static_cast<uint64_t>(cells[i].size) + 1;
        p = putPrefix(p, len);
        // An empty cell may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (!cells[i].null && cells[i].size > 0) {
            std::memcpy(p, cells[i].data, cells[i].size);
            p += cells[i].size;
        }
    }
    return start;
}

// The refs need to live only during this call, since the other overload copies the bytes into the
// store.
const char* RecordStore::add(const RowValues& values)
{
    std::vector<CellRef> refs;
    refs.reserve(values.size());
    for (const Cell& c : values)
        refs.push_back(c.ref());
    return add(refs.data(), static_cast<int>(refs.size()));
}

// Walks the prefixes in order. The resulting cells point into the record and copy nothing, so they
// are usable only until clear(). The record doesn't store its number of cells: count must not
// exceed the count it was added with.
void RecordStore::decode(const char* record, int count, CellRef* cells)
{
    const char* p = record;
    for (int i = 0; i < count; ++i) {
        uint64_t len = 0;
        p = getPrefix(p, &len);
        if (len == 0) {
            cells[i] = CellRef{};
        } else {
            cells[i] = CellRef{p, static_cast<int>(len - 1), false};
            p += len - 1;
        }
    }
}

// Frees the blocks, so every record pointer from add() and every cell decoded from one becomes
// invalid. Growth starts again at 4 KiB.
void RecordStore::clear()
{
    blocks_.clear();
    blockFree_ = 0;
    blockPos_ = nullptr;
    used_ = 0;
    lastBlockSize_ = 0;
}

// --- dates --------------------------------------------------------------------------------

namespace {
// Day 0 of the date values: 1.0 is 1899-12-31 and 2.5 is noon on 1900-01-01.
const qint64 kDayZero = QDate(1899, 12, 30).toJulianDay();

struct DateParts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, msec = 0;
};

// Splits a date value into calendar and clock parts, rounded to the nearest millisecond.
DateParts partsOf(double value)
{
    DateParts d;
    // floor, unlike a cast, keeps the time part from going negative before day zero: -0.25 is day
    // -1 plus 0.75, thus 1899-12-29 18:00.
    double days = std::floor(value);
    qint64 msecs = std::llround((value - days) * 86400000.0);
    // Rounding can fill up the whole day: 1.9999999999 gives 86400000 ms, which must become
    // midnight of day 2 and not hour 24.
    if (msecs >= 86400000) {
        days += 1;
        msecs -= 86400000;
    }
    QDate date = QDate::fromJulianDay(kDayZero + static_cast<qint64>(days));
    d.year = date.year();
    d.month = date.month();
    d.day = date.day();
    d.hour = static_cast<int>(msecs / 3600000);
    d.minute = static_cast<int>(msecs / 60000 % 60);
    d.second = static_cast<int>(msecs / 1000 % 60);
    d.msec = static_cast<int>(msecs % 1000);
    return d;
}

// Inverse of partsOf: whole days since day zero plus the time as a fraction of 86400000 ms, so
// 12:00 adds 0.5.
double valueOf(const QDate& date, int h, int mi, int s, int ms)
{
    return static_cast<double>(date.toJulianDay() - kDayZero) +
           (h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

// One token of the date-time format language.
struct Token {
    enum Kind {
        Literal,
        Year4,
        Year2,
        Month2,
        Month1,
        Day2,
        Day1,
        Hour2,
        Hour1,
        Minute2,
        Minute1,
        Second2,
        Second1,
        Msec
    } kind;
    QString text;
};

// Splits a format into runs of the same letter, ignoring case, and both the formatter and
// qtPattern work from the result. Quoted text and characters that are not format letters become
// literals with their case kept.
QList<Token> tokenize(const QString& format)
{
    QList<Token> tokens;
    // Tells the two meanings of m apart. An hour token sets it and the next m run clears it, so in
    // "yyyy/mm/dd hh:mm" the first mm is the month and the second the minutes. Other tokens in
    // between, such as the colon, leave it alone; n means minutes in either state.
    bool afterHour = false;
    int i = 0;
    const int n = format.size();
    auto run = [&](QChar c) {
        int j = i;
        while (j < n && format[j].toLower() == c)
            ++j;
        return j - i;
    };
    while (i < n) {
        QChar c = format[i].toLower();
        if (format[i] == QLatin1Char('"') || format[i] == QLatin1Char('\'')) {
            QChar q = format[i];
            int j = format.indexOf(q, i + 1);
            // Without a closing quote the rest of the format is literal, and i ends up past n,
            // which stops the loop.
            if (j < 0) j = n;
            tokens.append(Token{Token::Literal, format.mid(i + 1, j - i - 1)});
            i = j + 1;
            continue;
        }
        int len = run(c);
        if (c == QLatin1Char('y')) {
            // One or two letters give a two-digit year, three or more the full year.
            tokens.append(Token{len >= 3 ? Token::Year4 : Token::Year2, {}});
        } else if (c == QLatin1Char('m')) {
            if (afterHour)
                tokens.append(Token{len >= 2 ? Token::Minute2 : Token::Minute1, {}});
            else
                tokens.append(Token{len >= 2 ? Token::Month2 : Token::Month1, {}});
            afterHour = false;
        } else if (c == QLatin1Char('d')) {
            tokens.append(Token{len >= 2 ? Token::Day2 : Token::Day1, {}});
        } else if (c == QLatin1Char('h')) {
            tokens.append(Token{len >= 2 ? Token::Hour2 : Token::Hour1, {}});
            afterHour = true;
            i += len;
            continue;
        } else if (c == QLatin1Char('n')) {
            tokens.append(Token{len >= 2 ? Token::Minute2 : Token::Minute1, {}});
        } else if (c == QLatin1Char('s')) {
            tokens.append(Token{len >= 2 ? Token::Second2 : Token::Second1, {}});
        } else if (c == QLatin1Char('z')) {
            // The length of the run doesn't matter: z and zzz both give three digits.
            tokens.append(Token{Token::Msec, {}});
        } else {
            tokens.append(Token{Token::Literal, format.mid(i, len)});
        }
        i += len;
    }
    return tokens;
}

// Rewrites a format in Qt's pattern language, where M is the month, m the minute and H the 24-hour
// clock: "yyyy/mm/dd hh:nn" becomes yyyy'/'MM'/'dd' 'HH':'mm.
QString qtPattern(const QString& format)
{
    QString out;
    for (const Token& t : tokenize(format)) {
        switch (t.kind) {
        case Token::Literal:
            // Literals are quoted so that Qt doesn't take their letters for format codes, and a
            // quote inside one is doubled.
            out += QLatin1Char('\'') + QString(t.text).replace(QLatin1String("'"), QLatin1String("''")) +
                   QLatin1Char('\'');
            break;
        case Token::Year4:
            out += QLatin1String("yyyy");
            break;
        case Token::Year2:
            out += QLatin1String("yy");
            break;
        case Token::Month2:
            out += QLatin1String("MM");
            break;
        case Token::Month1:
            out += QLatin1String("M");
            break;
        case Token::Day2:
            out += QLatin1String("dd");
            break;
        case Token::Day1:
            out += QLatin1String("d");
            break;
        case Token::Hour2:
            out += QLatin1String("HH");
            break;
        case Token::Hour1:
            out += QLatin1String("H");
            break;
        case Token::Minute2:
            out += QLatin1String("mm");
            break;
        case Token::Minute1:
            out += QLatin1String("m");
            break;
        case Token::Second2:
            out += QLatin1String("ss");
            break;
        case Token::Second1:
            out += QLatin1String("s");
            break;
        case Token::Msec:
            out += QLatin1String("zzz");
            break;
        }
    }
    return out;
}

// Guards the two settings below; take it for reading as well, since QString assignment is not
// atomic.
QMutex formatsMutex;
QString dateFormatSetting = QStringLiteral("yyyy/mm/dd");
QString timeFormatSetting = QStringLiteral("hh:nn:ss");
} // namespace

// Decodes Oracle's seven-byte DATE: century and year each plus 100, month, day, then hour, minute
// and second each plus 1. 2026-12-14 08:30:05 is 120 126 12 14 9 31 6. The pointer must have seven
// bytes behind it, which the callers check through the cell size.
double dateToDateTime(const char* d)
{
    // Read as unsigned, because a byte can exceed 127: the second byte of 2028 is 128, which a
    // signed char would turn negative.
    auto b = [&](int i) { return static_cast<unsigned char>(d[i]); };
    int year = (b(0) - 100) * 100 + (b(1) - 100);
    QDate date(year, b(2), b(3));
    return valueOf(date, b(4) - 1, b(5) - 1, b(6) - 1, 0);
}

// Inverse of dateToDateTime. The format has no room for fractions of a second, so 08:30:05.900 is
// stored as 08:30:05.
QByteArray dateTimeToDate(double value)
{
    DateParts p = partsOf(value);
    QByteArray d(7, '\0');
    d[0] = static_cast<char>(p.year / 100 + 100);
    d[1] = static_cast<char>(p.year % 100 + 100);
    d[2] = static_cast<char>(p.month);
    d[3] = static_cast<char>(p.day);
    d[4] = static_cast<char>(p.hour + 1);
    d[5] = static_cast<char>(p.minute + 1);
    d[6] = static_cast<char>(p.second + 1);
    return d;
}

namespace {

// A number of at least `width` digits, padded with zeros.
void appendNumber(QString& out, int value, int width)
{
    if (value < 0) {
        // Where the sign goes among the zeros is the toolkit's business.
        out += QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
        return;
    }
    // Digits come out lowest first and are written back in reverse. An int has at most ten of
    // them, so twelve places are enough.
    char16_t digits[12];
    int n = 0;
    // A do loop, so that the value 0 still yields one digit.
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i)
        out += u'0';
    while (n > 0)
        out += QChar(digits[--n]);
}

} // namespace

// Tokenizes once, so that appendTo only has to walk the pieces. The kind is kept as an int because
// Token is local to this source; appendTo casts it back.
DateTimeFormat::DateTimeFormat(const QString& format) : format_(format)
{
    const QList<Token> tokens = tokenize(format);
    pieces_.reserve(size_t(tokens.size()));
    for (const Token& t : tokens)
        pieces_.push_back({int(t.kind), t.text});
}

// The value is split once and all pieces use the same parts, so a carry from rounding shows in the
// date and the time alike. The last argument of appendNumber is a minimum width: month 7 prints as
// "07" for mm and "7" for m, month 12 as "12" for both.
void DateTimeFormat::appendTo(QString& out, double value) const
{
    const DateParts p = partsOf(value);
    for (const Piece& piece : pieces_) {
        switch (Token::Kind(piece.kind)) {
        case Token::Literal:
            out += piece.literal;
            break;
        case Token::Year4:
            appendNumber(out, p.year, 4);
            break;
        case Token::Year2:
            appendNumber(out, p.year % 100, 2);
            break;
        case Token::Month2:
            appendNumber(out, p.month, 2);
            break;
        case Token::Month1:
            appendNumber(out, p.month, 1);
            break;
        case Token::Day2:
            appendNumber(out, p.day, 2);
            break;
        case Token::Day1:
            appendNumber(out, p.day, 1);
            break;
        case Token::Hour2:
            appendNumber(out, p.hour, 2);
            break;
        case Token::Hour1:
            appendNumber(out, p.hour, 1);
            break;
        case Token::Minute2:
            appendNumber(out, p.minute, 2);
            break;
        case Token::Minute1:
            appendNumber(out, p.minute, 1);
            break;
        case Token::Second2:
            appendNumber(out, p.second, 2);
            break;
        case Token::Second1:
            appendNumber(out, p.second, 1);
            break;
        case Token::Msec:
            appendNumber(out, p.msec, 3);
            break;
        }
    }
}

QString DateTimeFormat::format(double value) const
{
    QString out;
    out.reserve(format_.size() + 8);
    appendTo(out, value);
    return out;
}

QString formatDateTime(const QString& format, double value)
{
    // Callers mostly write many values in one format: it is read once per thread and
    // format.
    thread_local std::unique_ptr<DateTimeFormat> last;
    // Being thread_local, the kept format needs no lock. Another format replaces it, so a caller
    // that alternates between two formats tokenizes on each call.
    if (!last || last->text() != format) last = std::make_unique<DateTimeFormat>(format);
    return last->format(value);
}

// Year-first date texts as servers write them: "2026-12-14 08:30:05.123456",
// "26-12-14 08:30:05,1" (two-digit years within 1950..2049), "2026/12/14".
bool parseYearFirst(const QString& t, double* value)
{
    // The time, its seconds and the fraction are each optional, but a fraction needs seconds
    // before it. A three-digit year doesn't match.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{2}|\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ "
                       "T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.,](\\d+))?)?)?$"));
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch()) return false;
    int year = m.captured(1).toInt();
    if (m.captured(1).size() == 2) year += year < 50 ? 2000 : 1900;
    const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
    // Groups missing from the text are empty and convert to 0, so a plain date means midnight.
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), sec = m.captured(6).toInt();
    // Pads and then cuts the fraction to milliseconds: "1" becomes "100" and "123456" becomes
    // "123", cut and not rounded.
    const int ms = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    // isValid() refuses days such as February 30, which the digits alone let through. The caller's
    // value is written only after this check.
    if (!date.isValid() || h > 23 || mi > 59 || sec > 59) return false;
    *value = valueOf(date, h, mi, sec, ms);
    return true;
}

// Tries several readings and takes the first that fits the whole trimmed text, so the order of the
// patterns decides ambiguous input. Returns false, with value untouched, when none fits.
bool parseDateTime(const QString& text, const QString& format, double* value)
{
    const QString t = text.trimmed();
    // Tried before the configured format, so that "26-12-14" reads as 2026-12-14 whatever the
    // settings are. A caller's own format skips this step and heads the list below instead.
    if (format.isEmpty() && parseYearFirst(t, value)) return true;
    QStringList patterns;
    if (!format.isEmpty()) patterns << qtPattern(format);
    patterns << qtPattern(fieldDateFormat() + QLatin1Char(' ') + fieldTimeFormat())
             << qtPattern(fieldDateFormat()) << QStringLiteral("yyyy/M/d H:m:s")
             << QStringLiteral("yyyy/M/d H:m") << QStringLiteral("yyyy/M/d")
             << QStringLiteral("yyyy-M-d H:m:s") << QStringLiteral("yyyy-M-d H:m:s.z")
             << QStringLiteral("yyyy-M-dTH:m:s") << QStringLiteral("yyyy-M-d")
             << QStringLiteral("d.M.yyyy H:m:s") << QStringLiteral("d.M.yyyy");
    for (const QString& pattern : patterns) {
        QDateTime dt = QDateTime::fromString(t, pattern);
        if (dt.isValid()) {
            QTime tm = dt.time();
            *value = valueOf(dt.date(), tm.hour(), tm.minute(), tm.second(), tm.msec());
            return true;
        }
        QDate d = QDate::fromString(t, pattern);
        if (d.isValid()) {
            *value = valueOf(d, 0, 0, 0, 0);
            return true;
        }
    }
    return false;
}

// Both formats change under one lock. Fields read the settings at each conversion, so existing
// fields follow at once.
void setFieldDateTimeFormats(const QString& dateFormat, const QString& timeFormat)
{
    QMutexLocker lock(&formatsMutex);
    dateFormatSetting = dateFormat;
    timeFormatSetting = timeFormat;
}

QString fieldDateFormat()
{
    // The lock is held until the returned copy has been made.
    QMutexLocker lock(&formatsMutex);
    return dateFormatSetting;
}

QString fieldTimeFormat()
{
    QMutexLocker lock(&formatsMutex);
    return timeFormatSetting;
}

// Oracle may write a number without the zero before the point: ".5" becomes "0.5" and "-.5"
// becomes "-0.5". Other texts come back unchanged.
QString normalizeNumberText(const QString& text)
{
    if (text.startsWith(QLatin1Char('.'))) return QLatin1Char('0') + text;
    if (text.startsWith(QLatin1String("-."))) return QLatin1String("-0") + text.mid(1);
    return text;
}

} // namespace zelvar::oci

// --- TField ----------------------------------------------------------------------------------

namespace {
// Decides the default alignment, whether DisplayFormat is taken as a number format, and whether
// SetAsString insists on a number.
bool isNumberType(TFieldType t)
{
    switch (t) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// These types show and accept their bytes as hex digits; the other Bytes types use one Latin-1
// character per byte.
bool isHexRaw(TFieldType t)
{
    return t == ftBytes || t == ftVarBytes;
}

[[noreturn]] void conversionError(const QString& message)
{
    throw EDatabaseError(message);
}
} // namespace

TField::TField(TDataSet* dataSet, int index, const QString& name, TFieldType type)
    : dataSet_(dataSet), index_(index), name_(name), type_(type), storage_(storageOf(type))
{
}

// Takes over the facts of the column. The type was fixed in the constructor, so the column passed
// here must be the one that type was derived from.
void TField::Setup(const ColumnDescription& column, bool trimChar)
{
    column_ = column;
    precision_ = column.precision;
    scale_ = column.scale;
    required_ = !column.nullable;
    // Trimming is kept only for CHAR, whose values the server pads with blanks to the full length.
    trimChar_ = trimChar && column.oracleType == otChar;
    switch (type_) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
        // The length in characters is preferred, and the length in bytes stands in when the column
        // gives none.
        size_ = column.charSize > 0 ? column.charSize : column.dataSize;
        // The text form of an extended ROWID has 18 characters.
        if (column.oracleType == otRowid) size_ = 18;
        break;
    case ftVarBytes:
    case ftBytes:
        size_ = column.dataSize;
        break;
    default:
        size_ = 0;
    }
}

// Goes by the type and not by the storage form: memos and CLOBs count as blobs although their
// cells are text.
bool TField::IsBlob() const
{
    switch (type_) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// Describes the size of the typed value and not the length of the stored cell: a float is 8 here
// though its cell holds text. Strings include a terminator, so size 20 gives 21, or 42 for wide
// strings. Types not listed give 0.
int TField::DataSize() const
{
    switch (type_) {
    case ftString:
    case ftFixedChar:
        return size_ + 1;
    case ftWideString:
        return (size_ + 1) * 2;
    case ftSmallint:
    case ftWord:
        return 2;
    case ftInteger:
    case ftAutoInc:
        return 4;
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftTimeStamp:
    case ftDate:
    case ftTime:
        return 8;
    case ftVarBytes:
        // Two bytes more for the length that GetData puts in front.
        return size_ + 2;
    case ftBytes:
        return size_;
    default:
        return 0;
    }
}

void TField::SetDisplayLabel(const QString& label)
{
    // Stored before the event is raised, so that a handler already reads the new label. The other
    // layout setters keep the same order.
    label_ = label;
    dataSet_->DataEvent(deLayoutChange);
}

int TField::DisplayWidth() const
{
    // A width of 0 or more was set explicitly and wins; setting a negative one brings back the
    // default of the type.
    if (displayWidth_ >= 0) return displayWidth_;
    switch (type_) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
        return size_;
    case ftVarBytes:
    case ftBytes:
        // Two hex digits for each byte, as AsString writes them.
        return size_ * 2;
    case ftSmallint:
        return 6;
    case ftInteger:
        return 11;
    case ftFloat:
    case ftLargeint:
    case ftBCD:
    case ftFMTBcd:
    case ftCurrency:
        return 10;
    // The length of "2026/12/14 08:30:05" in the initial formats; the timestamp width below fits
    // six more digits and their point.
    case ftDateTime:
        return 19;
    case ftTimeStamp:
        return 26;
    default:
        return 10;
    }
}

void TField::SetDisplayWidth(int width)
{
    displayWidth_ = width;
    dataSet_->DataEvent(deLayoutChange);
}

TAlignment TField::Alignment() const
{
    // A negative value means that no alignment was set, so the type decides.
    if (alignment_ >= 0) return static_cast<TAlignment>(alignment_);
    return isNumberType(type_) ? taRightJustify : taLeftJustify;
}

void TField::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    dataSet_->DataEvent(deLayoutChange);
}

void TField::SetVisible(bool visible)
{
    visible_ = visible;
    dataSet_->DataEvent(deLayoutChange);
}

bool TField::CanModify() const
{
    return !readOnly_ && kind_ == fkData && dataSet_->CanModify();
}

// The common source of all readers below. The result points at bytes it does not own, so use it at
// once and don't keep it.
CellRef TField::Raw() const
{
    return dataSet_->CellOf(index_);
}

bool TField::IsNull() const
{
    return Raw().null;
}

QString TField::numberText() const
{
    CellRef c = Raw();
    if (c.null) return {};
    // A look at the first bytes spares the other numbers the extra step. The text never passes
    // through a double, so it keeps all its digits.
    if (c.size > 0 && (c.data[0] == '.' || (c.data[0] == '-' && c.size > 1 && c.data[1] == '.')))
        return normalizeNumberText(QString::fromUtf8(c.data, c.size));
    return QString::fromUtf8(c.data, c.size);
}

// Null gives an empty string, so only IsNull tells it from an empty value. Bytes 1F A0 of a raw
// column read as "1FA0".
QString TField::AsString() const
{
    CellRef c = Raw();
    if (c.null) return {};
    switch (storage_) {
    case Storage::Date:
        // dateToDateTime reads seven bytes without checking, so a cell of another length must not
        // reach it.
        if (c.size != 7) return {};
        return formatDateTime(fieldDateFormat() + QLatin1Char(' ') + fieldTimeFormat(),
                              dateToDateTime(c.data));
    case Storage::Bytes:
        if (isHexRaw(type_)) return QString::fromLatin1(QByteArray(c.data, c.size).toHex().toUpper());
        return QString::fromLatin1(c.data, c.size);
    case Storage::Text:
        break;
    }
    if (isNumberType(type_)) return numberText();
    return QString::fromUtf8(c.data, c.size);
}

// Appends what AsString returns, but without a temporary string when the cell is plain ASCII text.
// One byte of 0x80 or more sends the whole cell through AsString for proper UTF-8 decoding.
void TField::AppendString(QString& out) const
{
    CellRef c = Raw();
    if (c.null) return;
    if (storage_ == Storage::Text) {
        // A number written without its leading zero (".5") is mended by AsString.
        bool ascii = !(isNumberType(type_) && c.size > 0 &&
                       (c.data[0] == '.' || (c.data[0] == '-' && c.size > 1 && c.data[1] == '.')));
        for (int i = 0; ascii && i < c.size; ++i)
            ascii = static_cast<unsigned char>(c.data[i]) < 0x80;
        // ASCII reads the same as Latin-1 and as UTF-8.
        if (ascii) {
            out += QLatin1StringView(c.data, c.size);
            return;
        }
    }
    out += AsString();
}

// Null reads as 0, and a date as its whole days, with the time cut off. Text that is no number
// throws.
int64_t TField::AsLargeInt() const
{
    CellRef c = Raw();
    if (c.null) return 0;
    if (storage_ == Storage::Date) return static_cast<int64_t>(AsFloat());
    bool ok = false;
    QByteArray text(c.data, c.size);
    // The integer parse comes first because a double would lose digits beyond 2^53. Only texts
    // such as "2.5" or "1E3" go on to the double, which is rounded half away from zero: 2.5 gives
    // 3.
    qlonglong v = text.trimmed().toLongLong(&ok);
    if (ok) return v;
    double d = text.trimmed().toDouble(&ok);
    if (!ok)
        conversionError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(QString::fromUtf8(text)));
    // llround is undefined outside the 64-bit range. The limit lies a little below 2^63, about
    // 9.223e18, so whatever passes both checks can be represented.
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    return std::llround(d);
}

// Clamps instead of wrapping: 3000000000 reads as 2147483647.
int TField::AsInteger() const
{
    int64_t v = AsLargeInt();
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

double TField::AsFloat() const
{
    CellRef c = Raw();
    if (c.null) return 0;
    if (storage_ == Storage::Date) return c.size == 7 ? dateToDateTime(c.data) : 0;
    if (type_ == ftTimeStamp) return AsDateTime();
    bool ok = false;
    double d = QByteArray(c.data, c.size).trimmed().toDouble(&ok);
    if (!ok)
        conversionError(QStringLiteral("'%1' は有効な浮動小数点値ではありません。")
                            .arg(QString::fromUtf8(c.data, c.size)));
    // A double holds about 15 to 17 digits; use AsString where a long NUMBER must stay exact.
    return d;
}

// Works on string columns too, as long as parseDateTime can read the text. Null gives 0, which is
// also the value of day zero, so check IsNull where that matters.
double TField::AsDateTime() const
{
    CellRef c = Raw();
    if (c.null) return 0;
    if (storage_ == Storage::Date) return c.size == 7 ? dateToDateTime(c.data) : 0;
    double v = 0;
    const QString text = QString::fromUtf8(c.data, c.size);
    if (!parseDateTime(text, QString(), &v))
        conversionError(QStringLiteral("'%1' は有効な日付ではありません。").arg(text));
    return v;
}

// Anything else than the listed texts counts as true, in upper or lower case. Null reads as an
// empty text and is therefore false.
bool TField::AsBoolean() const
{
    const QString s = AsString().trimmed().toUpper();
    return !(s.isEmpty() || s == QLatin1String("0") || s == QLatin1String("F") ||
             s == QLatin1String("FALSE") || s == QLatin1String("N"));
}

QByteArray TField::AsBytes() const
{
    return Raw().bytes();
}

// Null becomes an invalid variant. Dates come out as a double, which SetValue passes to SetAsFloat
// and from there back to a date. Timestamps take the default branch and keep their text, including
// the fraction of a second.
QVariant TField::Value() const
{
    if (IsNull()) return {};
    switch (type_) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return AsInteger();
    case ftLargeint:
        return static_cast<qlonglong>(AsLargeInt());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return AsFloat();
    case ftDateTime:
    case ftDate:
    case ftTime:
        return AsDateTime();
    default:
        if (storage_ == Storage::Bytes) return AsBytes();
        return AsString();
    }
}

// Large values are shown as a placeholder and not by content: lower case stands for null, upper
// case for a value.
QString TField::DisplayText() const
{
    switch (type_) {
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
    case ftWideMemo:
        return IsNull() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
    case ftBlob:
    case ftOraBlob:
    case ftTypedBinary:
        return IsNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
    case ftGraphic:
        return IsNull() ? QStringLiteral("(graphic)") : QStringLiteral("(GRAPHIC)");
    default:
        break;
    }
    if (!DisplayFormat.isEmpty() && !IsNull()) {
        // Applies to the seven-byte dates only; a timestamp has Text storage and is shown as
        // stored.
        if (storage_ == Storage::Date) return formatDateTime(DisplayFormat, AsDateTime());
        if (isNumberType(type_)) return FormatFloat(DisplayFormat, AsFloat());
    }
    return AsString();
}

QString TField::EditText() const
{
    // Numbers ignore EditFormat and are edited with their full text, so no digits get lost on the
    // way into the editor.
    if (!EditFormat.isEmpty() && !IsNull() && storage_ == Storage::Date)
        return formatDateTime(EditFormat, AsDateTime());
    return AsString();
}

QByteArray TField::GetData() const
{
    QByteArray bytes = AsBytes();
    // The length goes in front, low byte first: 300 bytes start with 2C 01.
    if (type_ == ftVarBytes) {
        QByteArray prefixed(2, '\0');
        prefixed[0] = static_cast<char>(bytes.size() & 0xFF);
        prefixed[1] = static_cast<char>((bytes.size() >> 8) & 0xFF);
        return prefixed + bytes;
    }
    return bytes;
}

std::unique_ptr<QIODevice> TField::CreateBlobStream() const
{
    auto buffer = std::make_unique<QBuffer>();
    // Set before open(), because QBuffer ignores setData on an open buffer.
    buffer->setData(AsBytes());
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Every setter ends here, so the data set learns of each change through this one call.
void TField::assign(const Cell& cell)
{
    dataSet_->SetCell(this, cell);
}

// Converts the text to the storage form first and assigns last, so a text that can't be converted
// throws and leaves the cell as it was.
void TField::SetAsString(const QString& value)
{
    Cell cell;
    // Empty text means null, in keeping with Oracle, where an empty string is NULL.
    if (value.isEmpty()) {
        assign(cell);
        return;
    }
    cell.null = false;
    switch (storage_) {
    case Storage::Date: {
        double v = 0;
        if (!parseDateTime(value, QString(), &v))
            conversionError(QStringLiteral("'%1' は有効な日付ではありません。").arg(value));
        cell.data = dateTimeToDate(v);
        break;
    }
    case Storage::Bytes:
        if (isHexRaw(type_)) {
            QByteArray hex = value.trimmed().toLatin1();
            // fromHex skips characters that are not hex digits, so converting back and comparing
            // exposes them: "1G" comes back as "01".
            if (hex.size() % 2 != 0 || QByteArray::fromHex(hex).toHex().toUpper() != hex.toUpper())
                conversionError(QStringLiteral("'%1' は有効な16進数値ではありません。").arg(value));
            cell.data = QByteArray::fromHex(hex);
        } else {
            cell.data = value.toLatin1();
        }
        break;
    case Storage::Text:
        if (isNumberType(type_)) {
            bool ok = false;
            const QString t = value.trimmed();
            // Parsed only as a check. The text itself is stored, so a number of 30 digits stays
            // exact.
            t.toDouble(&ok);
            if (!ok) conversionError(QStringLiteral("'%1' は有効な数値ではありません。").arg(value));
            cell.data = t.toUtf8();
        } else {
            cell.data = value.toUtf8();
        }
        break;
    }
    assign(cell);
}

// For a date the number counts days, so 2 sets 1900-01-01 at midnight.
void TField::SetAsLargeInt(int64_t value)
{
    if (storage_ == Storage::Date) {
        SetAsDateTime(static_cast<double>(value));
        return;
    }
    assign(Cell{false, QByteArray::number(static_cast<qlonglong>(value))});
}

void TField::SetAsInteger(int value)
{
    SetAsLargeInt(value);
}

void TField::SetAsFloat(double value)
{
    if (storage_ == Storage::Date) {
        SetAsDateTime(value);
        return;
    }
    // 17 significant digits bring any double back unchanged, at the price that 0.1 is stored as
    // 0.10000000000000001.
    assign(Cell{false, QByteArray::number(value, 'g', 17)});
}

// Fields without date storage get a year-first text, which AsDateTime can read back, though
// without fractions of a second. A number field refuses that text and throws.
void TField::SetAsDateTime(double value)
{
    if (storage_ == Storage::Date)
        assign(Cell{false, dateTimeToDate(value)});
    else
        SetAsString(formatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value));
}

// Only a null QByteArray clears the field; an empty one that is not null is stored as an empty
// value. The bytes are not converted, so they must already have the storage form of the field.
void TField::SetAsBytes(const QByteArray& value)
{
    assign(Cell{value.isNull(), value});
}

void TField::SetValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        Clear();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        SetAsLargeInt(value.toLongLong());
        break;
    case QMetaType::Double:
        SetAsFloat(value.toDouble());
        break;
    case QMetaType::QByteArray:
        SetAsBytes(value.toByteArray());
        break;
    // Other types, such as bool or QDateTime, go by their text and so must pass the checks of
    // SetAsString.
    default:
        SetAsString(value.toString());
    }
}

void TField::Clear()
{
    assign(Cell{});
}

void TField::FocusControl()
{
    // The field passes itself along, so that the receiver knows which control is meant.
    dataSet_->DataEvent(deFocusControl, this);
}
