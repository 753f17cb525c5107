/*
 * Writes the records of a data set as delimited lines, HTML or XML, and puts text into files or on
 * the clipboard. A RecordWalk supplies the records one by one, while an OutputRun around it keeps
 * the controls disabled and can return to the starting record. Delimited rows go into a buffer
 * that an OutputFile empties as it grows; documents are first built completely as lists of lines
 * and then saved. An OutputFile must be closed, since its destructor takes back what was not. All
 * file text becomes Shift-JIS on the way out.
 */
#include "components/DataOutput.h"

#include "platform/CurrencyFormat.h"
#include "platform/DateTime.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <cmath>

namespace zelvar::components {

using namespace zelvar::platform;

namespace {
// Text is converted and written in pieces of about this many characters.
constexpr qsizetype kFlushSize = 1 << 16;
const QString kCrLf = QStringLiteral("\r\n");
// Heading of the record number column, in delimited lines and in the HTML table alike.
const QString kRecNo = QStringLiteral("REC_NO");
} // namespace

// Decides which fields get an item in a delimited row; a type not listed here is passed over by
// appendDelimitedRow.
bool isRowOutputType(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return true;
    default:
        return false;
    }
}

namespace {

// Looks at each source character once, so the ampersand of an entity just written is not escaped
// again. The apostrophe flag is for XML; the apos entity is not part of HTML 4, so HTML keeps the
// plain character.
QString escapeMarkup(const QString& text, bool apostrophe)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            if (apostrophe) {
                out += QStringLiteral("&apos;");
                break;
            }
            [[fallthrough]];
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString xmlEscape(const QString& text)
{
    return escapeMarkup(text, true);
}

QString currencyText(double value)
{
    const FormatSettingsRec& fs = FormatSettings();
    // The sign is taken off here and handed to placeCurrency as a flag, so that the grouping below
    // sees digits only.
    QString digits = QString::number(std::fabs(value), 'f', 2);
    qsizetype point = digits.indexOf(u'.');
    QString whole = digits.left(point);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A separator goes in where the digits still to come are a multiple of three: in 1234 that
        // is before the 2, with three left, which gives 1,234 when the separator is a comma.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += fs.ThousandSeparator;
        grouped += whole.at(i);
    }
    const QString amount = grouped + fs.DecimalSeparator + digits.mid(point + 1);
    // An amount that rounds to zero does not count as negative: -0.001 gives the digits 0.00 and
    // no minus.
    return placeCurrency(amount, value < 0 && digits != QStringLiteral("0.00"));
}

QString documentText(const TField* field)
{
    // Null becomes an empty text, which the HTML table fills with a space and XML leaves as an
    // empty element.
    if (field->IsNull()) return {};
    if (field->DataType() == ftCurrency) return currencyText(field->AsFloat());
    return field->AsString();
}

// --- OutputFile -------------------------------------------------------------------------------

OutputFile::OutputFile(const QString& fileName, bool append)
    : newFile_(fileName), appendFile_(fileName), append_(append)
{
    // A folder that takes no new files gets the file written in place.
    newFile_.setDirectWriteFallback(true);
}

OutputFile::~OutputFile()
{
    if (closed_) return;
    // Not closed: an output that failed or was stopped. The new file is dropped; lines
    // appended are taken off the old one.
    if (append_) {
        if (appendFile_.isOpen()) {
            // Bytes still in Qt's buffer have to reach the file before it is cut back, or closing
            // would write them after the cut.
            appendFile_.flush();
            appendFile_.resize(appendFrom_);
            appendFile_.close();
        }
    } else {
        newFile_.cancelWriting();
    }
}

QFileDevice& OutputFile::file()
{
    if (append_) return appendFile_;
    return newFile_;
}

void OutputFile::writeLine(const QString& line)
{
    buffer_ += line;
    buffer_ += kCrLf;
    if (buffer_.size() >= kFlushSize) flush();
}

// Ends a line whose text a row writer has already put into the buffer directly.
void OutputFile::endLine()
{
    buffer_ += kCrLf;
    if (buffer_.size() >= kFlushSize) flush();
}

void OutputFile::writeLines(const QStringList& lines)
{
    for (const QString& line : lines)
        writeLine(line);
}

