/*
 * Turns column descriptions and cell texts into fixed-width console lines, counting width in
 * console columns, not characters. The QueryLayout constructor settles every column's width and
 * output line once; headingLines and rowLines then only build cells, one list of pieces per
 * column, and both pass them to lay, which pads and joins them, so headings and rows line up.
 * Number cells go through fitNumber, or through formatNumberModel when the column has a model.
 * Cells, values and null flags must stay in the order of the columns given to the constructor,
 * hidden ones included. errorPlaceLines stands apart and shares only the width counting.
 */
#include "tools/SqlPlusFormat.h"

#include "platform/TextCodec.h"

#include <cmath>

namespace zelvar::tools {

using zelvar::oci::ColumnDescription;

namespace {

// A surrogate pair counts 2 on its high half and 0 on its low half, so the pair adds up to two
// columns whichever way the text is walked.
int charWidth(QChar c)
{
    if (c.unicode() < 0x80) return 1;
    if (c.isLowSurrogate()) return 0;
    if (c.isHighSurrogate()) return 2;
    // Half-width kana take one byte in Shift-JIS and one column; other characters two.
    return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F ? 1 : 2;
}

// The text cut into pieces of at most width columns (a double-byte character is never split).
QStringList cutToWidth(const QString& text, int width)
{
    // A character is accepted into an empty piece even when it is wider than the limit, so with
    // width 1 each double-byte character gets a piece of its own instead of looping or vanishing.
    // Empty text gives one empty piece: callers take first() and count on at least one line per
    // cell.
    QStringList pieces;
    QString piece;
    int used = 0;
    for (QChar c : text) {
        const int w = charWidth(c);
        if (used + w > width && !piece.isEmpty() && !c.isLowSurrogate()) {
            pieces << piece;
            piece.clear();
            used = 0;
        }
        piece += c;
        used += w;
    }
    if (!piece.isEmpty() || pieces.isEmpty()) pieces << piece;
    return pieces;
}

// Pads on the left when right is true. Text as wide as the column or wider comes back uncut, so
// cutting is the caller's job.
QString padTo(const QString& text, int width, bool right)
{
    const int gap = width - textWidth(text);
    if (gap <= 0) return text;
    return right ? QString(gap, u' ') + text : text + QString(gap, u' ');
}

bool isNumberType(uint16_t type)
{
    using namespace zelvar::oci;
    return type == otNumber || type == otBinaryFloat || type == otBinaryDouble;
}

int typeWidth(const ColumnDescription& c, const LayoutOptions& o)
{
    using namespace zelvar::oci;
    switch (c.oracleType) {
    case otDate:
        return o.dateWidth;
    case otLong:
    case otClob:
        return o.longWidth;
    case otRaw:
        // A raw value prints as hexadecimal, two digits a byte. The lower bound of 1 keeps a
        // column of unknown size from having no width, which the cutting and the underline rely
        // on.
        return std::max(1, c.dataSize * 2);
    case otRowid:
        return 18;
    case otTimestamp:
    case otTimestampLtz:
        return 28;
    case otTimestampTz:
        return 35;
    case otIntervalDS:
    case otIntervalYM:
        return 30;
    default:
        return std::max(1, c.dataSize);
    }
}

// The width a number model prints in: its characters and a place for the sign.
int modelWidth(const QString& model)
{
    // One column is reserved for a sign unless the model brings its own: "999.99" gives 6 + 1 = 7,
    // "S999" gives 4, and "999MI" gives 3 digits and one place for the trailing sign, 4.
    QString m = model.toUpper();
    const bool explicitSign = m.startsWith(u'S') || m.endsWith(QLatin1String("MI"));
    if (m.endsWith(QLatin1String("MI"))) m.chop(2);
    return static_cast<int>(m.size()) + (explicitSign ? 0 : 1) +
           (model.toUpper().endsWith(QLatin1String("MI")) ? 1 : 0);
}

} // namespace

int textWidth(QStringView text)
{
    int width = 0;
    for (QChar c : text)
        width += charWidth(c);
    return width;
}

// A text that fits is returned as it is. Otherwise decimals are given up first: "123.456" in 5
// columns leaves 5 - 3 - 1 = 1 decimal and gives "123.5". A number without a point goes straight
// to exponent form, because cutting its digits would change its size: "1234567890123" in 10
// columns gives "1.2346E+12".
QString fitNumber(const QString& number, int width)
{
    if (number.size() <= width) return number;
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok) return QString(width, u'#');
    const qsizetype point = number.indexOf(u'.');
    const qsizetype intLength = point < 0 ? number.size() : point;
    if (intLength <= width && point >= 0) {
        const int decimals = std::max(0, width - static_cast<int>(intLength) - 1);
        QString rounded = QString::number(value, 'f', decimals);
        // Rounding can add a digit, so the length is checked again: "9.99" in 3 columns becomes
        // "10.0", which is too long, and since no exponent form fits either the result is "###".
        if (rounded.size() <= width) return rounded;
    }
    for (int precision = width - (value < 0 ? 7 : 6); precision >= 0; --precision) {
        const QString e = QString::number(value, 'E', precision);
        if (e.size() <= width) return e;
    }
    return QString(width, u'#');
}

