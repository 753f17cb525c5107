// TWextable's files of the data cells: delimited text (filled into the grid in
// rowsets as the user scrolls), HTML, XML and spreadsheet workbooks, and the column
// collection's property stream. Every file is written beside its target and renamed
// into place, so a failed save leaves the old file whole; every loader reads and
// parses the whole file before it touches a cell.
#include "grid/GridWaitCursor.h"
#include "grid/Wextable.h"
#include "platform/MessageBox.h"
#include "platform/Spreadsheet.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdio>
#include <stdexcept>

using zelvar::platform::EInOutError;

namespace {

// Throws EInOutError with the file name and the reason when openRegularFile refuses the file. The
// loaders call this before they change the grid, so the old cells stay.
QByteArray readFile(const QString& fileName)
{
    QFile f(fileName);
    QString why;
    if (!zelvar::platform::openRegularFile(f, &why))
        throw EInOutError(QStringLiteral("%1: %2").arg(fileName, why).toStdString());
    return f.readAll();
}

// The fields of one record, appended to out.
void splitFields(QStringView line, QChar delimiter, QStringList& out)
{
    // A quote opens a quoted field only as the field's first character, the same rule by which
    // TWextableLines::Split finds the end of a record. The two have to change together, or records
    // would be cut by one rule and split by another.
    const QChar* p = line.constData();
    const qsizetype n = line.size();
    qsizetype i = 0;
    if (n == 0) return;
    for (;;) {
        if (i < n && p[i] == u'"') {
            QString field;
            ++i;
            qsizetype run = i; // start of the text not yet taken into field
            while (i < n) {
                if (p[i] == u'"') {
                    field += QStringView(p + run, i - run);
                    // A doubled quote stands for one: the text before it is taken into field, one
                    // quote is added and run restarts behind the pair. The field "a""b" comes out
                    // as a"b.
                    if (i + 1 < n && p[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        run = i;
                        continue;
                    }
                    ++i;
                    run = -1;
                    break;
                }
                ++i;
            }
            if (run >= 0) field += QStringView(p + run, i - run); // no closing quote
            // Text after the closing quote up to the delimiter belongs to the field.
            const qsizetype rest = i;
            while (i < n && p[i] != delimiter)
                ++i;
            field += QStringView(p + rest, i - rest);
            out.append(field);
        } else {
            const qsizetype s = i;
            while (i < n && p[i] != delimiter)
                ++i;
            out.append(QString(p + s, i - s));
        }
        if (i >= n) break;
        ++i; // the delimiter
        // A delimiter at the very end of the record has one more, empty field behind it: a,b,
        // splits into a, b and an empty string.
        if (i >= n) {
            out.append(QString());
            break;
        }
    }
}

// A field holding the delimiter, a quote or a line break goes in quotes, its
// quotes doubled; any other field is written as it is.
void appendField(QString& line, const QString& field, QChar delimiter)
{
    bool quote = false;
    for (QChar c : field)
        if (c == delimiter || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    if (!quote) {
        line += field;
        return;
    }
    line += u'"';
    for (QChar c : field) {
        if (c == u'"') line += u'"';
        line += c;
    }
    line += u'"';
}

// Goes through the text once, character by character, so the & of an entity just written is not
// escaped again. The double quote is covered because SaveToHtml also puts the font family inside a
// quoted attribute.
QString htmlEscape(const QString& text)
{
    QString r;
    r.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            r += QLatin1String("&amp;");
            break;
        case u'<':
            r += QLatin1String("&lt;");
            break;
        case u'>':
            r += QLatin1String("&gt;");
            break;
        case u'"':
            r += QLatin1String("&quot;");
            break;
        default:
            r += c;
        }
    }
    return r;
}

// Doubles get up to 15 significant digits, which hides binary rounding: 0.1 + 0.2 gives 0.3, and
// 3.0 gives 3. Booleans are in capitals, where QVariant's own text would be lower case.
QString variantText(const QVariant& v)
{
    if (!v.isValid()) return {};
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return v.toString();
}

} // namespace

// --- delimited text --------------------------------------------------------------

void TWextable::LoadFromFile(const QString& fileName, QChar delimiter)
{
    const QByteArray bytes = readFile(fileName);
    LoadLines(fileName, delimiter, TWextableLines::Split(zelvar::platform::decodeText(bytes), delimiter));
}

void TWextable::LoadFromFile(const QString& fileName, QChar delimiter, QStringConverter::Encoding encoding)
{
    const QByteArray bytes = readFile(fileName);
    // With its default flags the decoder drops a leading byte order mark and puts replacement
    // characters in place of invalid bytes, so a wrong encoding shows as odd text in the cells,
    // not as an exception.
    QStringDecoder decoder(encoding);
    LoadLines(fileName, delimiter, TWextableLines::Split(decoder.decode(bytes), delimiter));
}