void OutputFile::ensureOpen()
{
    QFileDevice& f = file();
    // Opening waits for the first piece of text or for close, so an output that fails earlier has
    // not touched the file.
    if (f.isOpen()) return;
    const bool opened = append_ ? appendFile_.open(QIODevice::WriteOnly | QIODevice::Append)
                                : newFile_.open(QIODevice::WriteOnly);
    if (!opened)
        throw EFCreateError(QStringLiteral("ファイル %1 を作成できません。%2")
                                .arg(f.fileName(), f.errorString())
                                .toStdString());
    // The size before the first write is the point to which the destructor cuts the file back.
    if (append_) appendFrom_ = appendFile_.size();
}

void OutputFile::flush()
{
    if (buffer_.isEmpty()) return;
    ensureOpen();
    // The flushes here come at the end of a line or at close, so a piece never splits a character
    // between two conversions.
    const QByteArray bytes = toSjis(buffer_);
    buffer_.resize(0); // keeps the capacity for the next lines
    QFileDevice& f = file();
    // A short write counts as a failure; the exception leaves the file unclosed, so its destructor
    // undoes the output.
    if (f.write(bytes) != bytes.size())
        throw EFCreateError(QStringLiteral("ファイル %1 に書き込めません。%2")
                                .arg(f.fileName(), f.errorString())
                                .toStdString());
}

void OutputFile::close()
{
    // A second call does nothing.
    if (closed_) return;
    flush();
    // A new file is created even with nothing in it; an appended one stays untouched.
    if (!append_) ensureOpen();
    bool ok = true;
    if (append_) {
        if (appendFile_.isOpen()) {
            ok = appendFile_.flush();
            appendFile_.close();
        }
    } else {
        ok = newFile_.commit(); // the new file takes the old one's place
    }
    // Set before the throw, because the file is already closed or committed by now and the
    // destructor must not try to roll it back.
    closed_ = true;
    if (!ok)
        throw EFCreateError(
            QStringLiteral("ファイル %1 に書き込めません。").arg(file().fileName()).toStdString());
}

void OutputFile::save(const QString& fileName, const QStringList& lines)
{
    OutputFile file(fileName, false);
    // If a line cannot be written, the exception skips the close and the destructor cancels the
    // new file.
    file.writeLines(lines);
    file.close();
}

// --- asks and messages ---------------------------------------------------------------------------

void warnNameMissing(const QString& what)
{
    messageBox(QStringLiteral("%1名が指定されていません！").arg(what), QStringLiteral("警告"),
               MB_OK | MB_ICONWARNING);
}

bool confirmOverwrite(const QString& fileName, const QString& caption)
{
    const QString text = QStringLiteral("ファイル ｢%1｣ は、既に存在します。\r\n既存のﾌｧｲﾙを置き換えますか?")
                             .arg(QFileInfo(fileName).fileName());
    // The second button, No, is the default, so pressing Enter does not replace the file, and an
    // answer other than Yes counts as a refusal.
    return messageBox(text, caption, MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) == IDYES;
}

void showCountMessage(int count, const QString& where, const QString& caption)
{
    messageBox(QString::number(count) + QStringLiteral("件 %1 に出力しました。").arg(where), caption,
               MB_OK | MB_ICONINFORMATION);
}

// --- walking the records ---------------------------------------------------------------------------

RecordWalk::RecordWalk(TDataSet* dataSet) : dataSet_(dataSet)
{
    // Takes all fields in data set order. A caller may narrow the list before the walk, as the
    // grid does for a range of columns.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        fields.push_back(dataSet->Fields(i));
}

RecordWalk::RecordWalk(TDataSet* dataSet, std::vector<TBookmark> bookmarks) : RecordWalk(dataSet)
{
    // Kept apart from the list itself, so that an empty list means no records and not all of them.
    byBookmarks_ = true;
    bookmarks_ = std::move(bookmarks);
}

bool RecordWalk::next()
{
    if (byBookmarks_) {
        // Records come in the order of the list. A bookmark that is no longer valid is skipped, so
        // the number of records can be smaller than the list.
        while (index_ < bookmarks_.size()) {
            const TBookmark& bookmark = bookmarks_[index_++];
            if (!dataSet_->BookmarkValid(bookmark)) continue;
            dataSet_->GotoBookmark(bookmark);
            return true;
        }
        return false;
    }
    // The first call goes to the first record and later ones step on, so next has to be called
    // before a field is read. On an empty data set the first call already returns false.
    if (!started_) {
        started_ = true;
        dataSet_->First();
    } else {
        dataSet_->Next();
    }
    return !dataSet_->Eof();
}

