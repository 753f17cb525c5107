#include "components/FormDescReader.h"

#include <cstring>
#include <stdexcept>

namespace zelvar::components {
namespace {

// The value kinds of a stored property.
enum ValueType : unsigned char {
    vaNull,
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaLString,
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,
    vaDate,
    vaWString,
    vaInt64,
    vaUTF8String,
};

struct Damaged : std::runtime_error {
    Damaged() : std::runtime_error("damaged form description") {}
};

class FormDescReaderReader {
public:
    explicit FormDescReaderReader(const QByteArray& b) : bytes_(b) {}

    QByteArray convert()
    {
        pos_ = 4; // the signature
        writeObject(0);
        return out_;
    }

private:
    unsigned char byte()
    {
        if (pos_ >= bytes_.size()) throw Damaged();
        return static_cast<unsigned char>(bytes_[pos_++]);
    }
    QByteArray take(qint64 n)
    {
        if (n < 0 || pos_ + n > bytes_.size()) throw Damaged();
        QByteArray r = bytes_.mid(pos_, n);
        pos_ += n;
        return r;
    }
    template <class T> T number()
    {
        const QByteArray raw = take(sizeof(T));
        T v;
        std::memcpy(&v, raw.constData(), sizeof(T)); // stored little-endian
        return v;
    }
    QByteArray shortString() { return take(byte()); }
    unsigned char peek() const
    {
        if (pos_ >= bytes_.size()) throw Damaged();
        return static_cast<unsigned char>(bytes_[pos_]);
    }

    void indent(int level) { out_.append(QByteArray(level * 2, ' ')); }

    // Nesting deeper than any form keeps a damaged file from exhausting the stack.
    static constexpr int kMaxDepth = 200;

    void writeObject(int level)
    {
        if (level > kMaxDepth) throw Damaged();
        QByteArray keyword = "object";
        // An optional prefix byte 0xF0 | flags: inherited 1, child position 2, inline 4.
        if ((peek() & 0xF0) == 0xF0) {
            const unsigned char flags = byte() & 0x0F;
            if (flags & 2) readInteger(byte());
            if (flags & 1)
                keyword = "inherited";
            else if (flags & 4)
                keyword = "inline";
        }
        const QByteArray className = shortString();
        const QByteArray name = shortString();
        indent(level);
        out_ += keyword + ' ';
        if (!name.isEmpty()) out_ += name + ": ";
        out_ += className + "\r\n";
        while (peek() != 0) {
            const QByteArray prop = shortString();
            indent(level + 1);
            out_ += prop + " = ";
            writeValue(level + 1);
            out_ += "\r\n";
        }
        byte();
        while (peek() != 0)
            writeObject(level + 1);
        byte();
        indent(level);
        out_ += "end\r\n";
    }

    qint64 readInteger(unsigned char type)
    {
        switch (type) {
        case vaInt8:
            return number<qint8>();
        case vaInt16:
            return number<qint16>();
        case vaInt32:
            return number<qint32>();
        case vaInt64:
            return number<qint64>();
        default:
            throw Damaged();
        }
    }

    // A string as quoted runs of printable characters and #nn codes for the rest.
    static QByteArray quote(const QByteArray& s)
    {
        if (s.isEmpty()) return "''";
        QByteArray r;
        bool inQuote = false;
        for (char ch : s) {
            const unsigned char c = static_cast<unsigned char>(ch);
            if (c >= 0x20) {
                if (!inQuote) r += '\'';
                inQuote = true;
                r += ch;
                if (ch == '\'') r += '\'';
            } else {
                if (inQuote) r += '\'';
                inQuote = false;
                r += '#' + QByteArray::number(c);
            }
        }
        if (inQuote) r += '\'';
        return r;
    }

    static QByteArray quoteWide(const QString& s)
    {
        QByteArray r;
        bool inQuote = false;
        for (QChar ch : s) {
            const ushort c = ch.unicode();
            if (c >= 0x20 && c < 0x7F) {
                if (!inQuote) r += '\'';
                inQuote = true;
                r += char(c);
                if (c == '\'') r += '\'';
            } else {
                if (inQuote) r += '\'';
                inQuote = false;
                r += '#' + QByteArray::number(c);
            }
        }
        if (inQuote) r += '\'';
        return r.isEmpty() ? QByteArray("''") : r;
    }