void TWextable::LoadLines(const QString&, QChar delimiter, const TWextableLines& lines)
{
    BeginUpdate();
    TGridWaitCursor wait;
    HideEditor();
    // Kept for FillRowset, which may split the remaining lines long after this call and needs the
    // same delimiter.
    delimiter_ = delimiter;
    lastRow_ = 0;
    dataList_ = lines;
    const int count = int(dataList_.size());
    // Lines to fill at once: all of them in fmAll, otherwise RowsetSize held between 0 and count.
    // With 1000 lines, a RowsetSize of 50 gives 50, 5000 gives 1000 and a negative one gives 0.
    const int now =
        fetchOptions_.Mode == fmAll ? count : std::min(std::max(0, fetchOptions_.RowsetSize), count);
    // Rows from an earlier load give way to the new lines.
    for (int r = fixedRows_; r < RowCount(); ++r)
        SetRowCells(r, {});
    SetRowCount(count + fixedRows_);
    FillLines(0, now);
    // Grid row of the last filled line, from which FillRowset works back to the number of filled
    // lines. With one fixed row and 50 lines it is 50; with none it is 0, just above the first
    // data row.
    lastRow_ = fixedRows_ + now - 1;
    CellsReset();
    EndUpdate();
}

void TWextable::FillLines(int first, int count)
{
    // The cells are split from their line when first read (painted, read or saved):
    // each row gets its number in the first fixed column and its fields after the
    // fixed columns, as the load had them at the time.
    const int fixedRows = fixedRows_;
    const int fixedCols = fixedCols_;
    const QChar delimiter = delimiter_;
    SetRowSplitter([fixedRows, fixedCols, delimiter](int row, QStringView line) {
        QStringList cells;
        cells.reserve(fixedCols + 8);
        // Numbers count from 1 below the fixed rows: with two fixed rows, grid row 2 gets 2 - 2 +
        // 1 = 1.
        cells.append(QString::number(row - fixedRows + 1));
        while (cells.size() < fixedCols)
            cells.append(QString());
        splitFields(line, delimiter, cells);
        return cells;
    });
    SetRowLines(fixedRows_, dataList_, first, count);
}

void TWextable::FillRowset()
{
    const int filled = lastRow_ - fixedRows_ + 1;
    if (dataList_.isEmpty() || filled >= dataList_.size()) return;
    // Nothing more is filled until the view reaches past the last filled row. With lastRow_ at 50
    // and 20 visible rows, a top row of 30 gives 50 >= 50 and returns; a top row of 31 goes on.
    if (lastRow_ >= TopRow() + VisibleRowCount()) return;
    TGridWaitCursor wait;
    // Takes all the remaining lines in one step, not just another rowset: of 1000 lines with 50
    // filled, FillLines gets 50 and 950. Later calls then find filled equal to the list's size and
    // return early.
    FillLines(filled, int(dataList_.size()) - filled);
    lastRow_ = fixedRows_ + int(dataList_.size()) - 1;
    CellsReset();
}

// Shared by both SaveToFile overloads. The whole text is gathered and encoded before saveFileBytes
// is entered, so an exception from encode comes before the target is touched. Fixed rows and
// columns are left out.
void TWextable::SaveText(const QString& fileName, QChar delimiter, bool keepLastDelimiter,
                         const std::function<QByteArray(const QString&)>& encode)
{
    QString text;
    for (int r = fixedRows_; r < RowCount(); ++r) {
        QString line;
        for (int c = fixedCols_; c < ColCount(); ++c) {
            appendField(line, Cells(c, r), delimiter);
            line += delimiter;
        }
        if (!keepLastDelimiter && !line.isEmpty()) line.chop(1);
        text += line;
        text += QLatin1String("\r\n");
    }
    zelvar::platform::saveFileBytes(fileName, encode(text));
}

void TWextable::SaveToFile(const QString& fileName, QChar delimiter)
{
    SaveText(fileName, delimiter, false, [](const QString& t) { return zelvar::platform::toSjis(t); });
}

void TWextable::SaveToFile(const QString& fileName, QChar delimiter, QStringConverter::Encoding encoding)
{
    // Passing true keeps the delimiter after the last field, so cells a and b give a,b, here but
    // a,b in the overload without an encoding.
    SaveText(fileName, delimiter, true, [encoding](const QString& t) {
        QStringEncoder encoder(encoding);
        return QByteArray(encoder.encode(t));
    });
}

// --- HTML and XML ------------------------------------------------------------------