OutputRun::OutputRun(TDataSet* dataSet, bool returnToBookmark)
    : dataSet_(dataSet), returnToBookmark_(returnToBookmark)
{
    dataSet_->DisableControls();
    // Taken whether or not the run returns to it; the destructor frees it in either case.
    bookmark_ = dataSet_->GetBookmark();
}

OutputRun::~OutputRun()
{
    dataSet_->EnableControls();
    // An exception must not escape a destructor, least of all while another one from the output is
    // under way.
    try {
        if (returnToBookmark_ && !bookmark_.isEmpty() && dataSet_->BookmarkValid(bookmark_))
            dataSet_->GotoBookmark(bookmark_);
    } catch (const std::exception&) {
        // The data set could not go back (closed meanwhile): it stays where it is.
    }
    dataSet_->FreeBookmark(bookmark_);
}

// --- delimited lines --------------------------------------------------------------------------------

namespace {

bool isPlainAscii(const zelvar::oci::CellRef& raw)
{
    if (raw.null) return true;
    // Texts such as .5 and -.5 are turned away because the field rewrites them, while 5 and -5
    // pass.
    if (raw.size > 0 && (raw.data[0] == '.' || (raw.data[0] == '-' && raw.size > 1 && raw.data[1] == '.')))
        return false;
    for (int i = 0; i < raw.size; ++i)
        if (static_cast<unsigned char>(raw.data[i]) >= 0x80) return false;
    return true;
}

bool needsQuotes(QStringView item)
{
    for (QChar c : item)
        if (c == u',' || c == u'"') return true;
    return false;
}
// The same rule for the unconverted ASCII items, which avoids making a QString just for the test.
bool needsQuotes(QLatin1StringView item)
{
    for (char c : item)
        if (c == ',' || c == '"') return true;
    return false;
}

// Appends an item: joined by the delimiter, or followed by it.
template <class View>
void appendItem(QString& out, View item, const LineOptions& options, bool& first, bool csv)
{
    // The first flag keeps a delimiter from opening the line. Items a and b give a,b when joined,
    // and a,b, with the trailing delimiter.
    if (!options.trailingDelimiter && !first) out += options.delimiter;
    first = false;
    if (csv && needsQuotes(item)) {
        out += u'"';
        // A quote inside a quoted item is doubled: a"b is written as "a""b".
        for (auto ch : item) {
            const QChar c(ch);
            if (c == u'"') out += u'"';
            out += c;
        }
        out += u'"';
    } else {
        out += item;
    }
    if (options.trailingDelimiter) out += options.delimiter;
}

} // namespace

QString csvItem(const QString& text)
{
    QString out;
    bool first = true;
    LineOptions options;
    // Starts as the first item, so that no delimiter is written in front of it.
    appendItem(out, QStringView(text), options, first, true);
    return out;
}

QString delimitedHeader(const std::vector<TField*>& fields, const LineOptions& options, bool csv)
{
    QString line;
    bool first = true;
    if (options.addRecNo) appendItem(line, QStringView(kRecNo), options, first, csv);
    for (TField* field : fields) {
        QString caption = field->DisplayLabel();
        // Captions are looked up by the field's index in the data set, not by its place in the
        // list, so a narrowed range still finds its own. A field beyond the end of the captions
        // keeps its display label.
        if (options.useCaptions && !options.captions.isEmpty() && field->Index() < options.captions.size())
            caption = options.captions.at(field->Index());
        appendItem(line, QStringView(caption), options, first, csv);
    }
    return line;
}

void appendDelimitedRow(QString& out, const std::vector<TField*>& fields, int recNo,
                        const LineOptions& options, bool csv)
{
    bool first = true;
    if (options.addRecNo) {
        const QString number = QString::number(recNo);
        appendItem(out, QStringView(number), options, first, csv);
    }
    for (TField* field : fields) {
        if (!isRowOutputType(field->DataType())) continue;
        // Plain ASCII texts (most values) go in without a conversion; the rest, and
        // number texts that the field normalizes (".5"), through the field's text.
        const zelvar::oci::CellRef raw = field->Raw();
        // Only fields stored as text can be copied raw; other storage kinds need the field to
        // format the value.
        if (field->StorageKind() == zelvar::oci::Storage::Text && isPlainAscii(raw)) {
            appendItem(out, QLatin1StringView(raw.data, raw.size), options, first, csv);
            continue;
        }
        const QString text = field->AsString();
        appendItem(out, QStringView(text), options, first, csv);
    }
}