QString formatNumberModel(const QString& number, const QString& model)
{
    const int width = modelWidth(model);
    bool ok = false;
    double value = number.toDouble(&ok);
    if (!ok) return QString(width, u'#');
    QString m = model.toUpper();
    const bool trailingMinus = m.endsWith(QLatin1String("MI"));
    if (trailingMinus) m.chop(2);
    const bool plusSign = m.startsWith(u'S');
    if (plusSign) m.remove(0, 1);
    const bool dollar = m.startsWith(u'$');
    if (dollar) m.remove(0, 1);
    const qsizetype point = m.indexOf(u'.');
    const QString intModel = point < 0 ? m : m.left(point);
    const int decimals = point < 0 ? 0 : static_cast<int>(m.size() - point - 1);
    const bool negative = value < 0;
    // Rounding comes before the digits are counted, so a carry is seen: 999.6 under "999" becomes
    // "1000", four digits for three positions, and prints as "####".
    QString fixed = QString::number(std::fabs(value), 'f', decimals);
    QString intDigits = decimals > 0 ? fixed.left(fixed.indexOf(u'.')) : fixed;
    const QString fraction = decimals > 0 ? fixed.mid(fixed.indexOf(u'.') + 1) : QString();
    int positions = 0;
    qsizetype zeroFrom = -1;
    for (qsizetype i = 0; i < intModel.size(); ++i) {
        if (intModel[i] == u'9' || intModel[i] == u'0') {
            if (intModel[i] == u'0' && zeroFrom < 0) zeroFrom = positions;
            ++positions;
        }
    }
    // Without a "0" in the integer model a lone zero before the point is dropped: 0.5 prints as
    // ".50" under "999.99" but as "0.50" under "990.99".
    if (intDigits == QLatin1String("0") && decimals > 0 && zeroFrom < 0) intDigits.clear();
    if (intDigits.size() > positions) return QString(width, u'#');
    // The integer part laid over the model, right-aligned; "0" positions fill with zeros.
    QString out;
    int digitIndex = 0;
    // The number of model positions left of the first digit. For 1234.5 under "999,990.99" there
    // are 6 positions and 4 digits, so 2 stay blank and the result is "1,234.50"; a comma prints
    // only once a digit stands before it.
    const int lead = positions - static_cast<int>(intDigits.size());
    bool started = false;
    for (QChar mc : intModel) {
        if (mc == u'9' || mc == u'0') {
            if (digitIndex >= lead) {
                out += intDigits[digitIndex - lead];
                started = true;
            } else if (zeroFrom >= 0 && digitIndex >= zeroFrom) {
                out += u'0';
                started = true;
            } else {
                out += u' ';
            }
            ++digitIndex;
        } else if (mc == u',' || mc == u'G') {
            out += started ? u',' : u' ';
        } else {
            out += mc;
        }
    }
    if (decimals > 0) out += u'.' + fraction;
    QString body = out.trimmed();
    if (body.isEmpty()) body = QStringLiteral("0");
    if (dollar) body.prepend(u'$');
    if (plusSign)
        body.prepend(negative ? u'-' : u'+');
    else if (negative && !trailingMinus)
        body.prepend(u'-');
    // A value that is not negative gets a blank in the sign's place, so its digits stay aligned
    // with those of negative rows.
    if (trailingMinus) body += negative ? u'-' : u' ';
    return padTo(body, width, true);
}