    static QByteArray formatFloat(long double v)
    {
        QByteArray r = QByteArray::number(double(v), 'g', 18);
        if (!r.contains('.') && !r.contains('e') && !r.contains("inf") && !r.contains("nan")) r += ".0";
        return r;
    }

    void writeValue(int level)
    {
        if (level > kMaxDepth) throw Damaged();
        const unsigned char type = byte();
        switch (type) {
        case vaNull:
        case vaNil:
            out_ += "nil";
            break;
        case vaList:
            out_ += '(';
            while (peek() != 0) {
                out_ += "\r\n";
                indent(level + 1);
                writeValue(level + 1);
            }
            byte();
            out_ += ')';
            break;
        case vaInt8:
        case vaInt16:
        case vaInt32:
        case vaInt64:
            out_ += QByteArray::number(readInteger(type));
            break;
        case vaExtended: {
            const QByteArray raw = take(10);
            long double v = 0;
            static_assert(sizeof(long double) >= 10);
            std::memcpy(&v, raw.constData(), 10);
            out_ += formatFloat(v);
            break;
        }
        case vaSingle:
            out_ += formatFloat(number<float>()) + 's';
            break;
        case vaCurrency:
            out_ += formatFloat(number<qint64>() / 10000.0L) + 'c';
            break;
        case vaDate:
            out_ += formatFloat(number<double>()) + 'd';
            break;
        case vaString:
            out_ += quote(shortString());
            break;
        case vaLString:
            out_ += quote(take(number<qint32>()));
            break;
        case vaUTF8String:
            out_ += quoteWide(QString::fromUtf8(take(number<qint32>())));
            break;
        case vaWString: {
            const qint32 n = number<qint32>();
            if (n < 0) throw Damaged();
            const QByteArray raw = take(qint64(n) * 2);
            out_ += quoteWide(QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), n));
            break;
        }
        case vaIdent:
            out_ += shortString();
            break;
        case vaFalse:
            out_ += "False";
            break;
        case vaTrue:
            out_ += "True";
            break;
        case vaBinary: {
            const QByteArray data = take(number<qint32>());
            out_ += '{';
            const QByteArray hex = data.toHex().toUpper();
            for (qsizetype i = 0; i < hex.size(); i += 64) {
                out_ += "\r\n";
                indent(level + 1);
                out_ += hex.mid(i, 64);
            }
            out_ += '}';
            break;
        }
        case vaSet: {
            out_ += '[';
            bool first = true;
            for (QByteArray item = shortString(); !item.isEmpty(); item = shortString()) {
                if (!first) out_ += ", ";
                out_ += item;
                first = false;
            }
            out_ += ']';
            break;
        }
        case vaCollection:
            out_ += '<';
            while (peek() != 0) {
                out_ += "\r\n";
                indent(level + 1);
                if (peek() >= vaInt8 && peek() <= vaInt32) {
                    out_ += '[' + QByteArray::number(readInteger(byte())) + ']';
                }
                out_ += "item\r\n";
                while (peek() != 0) {
                    indent(level + 2);
                    out_ += shortString() + " = ";
                    writeValue(level + 2);
                    out_ += "\r\n";
                }
                byte();
                indent(level + 1);
                out_ += "end";
            }
            byte();
            out_ += '>';
            break;
        default:
            throw Damaged();
        }
    }

    const QByteArray& bytes_;
    qint64 pos_ = 0;
    QByteArray out_;
};

} // namespace

bool isBinaryFormDesc(const QByteArray& bytes)
{
    return bytes.startsWith("TPF0");
}

std::optional<QByteArray> formDescToText(const QByteArray& bytes)
{
    if (!isBinaryFormDesc(bytes)) return std::nullopt;
    try {
        return FormDescReaderReader(bytes).convert();
    } catch (const Damaged&) {
        return std::nullopt;
    }
}

} // namespace zelvar::components