// Rows are appended to out, and lineEnded closes each one in the caller's way. With a file that
// call may flush and empty out, so no position in out may be kept across it.
int writeDelimited(RecordWalk& walk, const LineOptions& options, bool csv, bool headerWanted, QString& out,
                   const std::function<void()>& lineEnded)
{
    if (headerWanted) {
        const QString header = delimitedHeader(walk.fields, options, csv);
        // A header without items writes no blank line.
        if (!header.isEmpty()) {
            out += header;
            lineEnded();
        }
    }
    int count = 0;
    while (walk.next()) {
        // Raised before the row is written, since it also serves as the record number, which
        // starts at 1.
        ++count;
        appendDelimitedRow(out, walk.fields, count, options, csv);
        lineEnded();
    }
    return count;
}

// --- HTML and XML ----------------------------------------------------------------------------------

namespace {

QString alignmentOf(const TField* field)
{
    // Alignments other than right, centred ones included, come out as left.
    return field->Alignment() == taRightJustify ? QStringLiteral("Right") : QStringLiteral("Left");
}

std::vector<TField*> visibleFields(const std::vector<TField*>& fields)
{
    std::vector<TField*> visible;
    for (TField* field : fields)
        if (field->Visible()) visible.push_back(field);
    return visible;
}

QString createdStamp()
{
    const FormatSettingsRec& fs = FormatSettings();
    const TDateTime now = Now();
    QString text = FormatDateTime(fs.ShortDateFormat, now);
    // The fraction of the value is the time of day, so at exactly midnight the date stands alone.
    if (now != std::floor(now)) text += u' ' + FormatDateTime(fs.LongTimeFormat, now);
    return text;
}

// Database texts must not turn into markup of the page.
QString htmlEscape(const QString& text)
{
    return escapeMarkup(text, false);
}

// The encoding named here has to match the conversion in OutputFile::flush, or readers would
// decode the text wrongly.
const QString kXmlDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="Shift-JIS"?>)");

} // namespace