QueryLayout::QueryLayout(const std::vector<ColumnDescription>& columns,
                         const QHash<QString, ColumnSetting>& settings, const LayoutOptions& options)
    : options_(options)
{
    int offset = 0;
    int line = 0;
    const int sepWidth = textWidth(options.colSep);
    for (const ColumnDescription& c : columns) {
        Column col;
        const auto setting = settings.constFind(c.name.toUpper());
        const ColumnSetting* s = setting == settings.constEnd() ? nullptr : &setting.value();
        // Settings are looked up by the upper-cased column name; an empty heading falls back to
        // the name itself.
        col.heading = s && !s->heading.isEmpty() ? s->heading : c.name;
        col.hidden = s && s->noPrint;
        col.number = isNumberType(c.oracleType);
        const QString format = s ? s->format : QString();
        if (col.number) {
            col.right = true;
            if (!format.isEmpty() && !format.startsWith(u'A', Qt::CaseInsensitive)) {
                col.numberModel = format;
                col.width = std::max(modelWidth(format), textWidth(col.heading));
            } else {
                col.width = std::max(options.numWidth, textWidth(col.heading));
            }
        } else {
            col.width = typeWidth(c, options);
            // toInt gives 0 for a width it can't read, and the bound turns that into 1.
            if (format.startsWith(u'A', Qt::CaseInsensitive)) col.width = std::max(1, format.mid(1).toInt());
            // A text heading is cut to the column.
            col.heading = cutToWidth(col.heading, col.width).first();
        }
        if (!col.hidden) {
            // A column that would pass the line size starts a new output line: with a line size of
            // 80, widths 50 and 40 need 50 + 1 + 40 = 91, so the second moves down. The test of
            // offset lets a column wider than the whole line stay first on its line.
            if (offset > 0 && offset + sepWidth + col.width > options.lineSize) {
                ++line;
                offset = 0;
            }
            col.line = line;
            offset += (offset > 0 ? sepWidth : 0) + col.width;
        }
        // Hidden columns are stored too, because rowLines indexes the values by the same position.
        columns_.push_back(col);
    }
    lineCount_ = line + 1;
}

// Each output line is as high as its tallest cell, and shorter cells are filled with blanks below
// their text so that later columns keep their place. cells needs one entry for every column,
// hidden ones included.
QStringList QueryLayout::lay(const std::vector<QStringList>& cells) const
{
    QStringList lines;
    for (int line = 0; line < lineCount_; ++line) {
        int height = 0;
        for (size_t i = 0; i < columns_.size(); ++i)
            if (!columns_[i].hidden && columns_[i].line == line)
                height = std::max(height, static_cast<int>(cells[i].size()));
        for (int k = 0; k < height; ++k) {
            QString text;
            bool first = true;
            for (size_t i = 0; i < columns_.size(); ++i) {
                const Column& c = columns_[i];
                if (c.hidden || c.line != line) continue;
                if (!first) text += options_.colSep;
                first = false;
                text += padTo(k < cells[i].size() ? cells[i][k] : QString(), c.width, c.right);
            }
            lines << text;
        }
    }
    return lines;
}

QStringList QueryLayout::headingLines() const
{
    std::vector<QStringList> cells;
    for (const Column& c : columns_)
        cells.push_back({c.heading, QString(c.width, u'-')});
    return lay(cells);
}

QStringList QueryLayout::rowLines(const std::vector<QString>& values, const std::vector<bool>& nulls) const
{
    std::vector<QStringList> cells;
    cells.reserve(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        if (nulls[i]) {
            // The null text takes one line at most; what passes the column width is dropped, not
            // wrapped.
            cells.push_back(cutToWidth(options_.nullText, c.width).mid(0, 1));
        } else if (c.number) {
            cells.push_back({c.numberModel.isEmpty() ? fitNumber(values[i], c.width)
                                                     : formatNumberModel(values[i], c.numberModel)});
        } else {
            QStringList pieces;
            // Line breaks inside a value start new pieces whatever the wrap setting. With wrap off
            // only the first piece of the first line is left.
            for (const QString& part : values[i].split(u'\n'))
                pieces << cutToWidth(part, c.width);
            if (!options_.wrap) pieces = pieces.mid(0, 1);
            cells.push_back(pieces);
        }
    }
    return lay(cells);
}

QStringList errorPlaceLines(const QString& statement, int offset)
{
    const QStringList lines = statement.split(u'\n');
    int at = std::max(offset, 0);
    int lineNo = 0;
    while (lineNo < lines.size() - 1 && at > lines[lineNo].size()) {
        at -= static_cast<int>(lines[lineNo].size()) + 1;
        ++lineNo;
    }
    const QString& line = lines[lineNo];
    at = std::min<int>(at, static_cast<int>(line.size()));
    // The blanks before the star are counted in console columns, so it stands right after
    // double-byte text as well.
    return {line, QString(textWidth(QStringView(line).left(at)), u' ') + u'*',
            QStringLiteral("ERROR at line %1:").arg(lineNo + 1)};
}

} // namespace zelvar::tools