void TWextable::SaveToHtml(const QString& fileName, int borderSize)
{
    const QFont f = font();
    const QColor fc = palette().color(QPalette::Text);
    // Each channel takes two hex digits, padded with a zero: red 255, green 128 and blue 0 become
    // #FF8000.
    const QString color = QStringLiteral("#%1%2%3")
                              .arg(fc.red(), 2, 16, QLatin1Char('0'))
                              .arg(fc.green(), 2, 16, QLatin1Char('0'))
                              .arg(fc.blue(), 2, 16, QLatin1Char('0'))
                              .toUpper();
    QString open, close;
    if (f.bold()) open += QLatin1String("<b>"), close += QLatin1String("</b>");
    if (f.italic()) open += QLatin1String("<i>"), close += QLatin1String("</i>");
    if (f.underline()) open += QLatin1String("<u>"), close += QLatin1String("</u>");

    // The file is written in Shift-JIS, which its head declares.
    QStringList lines{
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("  <table border=\"%1\" width=\"%2\" height=\"%3\">")
            .arg(borderSize)
            .arg(width())
            .arg(height())};
    for (int r = fixedRows_; r < RowCount(); ++r) {
        lines.append(QStringLiteral("  <tr>"));
        for (int c = fixedCols_; c < ColCount(); ++c) {
            const QString text = Cells(c, r);
            // The colour and the font name go in with one arg call, so a percent sign and digit
            // inside the name are not taken for a placeholder. The cell text is joined with +
            // outside the pattern for the same reason: a cell holding %1 stays %1.
            lines.append(QStringLiteral("    <td width=\"%1\" height=\"%2\"><font color=\"%3\" face=\"%4\">")
                             .arg(columnWidth(c))
                             .arg(rowHeight(r))
                             .arg(color, htmlEscape(f.family())) +
                         open + (text.isEmpty() ? QStringLiteral(" ") : htmlEscape(text)) + close +
                         QStringLiteral("</font></td>"));
        }
        lines.append(QStringLiteral("  </tr>"));
    }
    lines << QStringLiteral("  </table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    zelvar::platform::saveSjisLines(fileName, lines);
}

void TWextable::SaveToXML(const QString& fileName)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("DATA"));
    for (int r = fixedRows_; r < RowCount(); ++r) {
        w.writeStartElement(QStringLiteral("ROW"));
        // Attribute names carry the grid's column number, so with one fixed column the first is
        // COL1. An empty cell still gets its attribute: LoadFromXML places values by position and
        // ignores the names, so a gap would shift the rest.
        for (int c = fixedCols_; c < ColCount(); ++c)
            w.writeAttribute(QStringLiteral("COL%1").arg(c), Cells(c, r));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    zelvar::platform::saveFileBytes(fileName, bytes);
}