QStringList htmlDocument(RecordWalk& walk, bool addItemName, bool addRecNo, int* count)
{
    const std::vector<TField*> fields = visibleFields(walk.fields);
    const QString headerCell =
        QStringLiteral(R"(    <TD ALIGN="%1" ><B><FONT COLOR="#FFFFFF">%2</FONT></B></TD>)");
    const QString dataCell = QStringLiteral(R"(    <TD ALIGN="%1" >%2</TD>)");
    QStringList lines{
        QStringLiteral("<HTML>"),
        QStringLiteral(" <HEAD>"),
        // The file is written in Shift-JIS: a browser must not guess.
        QStringLiteral(R"(  <META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=Shift_JIS">)"),
        QStringLiteral("  <TITLE></TITLE>"),
        QStringLiteral(" </HEAD>"),
        QStringLiteral(
            R"( <BODY BGCOLOR="#FFFFFF" LINK="#0000FF" ALINK="#FF0000" VLINK="#FFFF00" TEXT="#000000">)"),
        QStringLiteral(R"( <FONT COLOR="#000000" FACE="Arial,Helvetica">)"),
        QStringLiteral("  <HR>"),
        QStringLiteral(R"(  <TABLE CELLPADDING="4" CELLSPACING="0" BORDER="1" BGCOLOR="#FFFFCF">)"),
        QStringLiteral(R"(  <FONT COLOR="#000000" FACE="Arial,Helvetica">)"),
    };
    if (addItemName) {
        lines << QStringLiteral(R"(   <TR BGCOLOR="#336699">)");
        if (addRecNo) lines << headerCell.arg(QStringLiteral("Right"), kRecNo);
        for (TField* field : fields)
            lines << headerCell.arg(alignmentOf(field), htmlEscape(field->DisplayLabel()));
        lines << QStringLiteral("   </TR>");
    }
    int n = 0;
    while (walk.next()) {
        ++n;
        // Odd records keep the table's background and even ones are white, so rows alternate from
        // the first.
        lines << (n % 2 == 1 ? QStringLiteral("   <TR>") : QStringLiteral(R"(   <TR BGCOLOR="#FFFFFF">)"));
        if (addRecNo) lines << dataCell.arg(QStringLiteral("Right"), QString::number(n));
        for (TField* field : fields) {
            QString text = htmlEscape(documentText(field));
            // Filled in after the escaping, which would otherwise turn the ampersand of the entity
            // into text.
            if (text.isEmpty()) text = QStringLiteral("&nbsp");
            // Both values go in through one arg call; chained calls would take a %1 inside a
            // database text for a placeholder.
            lines << dataCell.arg(alignmentOf(field), text);
        }
        lines << QStringLiteral("   </TR>");
    }
    lines << QStringLiteral("  </FONT>") << QStringLiteral("</TABLE>") << QStringLiteral("  <HR>")
          << QStringLiteral("Created: ") + createdStamp() << QStringLiteral(" </FONT>")
          << QStringLiteral("</BODY>") << QStringLiteral("</HTML>");
    *count = n;
    return lines;
}

QStringList xmlDocument(RecordWalk& walk, const QString& fileName, int* count)
{
    const std::vector<TField*> fields = visibleFields(walk.fields);
    QString base = QFileInfo(fileName).fileName();
    const qsizetype dot = base.lastIndexOf(u'.');
    // The file name supplies the element names: order.xml gives a root named orders with one order
    // element per record. A name that begins with its only dot is kept whole, as cutting there
    // would leave nothing.
    if (dot > 0) base.truncate(dot);
    QStringList lines{kXmlDeclaration, u'<' + base + QStringLiteral("s>")};
    int n = 0;
    while (walk.next()) {
        ++n;
        lines << u'<' + base + u'>';
        for (TField* field : fields) {
            const QString label = field->DisplayLabel();
            lines << QStringLiteral("  <%1>%2</%1>").arg(label, xmlEscape(documentText(field)));
        }
        lines << QStringLiteral("</") + base + u'>';
    }
    lines << QStringLiteral("</") + base + QStringLiteral("s>");
    *count = n;
    return lines;
}

QStringList xmlQueryDocument(RecordWalk& walk, int firstNumber, int* count)
{
    const std::vector<TField*> fields = visibleFields(walk.fields);
    QStringList lines{kXmlDeclaration, QStringLiteral("<QUERY>")};
    int n = 0;
    while (walk.next()) {
        // Numbered before n is raised, so the first record carries firstNumber itself: 0 gives 0,
        // 1, 2.
        lines << QStringLiteral(R"(<REC N="%1">)").arg(firstNumber + n);
        ++n;
        for (TField* field : fields)
            lines << QStringLiteral("\t<COLUMN NAME=\"%1\">%2</COLUMN>")
                         .arg(field->DisplayLabel(), xmlEscape(documentText(field)));
        lines << QStringLiteral("</REC>");
    }
    lines << QStringLiteral("</QUERY>");
    *count = n;
    return lines;
}

QString documentCaption(DocumentKind kind)
{
    // Both XML layouts share one caption.
    return kind == DocumentKind::Html ? QStringLiteral("HTML データの出力")
                                      : QStringLiteral("XML データの出力");
}

int saveDocumentFile(DocumentKind kind, RecordWalk& walk, const QString& fileName, bool addItemName,
                     bool addRecNo, int firstNumber)
{
    // addItemName and addRecNo matter to HTML only, firstNumber to the query layout only, and the
    // plain XML layout also takes its element names from fileName.
    int count = 0;
    QStringList lines;
    switch (kind) {
    case DocumentKind::Html:
        lines = htmlDocument(walk, addItemName, addRecNo, &count);
        break;
    case DocumentKind::Xml:
        lines = xmlDocument(walk, fileName, &count);
        break;
    case DocumentKind::XmlQuery:
        lines = xmlQueryDocument(walk, firstNumber, &count);
        break;
    }
    // The file is opened only now, with all records read, so a failure during the walk leaves an
    // existing file as it was.
    OutputFile::save(fileName, lines);
    return count;
}

void putOnClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

} // namespace zelvar::components