void TWextable::LoadFromXML(const QString& fileName)
{
    const QByteArray bytes = readFile(fileName);
    QXmlStreamReader x(bytes);
    std::vector<QStringList> rows;
    int depth = 0;
    // atEnd also turns true at the first error, so the loop stops there, with the rows read so far
    // in the local vector only.
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            // Element names are not looked at: each child of the root is a row, and deeper
            // elements only move the depth counter.
            if (depth == 2) {
                QStringList values;
                for (const QXmlStreamAttribute& a : x.attributes())
                    values.append(a.value().toString());
                rows.push_back(values);
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (x.hasError())
        throw std::runtime_error(QStringLiteral("%1 (%2 行 %3 列): %4")
                                     .arg(fileName)
                                     .arg(x.lineNumber())
                                     .arg(x.columnNumber())
                                     .arg(x.errorString())
                                     .toStdString());
    HideEditor();
    SetRowCount(fixedRows_ + int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int j = 0; j < rows[i].size(); ++j)
            SetCells(fixedCols_ + j, fixedRows_ + int(i), rows[i][j]);
}

// --- spreadsheets ------------------------------------------------------------------

bool TWextable::LoadFromExcel(const QString& fileName)
{
    zelvar::platform::SpreadsheetApplication app;
    zelvar::platform::Workbook* book = app.Open(fileName, true);
    // Sheets, rows and columns count from 1 here, and a cell's key is row first, then column. With
    // one fixed row and one fixed column, the cell at row 2, column 3 lands in grid row 2, column
    // 3.
    const zelvar::platform::Worksheet* sheet = book->Worksheets(1);
    const int rows = sheet->UsedRows();
    const int cols = sheet->UsedColumns();
    // The used range goes to the grid's data cells; a sheet reaching past them is refused.
    const int dataRows = RowCount() - fixedRows_;
    const int dataCols = ColCount() - fixedCols_;
    // Tested before the first cell is set, so a refusal leaves the grid as it was. The grid is not
    // resized: with 101 rows, one of them fixed, it has 100 data rows and turns away a sheet of
    // 120.
    if (rows > dataRows || cols > dataCols) {
        const QString name = sheet->Name(); // the sheet goes with the workbook at Quit
        app.Quit();
        zelvar::platform::messageBox(QStringLiteral("ワークシート「%1」の大きさ ( %2 行 × %3 列 ) が、"
                                                    "グリッドの大きさ ( %4 行 × %5 列 ) を超えています。")
                                         .arg(name)
                                         .arg(rows)
                                         .arg(cols)
                                         .arg(std::max(dataRows, 0))
                                         .arg(std::max(dataCols, 0)),
                                     QStringLiteral("エラー"),
                                     zelvar::platform::MB_OK | zelvar::platform::MB_ICONERROR, this);
        return false;
    }
    // Only the cells that hold a value are set: a sheet of a few far cells costs what
    // it holds, not its rows times its columns.
    for (const auto& [at, value] : sheet->Cells())
        SetCells(fixedCols_ + at.second - 1, fixedRows_ + at.first - 1, variantText(value));
    app.Quit();
    return true;
}

bool TWextable::SaveToExcel(const QString& sheetName, const QString& fileName)
{
    zelvar::platform::SpreadsheetApplication app;
    zelvar::platform::Workbook* book = app.Add();
    zelvar::platform::Worksheet* sheet = book->Worksheets(1);
    sheet->SetName(sheetName);
    // The sheet's cells are set by row and column number, so any column count fits.
    for (int r = fixedRows_; r < RowCount(); ++r)
        for (int c = fixedCols_; c < ColCount(); ++c) {
            const QString text = Cells(c, r);
            if (!text.isEmpty()) sheet->SetCell(r - fixedRows_ + 1, c - fixedCols_ + 1, text);
        }
    bool saved = true;
    // Saved beside the target and renamed into place.
    const QFileInfo target(fileName);
    // The temporary file is in the target's own directory because a rename cannot cross file
    // systems. For /data/report.xlsx it is /data/.~report.part.xlsx.
    const QString temp = target.absolutePath() + QStringLiteral("/.~") + target.completeBaseName() +
                         QStringLiteral(".part.xlsx");
    try {
        book->SaveAs(temp);
        // On POSIX systems std::rename puts the new file over an existing target, where
        // QFile::rename would refuse.
        saved = std::rename(QFile::encodeName(temp).constData(),
                            QFile::encodeName(target.absoluteFilePath()).constData()) == 0;
    } catch (const zelvar::platform::ESpreadsheetError&) {
        saved = false;
    }
    // Covers a failure in SaveAs as well as one in the rename; if the file was not yet created,
    // remove just returns false.
    if (!saved) QFile::remove(temp);
    app.DisplayAlerts = false;
    app.Quit();
    return saved;
}

// --- the column collection ---------------------------------------------------------

namespace {
constexpr quint32 columnsMagic = 0x5A57434C; // "ZWCL"
constexpr quint16 columnsVersion = 1;
} // namespace

void TWextableColumns::SaveToStream(QIODevice& stream) const
{
    QDataStream s(&stream);
    // Fixes how QFont, QColor and the other Qt types are laid out, so the bytes do not depend on
    // the Qt release the program runs with.
    s.setVersion(QDataStream::Qt_6_4);
    s << columnsMagic << columnsVersion << qint32(Count());
    for (const auto& item : items_) {
        const TColumn& c = *item;
        const TColumnTitle& t = c.Title();
        // The fields carry no names or tags, so their order and widths are the format: moving or
        // adding one shifts what follows and calls for a new columnsVersion. The casts pin enums
        // and ints to a set size. A missing pick list is written as an empty one, and the stream
        // does not tell the two apart.
        s << quint16(c.AssignedValues().Bits()) << qint32(c.Alignment()) << qint32(c.ButtonStyle())
          << c.Color() << qint32(c.DateFormat()) << qint16(c.Decimals()) << c.DisplayFormat()
          << quint32(c.DropDownRows()) << qint32(c.DropDownWidth()) << c.Font() << qint32(c.Format())
          << qint32(c.ImeMode()) << c.ImeName() << qint32(c.MaxLength())
          << (c.HasPickList() ? *c.pickList_ : QStringList()) << c.ReadOnly() << qint32(t.Alignment())
          << t.Caption() << t.Color() << t.Font() << qint32(c.Width());
    }
}

void TWextableColumns::SaveToFile(const QString& fileName) const
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("%1: %2").arg(fileName, f.errorString()).toStdString());
    SaveToStream(f);
    // QSaveFile remembers a write error, so commit also fails when a write in SaveToStream did,
    // and the target then keeps its old content.
    if (!f.commit()) throw EInOutError(QStringLiteral("%1: %2").arg(fileName, f.errorString()).toStdString());
}
