/*
 * Reads, edits and writes .xlsx workbooks as application, book and sheet objects, each owning the
 * next. Opening reads the parts of the zip archive and turns every sheet into ordered cell maps,
 * keeping its XML beside them. Edits go to the maps. Saving patches a copy of the file last read
 * or written, so that content not modelled here stays, or builds a new file when there is no such
 * source. Legacy .xls files pass through LibreOffice on the way in and out. Errors found here are
 * raised as ESpreadsheetError, and pointers to books and sheets die with their removal.
 */
#include "platform/Spreadsheet.h"
#include "platform/LegacyWorkbooks.h"

#include "platform/TextFiles.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <list>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

namespace zelvar::platform {

namespace {

// Limits of the .xlsx format. Rows and columns count from 1, so 1048576 and 16384 (column XFD) are
// themselves still valid.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxSheetName = 31;

// Being noreturn, it lets a function with a result end in a call to it, as Worksheets(name) does.
[[noreturn]] void fail(const QString& message)
{
    throw ESpreadsheetError(message);
}

// Guards the writing methods. The reading ones do without it, since they simply find nothing at an
// impossible position.
void checkCell(int row, int column)
{
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        fail(QStringLiteral("セル (%1, %2) はシートの範囲外です。").arg(row).arg(column));
}

// --- reading .xlsx -----------------------------------------------------------------------

// A workbook is read part by part into memory, so what one part and all parts of one
// file may hold is bounded: a damaged or crafted archive (a part that claims or
// inflates to gigabytes, a sheet list naming one large part again and again) is
// refused before it is held, whatever sizes its directory gives.
constexpr qint64 kMaxPartBytes = qint64(128) << 20;
// Four parts of the largest size use it up: 4 x 128 MiB = 512 MiB.
constexpr qint64 kMaxWorkbookBytes = qint64(512) << 20;

// Reads an entry of at most `limit` bytes. False when the archive has no such entry;
// raises when it holds more than the limit or cannot be read whole (a damaged part is
// not taken for an empty one).
bool readEntry(zip_t* zip, const QString& name, QByteArray& out, qint64 limit = kMaxPartBytes)
{
    // Held in a variable because the pointers taken from it below must stay valid through both
    // libzip calls.
    const QByteArray path = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    // An entry whose size is not known counts as missing, as the comparison at the end would have
    // nothing to go by.
    if (zip_stat(zip, path.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    // A caller's remaining budget can only lower the limit: with 40 MiB left a part may hold 40
    // MiB, with 300 MiB left still no more than 128.
    limit = std::min(limit, kMaxPartBytes);
    auto tooLarge = [&] { fail(QStringLiteral("ブックの部品 ｢%1｣ が大きすぎて読めません。").arg(name)); };
    // A declared size over the limit is refused before anything is inflated. The loop below
    // catches entries that hold more than they declare.
    if (st.size > static_cast<zip_uint64_t>(limit)) tooLarge();
    auto unreadable = [&] { fail(QStringLiteral("ブックの部品 ｢%1｣ を読めません。").arg(name)); };
    zip_file_t* file = zip_fopen(zip, path.constData(), 0);
    if (!file) unreadable();
    // Read in pieces up to one byte past the limit: the size the directory gives is
    // not trusted for the allocation.
    out.clear();
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        // Tested before appending, so out never grows past the limit. The entry is closed here
        // because tooLarge throws past the zip_fclose below.
        if (out.size() + got > limit) {
            zip_fclose(file);
            tooLarge();
        }
        out.append(buffer, static_cast<qsizetype>(got));
    }
    zip_fclose(file);
    // A read error and a length that differs from the directory's both count as damage, so a
    // caller never works on part of an entry.
    if (!ok || static_cast<zip_uint64_t>(out.size()) != st.size) unreadable();
    return true;
}

// Read-only access to one archive. The constructor raises when opening fails, so an existing
// object has an open archive, and zip_discard closes it without writing.
class ZipArchive {
public:
    explicit ZipArchive(const QString& fileName) : fileName_(fileName)
    {
        int error = 0;
        zip_ = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error);
        if (!zip_) fail(QStringLiteral("ブック ｢%1｣ を開けません。").arg(fileName));
    }
    ~ZipArchive()
    {
        if (zip_) zip_discard(zip_);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The bytes of an entry; false when the archive has no such entry. The parts read
    // from one archive share the workbook's budget.
    bool read(const QString& name, QByteArray& out)
    {
        // Tested before the lookup, so once the budget is spent even asking for a missing part
        // raises. A part read twice is charged twice, as happens in load with the workbook part
        // and its relationships.
        if (left_ <= 0) fail(QStringLiteral("ブック ｢%1｣ は大きすぎて読めません。").arg(fileName_));
        if (!readEntry(zip_, name, out, left_)) return false;
        left_ -= out.size();
        return true;
    }

    // For parts a workbook cannot do without: absence raises here, while read leaves that decision
    // to its caller.
    QByteArray require(const QString& name)
    {
        QByteArray out;
        if (!read(name, out)) fail(QStringLiteral("ブックの部品 ｢%1｣ を読めません。").arg(name));
        return out;
    }

private:
    zip_t* zip_ = nullptr;
    QString fileName_;
    // Bytes that may still be read from this archive; the number only goes down.
    qint64 left_ = kMaxWorkbookBytes;
};

// A part's target resolved against the folder of the part that names it.
QString resolvePart(const QString& baseFolder, const QString& target)
{
    // An absolute target starts at the archive's root, whose entry names have no leading slash:
    // /xl/styles.xml gives xl/styles.xml. A relative one is joined and cleaned: ../media/a.png
    // seen from xl/worksheets gives xl/media/a.png.
    if (target.startsWith(u'/')) return target.mid(1);
    return QDir::cleanPath(baseFolder.isEmpty() ? target : baseFolder + u'/' + target);
}

// Gives xl for xl/workbook.xml and an empty string for a part at the root.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// Relationship id -> target of a .rels part.
QHash<QString, QString> readRelationships(const QByteArray& xml, QString* officeDocument = nullptr)
{
    QHash<QString, QString> targets;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement() || r.name() != u"Relationship") continue;
        const auto a = r.attributes();
        // Targets are stored as written and still have to go through resolvePart. When an id is
        // repeated, the last target wins.
        targets.insert(a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Target")).toString());
        // Testing only the end of the type accepts both the transitional and the strict namespace
        // of the format.
        if (officeDocument && a.value(QLatin1String("Type")).endsWith(u"/officeDocument"))
            *officeDocument = a.value(QLatin1String("Target")).toString();
    }
    return targets;
}

// The text of an <si> or <is> element: its <t> texts, phonetic runs left out.
QString readRichText(QXmlStreamReader& r)
{
    QString text;
    // The reader stands on the start tag when this is called, so the name tells which end tag
    // closes the text. The loop consumes that end tag, and the caller goes on behind the element.
    const QString end = r.name().toString();
    // Depth inside rPh elements, whose t texts give the reading of the characters and not the
    // cell's text. The t texts of formatted runs are joined: runs ab and cd give abcd.
    int phonetic = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == u"rPh")
                ++phonetic;
            else if (r.name() == u"t" && phonetic == 0)
                text += r.readElementText();
        } else if (r.isEndElement()) {
            if (r.name() == u"rPh")
                --phonetic;
            else if (r.name() == end)
                break;
        }
    }
    return text;
}

QStringList readSharedStrings(const QByteArray& xml)
{
    QStringList strings;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        // One entry for each si, even an empty one, because cells refer to the strings by
        // position; leaving one out would shift the texts after it.
        if (r.isStartElement() && r.name() == u"si") strings << readRichText(r);
    }
    return strings;
}

// "BC12" -> row 12, column 55.
bool parseCellReference(QStringView ref, int& row, int& column)
{
    // The letters form a number in base 26 with digits from 1 to 26: B is 2 and C is 3, so BC is 2
    // * 26 + 3 = 55.
    int c = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    // Fails when no letter comes first (12, $A$1) or no number follows (BC). Row and column then
    // keep what the caller put there, which readSheet relies on for its fallback position.
    if (c == 0 || !ok) return false;
    row = r;
    column = c;
    return true;
}

QString elementText(const QString& text);

// Walks the sheet part once. Values go in through SetCell; styles, formulas and row attributes go
// to the maps handed in, which load takes from the same sheet. Elements other than rows and cells
// are passed over here and survive because load also keeps the XML.
void readSheet(const QByteArray& xml, const QStringList& shared, Worksheet& sheet,
               std::map<std::pair<int, int>, int>& styles, std::map<std::pair<int, int>, QString>& formulas,
               std::map<int, QString>& rowAttributes)
{
    QXmlStreamReader r(xml);
    int row = 0;
    int column = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == u"row") {
            bool ok = false;
            const int n = r.attributes().value(QLatin1String("r")).toInt(&ok);
            // The row number is optional: a row without one follows the row before it. The column
            // goes back to 0, so a first cell without a reference lands in column 1.
            row = ok ? n : row + 1;
            column = 0;
            // The row's other attributes, such as its height, are kept as finished XML text, each
            // with a leading blank, so that sheetDataXml can append them unchanged. The number r
            // is written anew there, and spans is an optional hint that may no longer fit once
            // cells change.
            QString kept;
            for (const auto& a : r.attributes()) {
                if (a.qualifiedName() == u"r" || a.qualifiedName() == u"spans") continue;
                kept += QStringLiteral(" %1=\"%2\"").arg(a.qualifiedName().toString(),
                                                        elementText(a.value().toString()).replace(
                                                            u'"', QStringLiteral("&quot;")));
            }
            if (!kept.isEmpty() && row >= 1 && row <= kMaxRows) rowAttributes[row] = kept;
        } else if (r.name() == u"c") {
            const auto attributes = r.attributes();
            const QString type = attributes.value(QLatin1String("t")).toString();
            // A cell without a reference, or with one that cannot be parsed, takes the place to
            // the right of the previous cell: after D4 comes E4.
            int cr = row, cc = column + 1;
            if (attributes.hasAttribute(QLatin1String("r")))
                parseCellReference(attributes.value(QLatin1String("r")), cr, cc);
            row = cr;
            column = cc;
            const int style = attributes.value(QLatin1String("s")).toInt();
            QString value, formula;
            bool hasValue = false;
            // Goes on to the cell's end tag and only collects the texts; what the value means
            // depends on the type and is decided afterwards.
            while (!r.atEnd()) {
                r.readNext();
                if (r.isEndElement() && r.name() == u"c") break;
                if (!r.isStartElement()) continue;
                if (r.name() == u"v") {
                    value = r.readElementText();
                    hasValue = true;
                } else if (r.name() == u"f") {
                    // Shared formulas are kept only as their values.
                    const bool plain = r.attributes().value(QLatin1String("t")).isEmpty() ||
                                       r.attributes().value(QLatin1String("t")) == u"normal";
                    const QString text = r.readElementText();
                    if (plain) formula = text;
                } else if (r.name() == u"is") {
                    value = readRichText(r);
                    hasValue = true;
                }
            }
            // A cell outside the sheet is passed over, since SetCell would raise for it and the
            // whole workbook could not be opened.
            if (cr < 1 || cc < 1 || cr > kMaxRows || cc > kMaxColumns) continue;
            // Stored before the test for a value, because an empty cell can still carry borders or
            // a fill. Style 0 is not stored, as CellStyle answers 0 for a missing entry anyway.
            if (style > 0) styles[{cr, cc}] = style;
            if (!hasValue) continue;
            QVariant v;
            if (type == u"s") {
                // The value is a position in the shared strings. One out of range leaves v
                // invalid, which SetCell treats as an empty cell.
                const int index = value.toInt();
                if (index >= 0 && index < shared.size()) v = shared.at(index);
            } else if (type == u"inlineStr" || type == u"str" || type == u"e" || type == u"d") {
                v = value;
            } else if (type == u"b") {
                v = value.trimmed() == u"1";
            } else {
                // Other cells hold numbers, dates among them as day counts. Text that does not
                // parse as a number is kept as text.
                bool ok = false;
                const double d = value.toDouble(&ok);
                v = ok ? QVariant(d) : QVariant(value);
            }
            // SetCell erases the formula at this place and marks the sheet as changed. The formula
            // must therefore be stored after this call, and load clears the mark once the sheet is
            // complete.
            sheet.SetCell(cr, cc, v);
            if (!formula.isEmpty()) formulas[{cr, cc}] = formula;
        }
    }
    // The loops also end at an XML error, because atEnd turns true there. Without this test a
    // sheet cut off in the middle would pass for a complete one, and the next save would drop the
    // rest.
    if (r.hasError()) fail(QStringLiteral("シートを読めません: %1").arg(r.errorString()));
}

// One entry of the workbook's sheet list, with its relationship id already resolved to a part
// name.
struct SheetEntry {
    QString name;
    QString part;
    int sheetId = 0;
};

std::vector<SheetEntry> readSheetEntries(ZipArchive& zip, QString* workbookPart)
{
    // The root relationships name the main part. When they are missing or name none, the customary
    // xl/workbook.xml is tried.
    QByteArray rootRels;
    QString officeDocument;
    if (zip.read(QStringLiteral("_rels/.rels"), rootRels)) readRelationships(rootRels, &officeDocument);
    const QString part =
        officeDocument.isEmpty() ? QStringLiteral("xl/workbook.xml") : resolvePart(QString(), officeDocument);
    *workbookPart = part;
    // The relationships of a part lie in a _rels folder beside it: xl/workbook.xml has
    // xl/_rels/workbook.xml.rels.
    const QString folder = folderOf(part);
    QByteArray rels;
    QHash<QString, QString> targets;
    if (zip.read(folder + QStringLiteral("/_rels/") + QFileInfo(part).fileName() + QStringLiteral(".rels"),
                 rels))
        targets = readRelationships(rels);

    std::vector<SheetEntry> sheets;
    QXmlStreamReader r(zip.require(part));
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"sheet") {
            QString id;
            // The id is looked up by its local name, because files differ in the prefix they bind
            // to the relationship namespace. The sheetId attribute has another local name and does
            // not match.
            for (const auto& a : r.attributes())
                if (a.name() == u"id") id = a.value().toString();
            sheets.push_back({r.attributes().value(QLatin1String("name")).toString(),
                              resolvePart(folder, targets.value(id)),
                              r.attributes().value(QLatin1String("sheetId")).toInt()});
        }
    }
    if (r.hasError()) fail(QStringLiteral("ブックの構成を読めません: %1").arg(r.errorString()));
    // Callers count on at least one entry: load makes the first sheet active without looking
    // whether there is one.
    if (sheets.empty()) fail(QStringLiteral("ブックにシートがありません。"));
    return sheets;
}

// --- updating an opened .xlsx in place ---------------------------------------------------------

const QString kRelationshipsNs =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kWorksheetType =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet");
const QString kWorksheetContent =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");

// A copy of a workbook file opened for changes; the changes reach the file at commit.
class ZipUpdate {
public:
    // Flag 0 opens the archive for changes and does not create a missing file. What is opened is
    // the temporary copy made by writeUpdated, never the user's workbook.
    explicit ZipUpdate(const QString& fileName)
    {
        int error = 0;
        zip_ = zip_open(QFile::encodeName(fileName).constData(), 0, &error);
        if (!zip_) fail(QStringLiteral("ブック ｢%1｣ を更新できません。").arg(fileName));
    }
    ~ZipUpdate()
    {
        // Reached with an open archive when commit was not called or failed. The pending changes
        // are dropped and the copy on disk stays as it was.
        if (zip_) zip_discard(zip_);
    }
    ZipUpdate(const ZipUpdate&) = delete;
    ZipUpdate& operator=(const ZipUpdate&) = delete;

    // Bounded by the limit for a single part only; the workbook budget belongs to ZipArchive.
    bool read(const QString& name, QByteArray& out) const { return readEntry(zip_, name, out); }
    bool exists(const QString& name) const
    {
        // Entries added by put are found too. That is why writeUpdated can add several sheets and
        // still get a free part name for each.
        return zip_name_locate(zip_, name.toUtf8().constData(), 0) >= 0;
    }
    void put(const QString& name, const QByteArray& bytes)
    {
        keep_.push_back(bytes); // the archive reads the bytes when it is written
        const QByteArray& data = keep_.back();
        // The final 0 tells libzip not to free the buffer, which keep_ owns. Once the entry is
        // added the archive owns the source, so it is freed by hand only when adding failed.
        zip_source_t* source =
            zip_source_buffer(zip_, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (!source ||
            zip_file_add(zip_, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (source) zip_source_free(source);
            fail(QStringLiteral("ブックの部品 ｢%1｣ を書き込めません。").arg(name));
        }
    }
    void remove(const QString& name)
    {
        // A name the archive does not have is passed over without an error.
        const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), 0);
        if (index >= 0) zip_delete(zip_, static_cast<zip_uint64_t>(index));
    }
    void commit(const QString& fileName)
    {
        // libzip writes the archive only at this point. Success frees the handle, so zip_ is
        // cleared to keep the destructor from using it again; after a failure the handle is still
        // valid and the destructor discards it. The file name serves the message alone.
        if (zip_close(zip_) != 0) fail(QStringLiteral("ブック ｢%1｣ を保存できません。").arg(fileName));
        zip_ = nullptr;
    }

private:
    zip_t* zip_ = nullptr;
    // Must live until zip_close has read the bytes. A list leaves its entries in place while
    // others are added.
    std::list<QByteArray> keep_;
};

// "A1" from 1-based row and column.
QString cellName(int row, int column)
{
    QString letters;
    // The inverse of parseCellReference, last letter first: column 55 gives C (54 % 26 = 2), then
    // c becomes 54 / 26 = 2 and gives B. Subtracting 1 makes 26 a Z and 27 an AA.
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

// Characters XML cannot carry are written as the format's _xHHHH_ escapes.
QString sheetText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Tab, line feed and carriage return are allowed in XML and stay. Other control characters
        // are padded to four digits: U+001F becomes _x001F_.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            out += QStringLiteral("_x%1_").arg(QString::number(u, 16).toUpper(), 4, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString elementText(const QString& text)
{
    // The ampersand has to go first: replaced later, it would escape the ampersands of the
    // entities just made.
    QString out = text;
    return out.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

// The part of a sheet added to the workbook, before its cells are written in.
const char* const kEmptySheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>"
    "<sheetData/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
    "footer=\"0.3\"/></worksheet>";

// The prefix the part gives the spreadsheet elements ("" or "x:"), read at its sheetData.
QString elementPrefix(const QString& xml, const QString& element)
{
    // The prefix includes its colon, so it can be set straight before an element name. The word
    // boundary keeps longer names that begin alike from matching.
    const auto m = QRegularExpression(QStringLiteral("<(\\w+:|)%1\\b").arg(element)).match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The legacy 16-bit hash of a sheet protection password, as four hex digits.
QString protectionHash(const QString& password)
{
    // Runs from the last byte to the first. Each step rotates the 15-bit hash left by one, bit 14
    // moving to bit 0, and mixes in a byte; one more rotation, the length in bytes and a constant
    // follow. For the one-letter password a (0x61): the rotation gives 0xC2, the length 1 makes it
    // 0xC3, and the constant turns it into CE88.
    const QByteArray bytes = password.toUtf8();
    unsigned hash = 0;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        hash = ((hash >> 14) & 0x01) | ((hash << 1) & 0x7fff);
        hash ^= static_cast<unsigned char>(bytes[i]);
    }
    hash = ((hash >> 14) & 0x01) | ((hash << 1) & 0x7fff);
    hash ^= static_cast<unsigned>(bytes.size());
    hash ^= 0xCE4B;
    return QStringLiteral("%1").arg(hash, 4, 16, QLatin1Char('0')).toUpper();
}

QString attributeText(const QString& text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    // Double quotes are escaped as well, since they would end the attribute the text stands in.
    return out.replace(u'"', QStringLiteral("&quot;"));
}

QString tempNameFor(const QString& fileName)
{
    // Lies in the target's folder, so the final move stays within one file system, and the process
    // id keeps two running programs apart. Process 4711 saving a.xlsx uses a.xlsx.~4711.tmp.
    return fileName + QStringLiteral(".~%1.tmp").arg(getpid());
}

// Puts the written temporary file in the place of the target in one step: the old
// file stays whole until the new one replaces it.
void replaceWith(const QString& temp, const QString& fileName)
{
    // The file error is turned into ESpreadsheetError, so that callers of a save have one
    // exception type to handle.
    try {
        moveFileIntoPlace(temp, fileName);
    } catch (const EInOutError&) {
        fail(QStringLiteral("ブック ｢%1｣ を保存できません。").arg(fileName));
    }
}

// Asks the application to recalculate the formulas when it opens the workbook, so
// that formulas of the kept sheets follow the values written.
void markForRecalculation(QString& workbook, const QString& prefix)
{
    const QRegularExpression calcPr(QStringLiteral("<(\\w+:|)calcPr\\b[^>]*>"));
    const auto found = calcPr.match(workbook);
    // The attribute goes right behind the element name, past the bracket, the prefix and the six
    // letters of calcPr: for an element without prefix at position 100, that is 107.
    if (found.hasMatch()) {
        if (!found.captured(0).contains(QStringLiteral("fullCalcOnLoad")))
            workbook.insert(found.capturedStart() + 1 + found.captured(1).size() + 6,
                            QStringLiteral(" fullCalcOnLoad=\"1\""));
        return;
    }
    // calcPr follows the sheets, function groups, external references and names.
    qsizetype at = -1;
    // The format fixes the order of these elements, so calcPr belongs behind the last one present.
    // Absent ones do not move the position.
    for (const char* element : {"sheets", "functionGroups", "externalReferences", "definedNames"}) {
        const QString end = QStringLiteral("</") + prefix + QString::fromLatin1(element) + u'>';
        const qsizetype pos = workbook.indexOf(end);
        if (pos >= 0) at = std::max(at, pos + end.size());
    }
    if (at >= 0) workbook.insert(at, u'<' + prefix + QStringLiteral("calcPr fullCalcOnLoad=\"1\"/>"));
}

// --- writing .xlsx -------------------------------------------------------------------------

void checkWrite(lxw_error error)
{
    // libxlsxwriter reports a refused cell, such as text over its length limit, only through the
    // return value. Unchecked, the file would be saved with that cell missing.
    if (error != LXW_NO_ERROR)
        fail(QStringLiteral("セルを書き込めません: %1").arg(QString::fromUtf8(lxw_strerror(error))));
}

void writeWorkbook(const QString& fileName, const std::vector<const Worksheet*>& sheets,
                   const Worksheet* active)
{
    // Written beside the target first, so that a failure leaves the old file whole.
    const QString temp = tempNameFor(fileName);
    lxw_workbook_options options = {};
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(temp).constData(), &options);
    if (!book) fail(QStringLiteral("ブック ｢%1｣ を作成できません。").arg(fileName));
    try {
        // One format object for each number format code, shared by the sheets. The book owns them
        // and frees them when it is closed. A null format means General.
        QHash<QString, lxw_format*> formats;
        for (const Worksheet* sheet : sheets) {
            lxw_worksheet* ws = workbook_add_worksheet(book, sheet->Name().toUtf8().constData());
            if (!ws) fail(QStringLiteral("シート ｢%1｣ を作成できません。").arg(sheet->Name()));
            for (const auto& [at, value] : sheet->Cells()) {
                // The cell maps count rows and columns from 1, libxlsxwriter from 0.
                const auto row = static_cast<lxw_row_t>(at.first - 1);
                const auto col = static_cast<lxw_col_t>(at.second - 1);
                lxw_format* format = nullptr;
                const QString code = sheet->NumberFormat(at.first, at.second);
                if (code != u"General") {
                    format = formats.value(code);
                    if (!format) {
                        format = workbook_add_format(book);
                        format_set_num_format(format, code.toUtf8().constData());
                        formats.insert(code, format);
                    }
                }
                // Only double and bool keep their type; any other variant is written as its text.
                switch (value.typeId()) {
                case QMetaType::Double:
                    checkWrite(worksheet_write_number(ws, row, col, value.toDouble(), format));
                    break;
                case QMetaType::Bool:
                    checkWrite(worksheet_write_boolean(ws, row, col, value.toBool(), format));
                    break;
                default:
                    checkWrite(
                        worksheet_write_string(ws, row, col, value.toString().toUtf8().constData(), format));
                    break;
                }
            }
            if (sheet->ProtectContents()) {
                lxw_protection protection = {};
                protection.objects = LXW_TRUE;
                protection.scenarios = LXW_TRUE;
                // The plain password is not kept, so worksheet_protect gets none and the stored
                // hash is put in directly. At most four characters are copied, followed by the
                // closing zero; an empty hash means protection without a password.
                worksheet_protect(ws, nullptr, &protection);
                const QByteArray hash = sheet->ProtectionHash().toLatin1().left(4);
                std::copy(hash.begin(), hash.end(), ws->protection.hash);
                ws->protection.hash[hash.size()] = 0;
            }
            if (sheet == active) worksheet_activate(ws);
        }
    } catch (...) {
        // Closing is also what frees the book. It writes a file on the way, which is removed right
        // after.
        workbook_close(book);
        QFile::remove(temp);
        throw;
    }
    // The calls above only gather the content; the file is written here, so this result decides
    // whether the target may be replaced.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        QFile::remove(temp);
        fail(QStringLiteral("ブック ｢%1｣ を保存できません: %2")
                 .arg(fileName, QString::fromUtf8(lxw_strerror(error))));
    }
    replaceWith(temp, fileName);
}

// Accepts forms such as -1.5, 0.25 and 2E+3, but no thousands separators, no leading plus and no
// bare decimal point as in .5 or 5.
const QRegularExpression& plainNumber()
{
    // Leading zeros stay text ("007"), as do numbers of more than 15 digits below.
    static const QRegularExpression re(
        QStringLiteral(R"(^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]{1,3})?$)"));
    return re;
}

QVariant pastedValue(const QString& item)
{
    // 17 characters are enough for 15 digits, a sign and a decimal point.
    if (item.size() <= 17 && plainNumber().match(item).hasMatch()) {
        int digits = 0;
        for (QChar c : item) {
            if (c == u'e' || c == u'E') break;
            if (c.isDigit()) ++digits;
        }
        bool ok = false;
        const double d = item.toDouble(&ok);
        if (ok && digits <= 15) return d;
    }
    return item;
}

} // namespace

ESpreadsheetError::ESpreadsheetError(const QString& message) : std::runtime_error(message.toStdString()) {}

// --- Worksheet --------------------------------------------------------------------------------

Worksheet::Worksheet(Workbook* parent, const QString& name) : parent_(parent), name_(name) {}

// Checks the whole name before storing it, so a refused name leaves the old one in place. The
// sheet is not marked as changed, because names stand in the workbook part, whose sheet list
// writeUpdated builds anew at each save.
void Worksheet::SetName(const QString& name)
{
    static const QRegularExpression bad(QStringLiteral(R"([\[\]:*?/\\])"));
    if (name.isEmpty() || name.size() > kMaxSheetName || name.contains(bad) || name.startsWith(u'\'') ||
        name.endsWith(u'\''))
        fail(QStringLiteral("シート名 ｢%1｣ は使えません。").arg(name));
    // Names are unique regardless of case. A name that differs from the sheet's own only in case
    // skips the search, which would find this very sheet: data may become Data.
    if (name.compare(name_, Qt::CaseInsensitive) != 0 &&
        parent_->WorksheetNames().contains(name, Qt::CaseInsensitive))
        fail(QStringLiteral("シート名 ｢%1｣ は既に使われています。").arg(name));
    name_ = name;
}

void Worksheet::Activate()
{
    parent_->setActive(this);
}

void Worksheet::Delete()
{
    // Destroys this object, so nothing may follow the call and the caller's pointer is dead
    // afterwards. For the book's last sheet it raises instead and the sheet stays.
    parent_->removeSheet(this);
}

QVariant Worksheet::Cell(int row, int column) const
{
    // An empty cell gives an invalid QVariant, and so does a position outside the sheet.
    auto it = cells_.find({row, column});
    return it == cells_.end() ? QVariant() : it->second;
}

// A written value takes the place of a formula. Empty values are removed instead of stored, so
// that UsedRows and UsedColumns count filled cells only. The cell's style lies in another map and
// stays.
void Worksheet::SetCell(int row, int column, const QVariant& value)
{
    checkCell(row, column);
    changed_ = true;
    formulas_.erase({row, column});
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        cells_.erase({row, column});
    else
        cells_[{row, column}] = value;
}

void Worksheet::PasteText(int row, int column, const QString& text)
{
    // The pair is replaced before the single carriage return; the other way round, each pair would
    // become two line ends.
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = normalized.split(u'\n');
    // A closing line break ends the last line and does not begin another, which would clear a cell
    // below the pasted block. Empty text leaves no lines and writes nothing.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    checkCell(row, column);
    // At row 1048576 one line still fits (1048575 + 1), two do not.
    if (row - 1 + lines.size() > kMaxRows) fail(QStringLiteral("貼り付ける行がシートに収まりません。"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList items = lines.at(i).split(u'\t');
        if (column - 1 + items.size() > kMaxColumns)
            fail(QStringLiteral("貼り付ける列がシートに収まりません。"));
        // An empty item clears its cell: two tabs in a row leave a gap and overwrite what stood
        // there.
        for (qsizetype j = 0; j < items.size(); ++j)
            SetCell(row + static_cast<int>(i), column + static_cast<int>(j), pastedValue(items.at(j)));
    }
}

void Worksheet::PasteSpecial(int row, int column)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) fail(QStringLiteral("クリップボードを使えません。"));
    // A clipboard without text gives an empty string, for which PasteText changes nothing.
    PasteText(row, column, clipboard->text());
}

int Worksheet::UsedRows() const
{
    // The map is ordered by row first, so its last key has the highest row. Columns have no such
    // order, and UsedColumns has to go through the cells.
    return cells_.empty() ? 0 : cells_.rbegin()->first.first;
}

int Worksheet::UsedColumns() const
{
    int last = 0;
    for (const auto& entry : cells_)
        last = std::max(last, entry.first.second);
    return last;
}

QString Worksheet::sheetDataXml(const QString& prefix) const
{
    // Collects the positions from three maps before writing: rows that only have attributes, cells
    // that only have a style, and cells with a value. The nested maps merge duplicates and bring
    // rows and columns into ascending order, as the format demands.
    std::map<int, std::map<int, QString>> rows;
    for (const auto& [row, attributes] : rowAttributes_)
        rows[row];
    for (const auto& [at, style] : styles_)
        rows[at.first][at.second];
    for (const auto& [at, value] : cells_)
        rows[at.first][at.second];
    QString out = u'<' + prefix + QStringLiteral("sheetData>");
    for (const auto& [row, columns] : rows) {
        out += u'<' + prefix + QStringLiteral("row r=\"%1\"").arg(row);
        // Starts with a blank and was escaped when it was read, so it is appended as it is.
        if (auto a = rowAttributes_.find(row); a != rowAttributes_.end()) out += a->second;
        out += u'>';
        for (const auto& entry : columns) {
            const int column = entry.first;
            out += u'<' + prefix + QStringLiteral("c r=\"%1\"").arg(cellName(row, column));
            if (auto st = styles_.find({row, column}); st != styles_.end())
                out += QStringLiteral(" s=\"%1\"").arg(st->second);
            auto v = cells_.find({row, column});
            // A cell with a style and no value still gets an element, closed at once; left out, it
            // would lose its borders or fill.
            if (v == cells_.end()) {
                out += QStringLiteral("/>");
                continue;
            }
            const QVariant& value = v->second;
            QString formula;
            // Written before the value, because the format wants f ahead of v. The value is the
            // last result known.
            if (auto f = formulas_.find({row, column}); f != formulas_.end())
                formula = u'<' + prefix + QStringLiteral("f>") + elementText(f->second) + QStringLiteral("</") +
                          prefix + QStringLiteral("f>");
            auto valueElement = [&](const QString& text) {
                return u'<' + prefix + QStringLiteral("v>") + text + QStringLiteral("</") + prefix +
                       QStringLiteral("v>");
            };
            switch (value.typeId()) {
            case QMetaType::Double:
                // 17 significant digits bring back exactly the same double: 0.1 is written as
                // 0.10000000000000001.
                out += u'>' + formula + valueElement(QString::number(value.toDouble(), 'g', 17));
                break;
            case QMetaType::Bool:
                out += QStringLiteral(" t=\"b\">") + formula +
                       valueElement(value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
                break;
            default:
                // The text result of a formula is marked str and stands in a v element. Plain text
                // is written inside the cell, which leaves the shared strings part alone;
                // xml:space preserves blanks at its ends.
                if (!formula.isEmpty()) {
                    out += QStringLiteral(" t=\"str\">") + formula +
                           valueElement(elementText(sheetText(value.toString())));
                } else {
                    out += QStringLiteral(" t=\"inlineStr\"><") + prefix + QStringLiteral("is><") + prefix +
                           QStringLiteral("t xml:space=\"preserve\">") +
                           elementText(sheetText(value.toString())) + QStringLiteral("</") + prefix +
                           QStringLiteral("t></") + prefix + QStringLiteral("is>");
                }
                break;
            }
            out += QStringLiteral("</") + prefix + QStringLiteral("c>");
        }
        out += QStringLiteral("</") + prefix + QStringLiteral("row>");
    }
    return out + QStringLiteral("</") + prefix + QStringLiteral("sheetData>");
}

// Patches the XML the sheet was read from, so that column widths, merged cells and page settings
// stay. A sheet without XML starts from kEmptySheet. The steps are cells, protection, selected
// tab; an unchanged sheet leaves before the last one.
QByteArray Worksheet::partXml(bool active) const
{
    QString xml = xml_.isEmpty() ? QString::fromUtf8(kEmptySheet) : QString::fromUtf8(xml_);
    // Every element added below carries this prefix, so that it lands in the same namespace as the
    // part's own elements.
    const QString p = elementPrefix(xml, QStringLiteral("sheetData"));
    const QRegularExpression data(QStringLiteral("<%1sheetData\\b[^>]*?(/>|>.*?</%1sheetData>)")
                                      .arg(QRegularExpression::escape(p)),
                                  QRegularExpression::DotMatchesEverythingOption);
    const auto found = data.match(xml);
    if (!found.hasMatch()) fail(QStringLiteral("シート ｢%1｣ にセルの一覧がありません。").arg(name_));
    // The new cells differ in length from the old ones, so the end is tracked: the protection may
    // have to be inserted right there.
    qsizetype dataEnd = found.capturedEnd();
    if (changed_ || xml_.isEmpty()) {
        const QString cells = sheetDataXml(p);
        xml.replace(found.capturedStart(), found.capturedLength(), cells);
        dataEnd = found.capturedStart() + cells.size();
    }

    // The protection follows the cells (and their calculation settings).
    const QRegularExpression protection(QStringLiteral("<%1sheetProtection\\b[^>]*/>").arg(p));
    const auto oldProtection = protection.match(xml);
    QString wanted;
    // An element read from the file goes back word for word, with options and kinds of hash not
    // modelled here. Protect clears it, and a new one is built from the flag and the hash.
    if (!protectionXml_.isEmpty())
        wanted = protectionXml_;
    else if (protected_)
        wanted = u'<' + p + QStringLiteral("sheetProtection") +
                 (passwordHash_.isEmpty() ? QString() : QStringLiteral(" password=\"%1\"").arg(passwordHash_)) +
                 QStringLiteral(" sheet=\"1\" objects=\"1\" scenarios=\"1\"/>");
    // Protect and Unprotect do not mark the sheet as changed, so this runs for unchanged sheets
    // too, and writeUpdated notices the difference from xml_. An empty text here takes the old
    // element out.
    if (oldProtection.hasMatch()) {
        xml.replace(oldProtection.capturedStart(), oldProtection.capturedLength(), wanted);
    } else if (!wanted.isEmpty()) {
        // The \G anchor ties the match to the place right behind the cells, the only one where a
        // sheetCalcPr moves the protection further back.
        const auto calc =
            QRegularExpression(QStringLiteral("\\G\\s*<%1sheetCalcPr\\b[^>]*/>").arg(p)).match(xml, dataEnd);
        xml.insert(calc.hasMatch() ? calc.capturedEnd() : dataEnd, wanted);
    }

    // Of the sheets written anew only the active one has its tab selected (a sheet
    // kept as it was keeps its part untouched).
    if (!changed_ && !xml_.isEmpty()) return xml.toUtf8();
    // Taken off first and set again on one view of the active sheet. With several tabs selected,
    // spreadsheet programs open the sheets as a group, and typing changes all of them.
    xml.remove(QRegularExpression(QStringLiteral(" tabSelected=\"[^\"]*\"")));
    if (active) {
        const auto view = QRegularExpression(QStringLiteral("<%1sheetView\\b").arg(p)).match(xml);
        if (view.hasMatch()) xml.insert(view.capturedEnd(), QStringLiteral(" tabSelected=\"1\""));
    }
    return xml.toUtf8();
}

QString Worksheet::NumberFormat(int row, int column) const
{
    // There are two stores: without a style table the codes lie in the sheet's own map, otherwise
    // the cell's style index leads to the code. SetNumberFormat chooses by the same test, so both
    // look in the same place.
    if (!parent_->hasStyles()) {
        auto it = numberFormats_.find({row, column});
        return it == numberFormats_.end() ? QStringLiteral("General") : it->second;
    }
    return parent_->numberFormatOfStyle(CellStyle(row, column));
}

void Worksheet::SetNumberFormat(int row, int column, const QString& format)
{
    checkCell(row, column);
    if (format.isEmpty()) fail(QStringLiteral("表示形式が空です。"));
    // A style is written as an attribute of its cell, so the cells have to be written anew at the
    // next save.
    changed_ = true;
    if (!parent_->hasStyles()) {
        numberFormats_[{row, column}] = format;
        return;
    }
    // Starts from the cell's present style, so font, borders and fill stay and only the number
    // format differs.
    styles_[{row, column}] = parent_->styleWithNumberFormat(CellStyle(row, column), format);
}

int Worksheet::CellStyle(int row, int column) const
{
    auto it = styles_.find({row, column});
    // Cells without an entry have style 0, the first in the style table.
    if (it != styles_.end()) return it->second;
    return 0;
}

QStringList Worksheet::MergedCells() const
{
    // Taken from the part's XML at each call. A sheet made by AddWorksheet has no XML until
    // writeUpdated has stored its part, and gives an empty list until then.
    QStringList ranges;
    const QString xml = QString::fromUtf8(xml_);
    auto it = QRegularExpression(QStringLiteral("<(\\w+:|)mergeCell\\b[^>]*\\bref=\"([^\"]*)\"")).globalMatch(xml);
    while (it.hasNext())
        ranges << it.next().captured(2);
    return ranges;
}

double Worksheet::ColumnWidth(int column) const
{
    const QString xml = QString::fromUtf8(xml_);
    // The word boundary keeps the enclosing cols element out. One col element covers a range: with
    // min 2, max 4 and width 12.5, columns 2 to 4 answer 12.5. The answer 0 means the part sets no
    // width for the column.
    auto it = QRegularExpression(QStringLiteral("<(\\w+:|)col\\b[^>]*>")).globalMatch(xml);
    while (it.hasNext()) {
        const QString element = it.next().captured(0);
        auto attribute = [&](const char* name) {
            return QRegularExpression(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QLatin1String(name)))
                .match(element)
                .captured(1);
        };
        if (column >= attribute("min").toInt() && column <= attribute("max").toInt())
            return attribute("width").toDouble();
    }
    return 0;
}

QString Worksheet::PageOrientation() const
{
    // An empty string means that the part names no orientation.
    return QRegularExpression(QStringLiteral("<(\\w+:|)pageSetup\\b[^>]*\\borientation=\"([^\"]*)\""))
        .match(QString::fromUtf8(xml_))
        .captured(2);
}

void Worksheet::Protect(const QString& password)
{
    // Only the hash is kept, not the password. Clearing protectionXml_ makes partXml build a new
    // element, where otherwise the one read from the file would be written back with its old
    // password.
    protected_ = true;
    passwordHash_ = password.isEmpty() ? QString() : protectionHash(password);
    protectionXml_.clear();
}

void Worksheet::Unprotect(const QString& password)
{
    if (!protected_) return;
    // A hashValue without the legacy password attribute comes from another algorithm than
    // protectionHash, so the password cannot be compared. The request is refused and the sheet
    // stays protected.
    if (!protectionXml_.isEmpty() && passwordHash_.isEmpty() &&
        protectionXml_.contains(QStringLiteral("hashValue")))
        fail(QStringLiteral("シート ｢%1｣ の保護はこの形式では解除できません。").arg(name_));
    // Files write the hex digits in either case, so case is ignored. When no hash is stored, the
    // password given does not matter.
    if (!passwordHash_.isEmpty() && protectionHash(password).compare(passwordHash_, Qt::CaseInsensitive) != 0)
        fail(QStringLiteral("シート ｢%1｣ のパスワードが違います。").arg(name_));
    protected_ = false;
    passwordHash_.clear();
    protectionXml_.clear();
}

// --- Workbook ---------------------------------------------------------------------------------

Workbook::Workbook(SpreadsheetApplication* application) : application_(application) {}
Workbook::~Workbook() = default;

QString Workbook::Name() const
{
    // A book that has no file yet goes by its title, such as Book1 from Add.
    return fullName_.isEmpty() ? title_ : QFileInfo(fullName_).fileName();
}

Worksheet* Workbook::Worksheets(int index) const
{
    // Sheet numbers count from 1, so 0 is refused and sheet 1 lies at position 0 of the vector.
    if (index < 1 || index > WorksheetCount())
        fail(QStringLiteral("シート番号 %1 は範囲外です。").arg(index));
    return sheets_[static_cast<size_t>(index - 1)].get();
}

Worksheet* Workbook::Worksheets(const QString& name) const
{
    for (const auto& sheet : sheets_)
        if (sheet->Name().compare(name, Qt::CaseInsensitive) == 0) return sheet.get();
    fail(QStringLiteral("シート ｢%1｣ がありません。").arg(name));
}

QStringList Workbook::WorksheetNames() const
{
    QStringList names;
    for (const auto& sheet : sheets_)
        names << sheet->Name();
    return names;
}

QString Workbook::defaultSheetName() const
{
    const QStringList names = WorksheetNames();
    // Starts behind the number of sheets and goes on to the first free name: with Sheet1 and
    // Sheet3 present, Sheet3 is tried, found taken, and Sheet4 is returned.
    for (int n = WorksheetCount() + 1;; ++n) {
        QString name = QStringLiteral("Sheet%1").arg(n);
        if (!names.contains(name, Qt::CaseInsensitive)) return name;
    }
}

Worksheet* Workbook::AddWorksheet()
{
    auto sheet = std::make_unique<Worksheet>(this, defaultSheetName());
    Worksheet* added = sheet.get();
    // The new sheet goes in before the active one. In a book without sheets the search gives end,
    // and the sheet becomes the first.
    auto at =
        std::find_if(sheets_.begin(), sheets_.end(), [this](const auto& s) { return s.get() == active_; });
    sheets_.insert(at, std::move(sheet));
    active_ = added;
    return added;
}

Worksheet* Workbook::CopyWorksheet(Worksheet* source, Worksheet* after)
{
    auto at = [this](const Worksheet* sheet) {
        return std::find_if(sheets_.begin(), sheets_.end(), [sheet](const auto& s) { return s.get() == sheet; });
    };
    // Both sheets must belong to this book. Without a target the copy goes right behind its
    // source.
    if (!source || at(source) == sheets_.end()) fail(QStringLiteral("コピーするシートがありません。"));
    if (!after) after = source;
    if (at(after) == sheets_.end()) fail(QStringLiteral("コピー先のシートがありません。"));
    const QStringList names = WorksheetNames();
    QString name;
    // A copy of Sales becomes Sales (2), then Sales (3). The name is shortened to make room for
    // the suffix: of 31 characters 27 remain, and 27 + 4 is 31 again.
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = source->Name().left(kMaxSheetName - suffix.size()) + suffix;
        if (!names.contains(name, Qt::CaseInsensitive)) break;
    }
    // The copy gets no part_, which makes writeUpdated give it a part, a relationship and a sheet
    // id of its own. It does share origin_, by which remapSheetNames repeats print areas and the
    // like for it.
    auto copy = std::make_unique<Worksheet>(this, name);
    copy->cells_ = source->cells_;
    copy->styles_ = source->styles_;
    copy->formulas_ = source->formulas_;
    copy->rowAttributes_ = source->rowAttributes_;
    copy->numberFormats_ = source->numberFormats_;
    copy->origin_ = source->origin_;
    copy->protected_ = source->protected_;
    copy->passwordHash_ = source->passwordHash_;
    copy->protectionXml_ = source->protectionXml_;
    // The source's XML may be older than its cells if it was edited since it was read. The mark
    // makes partXml write the cells from the maps copied above.
    copy->changed_ = true;
    if (!source->xml_.isEmpty()) {
        // What the part reaches through its relationships (drawings, comments, tables,
        // links, the printer's private settings) stays with the source.
        QString xml = QString::fromUtf8(source->xml_);
        // The copy's part is written without relationships, so an element that keeps a
        // relationship id would point to nothing and the workbook would count as damaged.
        xml.remove(QRegularExpression(
            QStringLiteral("<(\\w+:|)(hyperlinks|tableParts|oleObjects|controls)\\b[^>]*?(/>|>.*?</\\1\\2>)"),
            QRegularExpression::DotMatchesEverythingOption));
        xml.remove(QRegularExpression(QStringLiteral("<(\\w+:|)(drawing|legacyDrawing|legacyDrawingHF|picture)\\b[^>]*/>")));
        xml.remove(QRegularExpression(QStringLiteral(" \\w+:id=\"[^\"]*\"")));
        copy->xml_ = xml.toUtf8();
    }
    Worksheet* added = copy.get();
    sheets_.insert(at(after) + 1, std::move(copy));
    active_ = added;
    return added;
}

namespace {

// The style table's format list and its entries.
struct XfList {
    qsizetype start = -1; // where the entries begin and end in the style table
    qsizetype end = -1;
    // Whole xf elements as text. The position in this list is the style number the cells refer to.
    QStringList entries;
};

XfList cellFormats(const QString& styles, QString& prefix)
{
    // Looks only inside cellXfs, because the xf elements of cellStyleXfs are numbered separately.
    // Without the list, entries stays empty and prefix keeps its value.
    XfList list;
    const auto found = QRegularExpression(QStringLiteral("<(\\w+:|)cellXfs\\b[^>]*>(.*?)</\\1cellXfs>"),
                                          QRegularExpression::DotMatchesEverythingOption)
                           .match(styles);
    if (!found.hasMatch()) return list;
    prefix = found.captured(1);
    list.start = found.capturedStart(2);
    list.end = found.capturedEnd(2);
    auto it = QRegularExpression(
                  QStringLiteral("<%1xf\\b[^>]*?(/>|>.*?</%1xf>)").arg(QRegularExpression::escape(prefix)),
                  QRegularExpression::DotMatchesEverythingOption)
                  .globalMatch(found.captured(2));
    while (it.hasNext())
        list.entries << it.next().captured(0);
    return list;
}

QString xmlAttribute(const QString& element, const QString& name)
{
    // The value comes back still escaped. A missing attribute gives an empty string, which toInt
    // turns into 0.
    return QRegularExpression(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(name)).match(element).captured(1);
}

QString withAttribute(QString element, const QString& name, const QString& value)
{
    // An existing attribute gets the new value where it stands. A new one goes right behind the
    // element name, in front of the first blank, slash or bracket, so an element closed at once
    // stays closed.
    const QRegularExpression re(QStringLiteral("\\b%1=\"[^\"]*\"").arg(name));
    if (re.match(element).hasMatch()) return element.replace(re, QStringLiteral("%1=\"%2\"").arg(name, value));
    const qsizetype space = element.indexOf(QRegularExpression(QStringLiteral("[\\s/>]")));
    return element.insert(space, QStringLiteral(" %1=\"%2\"").arg(name, value));
}

QString unescapeXml(QString text)
{
    // The ampersand comes last: resolved earlier, an escaped ampersand could form a new entity
    // with the letters behind it and be resolved a second time.
    return text.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

} // namespace

// Finds or makes a style that equals baseStyle but for its number format. It looks up or adds the
// format code, appends a changed copy of the base entry and corrects the list's count. Existing
// entries are neither altered nor moved, because cells in untouched sheets refer to them by
// position.
int Workbook::styleWithNumberFormat(int baseStyle, const QString& format)
{
    // Repeated requests get the style made before; otherwise each formatted cell would add another
    // entry to the table.
    const auto key = std::make_pair(baseStyle, format);
    if (auto it = formatStyles_.find(key); it != formatStyles_.end()) return it->second;
    int id = format == u"General" ? 0 : -1;
    // The numbers up to 163 are left to the built-in formats. The first format added gets 164, or
    // one more than the highest number in the table.
    int last = 163;
    auto it = QRegularExpression(QStringLiteral("<(\\w+:|)numFmt\\b[^>]*/>")).globalMatch(styles_);
    while (it.hasNext()) {
        const QString element = it.next().captured(0);
        const int n = xmlAttribute(element, QStringLiteral("numFmtId")).toInt();
        last = std::max(last, n);
        if (id < 0 && unescapeXml(xmlAttribute(element, QStringLiteral("formatCode"))) == format) id = n;
    }
    QString prefix;
    if (id < 0) {
        id = last + 1;
        const auto list = QRegularExpression(QStringLiteral("<(\\w+:|)numFmts\\b[^>]*?(/>|>.*?</\\1numFmts>)"),
                                             QRegularExpression::DotMatchesEverythingOption)
                              .match(styles_);
        const QString fp = list.hasMatch() ? list.captured(1) : elementPrefix(styles_, QStringLiteral("styleSheet"));
        // The three texts go through one arg call, so that a percent sign in a code such as 0% is
        // not read as a place marker.
        const QString element = QStringLiteral("<%1numFmt numFmtId=\"%2\" formatCode=\"%3\"/>")
                                    .arg(fp, QString::number(id), attributeText(format));
        if (list.hasMatch()) {
            QString whole = list.captured(0);
            // Counted from the elements themselves; the word boundary keeps the numFmts tags out.
            // With two formats in the list the count becomes 3.
            const int count = static_cast<int>(whole.count(QRegularExpression(QStringLiteral("<(\\w+:|)numFmt\\b")))) + 1;
            // A list closed at once is opened to take the element. In any other list it goes in
            // front of the closing tag.
            if (whole.endsWith(QStringLiteral("/>")))
                whole = whole.left(whole.size() - 2) + u'>' + element + QStringLiteral("</") + fp + QStringLiteral("numFmts>");
            else
                whole.insert(whole.lastIndexOf(u'<'), element);
            whole = withAttribute(whole, QStringLiteral("count"), QString::number(count));
            styles_.replace(list.capturedStart(), list.capturedLength(), whole);
        } else {
            // The format wants numFmts as the first child of the style sheet, so a new list goes
            // right behind the opening tag.
            const auto sheet = QRegularExpression(QStringLiteral("<(\\w+:|)styleSheet\\b[^>]*>")).match(styles_);
            if (!sheet.hasMatch()) fail(QStringLiteral("ブックの書式を読めません。"));
            styles_.insert(sheet.capturedEnd(), QStringLiteral("<%1numFmts count=\"1\">%2</%1numFmts>").arg(fp, element));
        }
    }
    // Must come after the format code was added, because that insertion shifts the positions taken
    // here.
    const XfList xfs = cellFormats(styles_, prefix);
    if (xfs.entries.isEmpty()) fail(QStringLiteral("ブックの書式を読めません。"));
    // A base style outside the table falls back to the first entry, the default format.
    QString entry = xfs.entries.value(baseStyle, xfs.entries.first());
    // Only the opening tag is changed. Children such as the alignment follow it as they were.
    const qsizetype close = entry.indexOf(u'>');
    QString head = entry.left(close + 1);
    head = withAttribute(head, QStringLiteral("numFmtId"), QString::number(id));
    head = withAttribute(head, QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
    entry = head + entry.mid(close + 1);
    // Positions count from 0, so the old number of entries is the place of the new one: with 5
    // entries it gets 5, and the count below becomes 6.
    const int index = static_cast<int>(xfs.entries.size());
    styles_.insert(xfs.end, entry);
    // The list's count follows its entries.
    const qsizetype open = styles_.lastIndexOf(QRegularExpression(QStringLiteral("<(\\w+:|)cellXfs\\b")), xfs.start);
    const qsizetype openEnd = styles_.indexOf(u'>', open) + 1;
    styles_.replace(open, openEnd - open,
                    withAttribute(styles_.mid(open, openEnd - open), QStringLiteral("count"), QString::number(index + 1)));
    // Without this mark writeUpdated would not store the style table, and cells would refer to an
    // entry the file does not have.
    stylesChanged_ = true;
    formatStyles_[key] = index;
    return index;
}

QString Workbook::numberFormatOfStyle(int style) const
{
    // A style outside the table gives an empty element and so number 0, General. The workbook's
    // own codes are searched before the built-in ones, which files need not spell out.
    QString prefix;
    const XfList xfs = cellFormats(styles_, prefix);
    const int id = xmlAttribute(xfs.entries.value(style), QStringLiteral("numFmtId")).toInt();
    auto it = QRegularExpression(QStringLiteral("<(\\w+:|)numFmt\\b[^>]*/>")).globalMatch(styles_);
    while (it.hasNext()) {
        const QString element = it.next().captured(0);
        if (xmlAttribute(element, QStringLiteral("numFmtId")).toInt() == id)
            return unescapeXml(xmlAttribute(element, QStringLiteral("formatCode")));
    }
    static const std::map<int, QString> builtIn = {{0, QStringLiteral("General")}, {1, QStringLiteral("0")},
                                                   {2, QStringLiteral("0.00")},    {3, QStringLiteral("#,##0")},
                                                   {4, QStringLiteral("#,##0.00")}, {9, QStringLiteral("0%")},
                                                   {10, QStringLiteral("0.00%")},   {49, QStringLiteral("@")}};
    auto b = builtIn.find(id);
    return b == builtIn.end() ? QStringLiteral("General") : b->second;
}

void Workbook::removeSheet(Worksheet* sheet)
{
    // A workbook needs at least one sheet, and the choice of the next active sheet below counts on
    // one being left.
    if (sheets_.size() <= 1) fail(QStringLiteral("ブックの最後のシートは削除できません。"));
    auto it =
        std::find_if(sheets_.begin(), sheets_.end(), [sheet](const auto& s) { return s.get() == sheet; });
    if (it == sheets_.end()) return;
    const bool wasActive = sheet == active_;
    // Taken before the erase, which destroys the sheet and invalidates the iterator. The sheet
    // that moves up becomes active, or the new last one: deleting the third of three gives min(2,
    // 1) = 1.
    const size_t index = static_cast<size_t>(it - sheets_.begin());
    sheets_.erase(it);
    if (wasActive) active_ = sheets_[std::min(index, sheets_.size() - 1)].get();
}

void Workbook::load(const QString& fileName)
{
    // A legacy workbook is read from its .xlsx form; it keeps its own name.
    const QString source = isLegacyWorkbookFile(fileName)
                               ? convertWorkbookFile(fileName, QStringLiteral("xlsx"), legacyWorkFolder())
                               : QFileInfo(fileName).absoluteFilePath();
    ZipArchive zip(source);
    QString workbookPart;
    const std::vector<SheetEntry> entries = readSheetEntries(zip, &workbookPart);
    // Read before the sheets, whose cells refer to these texts by number. A workbook without
    // shared strings is valid and leaves the list empty.
    QByteArray sharedXml;
    QStringList shared;
    if (zip.read(folderOf(workbookPart) + QStringLiteral("/sharedStrings.xml"), sharedXml))
        shared = readSharedStrings(sharedXml);
    int position = 0;
    for (const SheetEntry& entry : entries) {
        auto sheet = std::make_unique<Worksheet>(this, entry.name);
        // The part the workbook names for a sheet must be there: taken for an empty
        // sheet, its name would be free for a new sheet's part when the workbook is
        // saved, and the two sheets would share one part.
        if (!entry.part.isEmpty()) {
            const QByteArray xml = zip.require(entry.part);
            readSheet(xml, shared, *sheet, sheet->styles_, sheet->formulas_, sheet->rowAttributes_);
            // The bytes as read are the base that partXml patches, and the text writeUpdated
            // compares with to see whether the part has to be written.
            sheet->xml_ = xml;
            const auto protection =
                QRegularExpression(QStringLiteral("<(\\w+:|)sheetProtection\\b[^>]*/>")).match(QString::fromUtf8(xml));
            // An element whose sheet attribute is 0 or missing holds options only and does not
            // protect.
            if (protection.hasMatch() && !protection.captured(0).contains(QStringLiteral("sheet=\"0\"")) &&
                protection.captured(0).contains(QStringLiteral("sheet="))) {
                sheet->protected_ = true;
                sheet->protectionXml_ = protection.captured(0);
                sheet->passwordHash_ =
                    QRegularExpression(QStringLiteral("\\bpassword=\"([^\"]*)\"")).match(protection.captured(0)).captured(1);
            }
        }
        sheet->part_ = entry.part;
        sheet->sheetId_ = entry.sheetId;
        // Position and name at the time of loading, for remapSheetNames: the file's names refer to
        // sheets by both, and sheets may be renamed, copied or deleted before the next save.
        loadedNames_.push_back({position, entry.name});
        sheet->origin_ = position++;
        // Filling in the cells has set the mark, although nothing differs from the file yet.
        sheet->changed_ = false;
        sheets_.push_back(std::move(sheet));
    }
    QByteArray relsXml;
    const QString folder = folderOf(workbookPart);
    if (zip.read(folder + QStringLiteral("/_rels/") + QFileInfo(workbookPart).fileName() + QStringLiteral(".rels"),
                 relsXml)) {
        const auto rel = QRegularExpression(QStringLiteral("<Relationship\\b[^>]*Type=\"[^\"]*/styles\"[^>]*>"))
                             .match(QString::fromUtf8(relsXml));
        // Without a styles relationship the target is empty, and stylesPart_ and styles_ stay
        // unset.
        const QString target =
            QRegularExpression(QStringLiteral("Target=\"([^\"]*)\"")).match(rel.captured(0)).captured(1);
        QByteArray stylesXml;
        if (!target.isEmpty() && zip.read(resolvePart(folder, target), stylesXml)) {
            stylesPart_ = resolvePart(folder, target);
            styles_ = QString::fromUtf8(stylesXml);
        }
    }
    // The sheet the workbook was saved on is active again, as a window opens it.
    active_ = sheets_.front().get();
    QByteArray bookXml;
    if (zip.read(workbookPart, bookXml)) {
        const auto view =
            QRegularExpression(QStringLiteral("<(\\w+:|)workbookView\\b[^>]*>")).match(QString::fromUtf8(bookXml));
        bool ok = false;
        // Counts from 0. A missing, zero or too large number leaves the first sheet active.
        const int tab = xmlAttribute(view.captured(0), QStringLiteral("activeTab")).toInt(&ok);
        if (ok && tab > 0 && static_cast<size_t>(tab) < sheets_.size()) active_ = sheets_[static_cast<size_t>(tab)].get();
    }
    // The file the user named. For a legacy workbook origin_ below differs from it: that is the
    // converted .xlsx, from which the next save starts.
    fullName_ = QFileInfo(fileName).absoluteFilePath();
    origin_ = source;
    workbookPart_ = workbookPart;
}


void Workbook::Save()
{
    if (fullName_.isEmpty()) fail(QStringLiteral("ブック ｢%1｣ にはファイル名がありません。").arg(title_));
    SaveAs(fullName_);
}

void Workbook::SaveAs(const QString& fileName)
{
    // A legacy workbook is written as .xlsx first, then converted; the file is replaced
    // only once the conversion has succeeded.
    const bool legacy = isLegacyWorkbookName(fileName);
    const QString work = legacy ? legacyWorkFolder() : QString();
    const QString target =
        legacy ? QDir(work).filePath(QFileInfo(fileName).completeBaseName() + QStringLiteral(".xlsx")) : fileName;
    // While the source file exists it is patched, which keeps charts and other content not
    // modelled here. Otherwise the book is written from its cells alone. writeNew does not set
    // origin_, so a book made by Add is written whole at each save.
    if (!origin_.isEmpty() && QFileInfo(origin_).isFile())
        writeUpdated(target);
    else
        writeNew(target);
    if (legacy) {
        const QString converted =
            convertWorkbookFile(target, QStringLiteral("xls"), QDir(work).filePath(QStringLiteral("xls")));
        QFile in(converted);
        // Replaces the target only in commit. If a step before it fails, the exception leaves the
        // old .xls as it was.
        QSaveFile out(fileName);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) != in.size() ||
            !out.commit())
            fail(QStringLiteral("ブック ｢%1｣ を保存できません。").arg(fileName));
    }
    // Comes after everything that can raise, so a failed save does not change the file Save writes
    // to.
    fullName_ = QFileInfo(fileName).absoluteFilePath();
}

void Workbook::writeNew(const QString& fileName) const
{
    std::vector<const Worksheet*> sheets;
    for (const auto& sheet : sheets_)
        sheets.push_back(sheet.get());
    writeWorkbook(fileName, sheets, active_);
}

void Workbook::writeUpdated(const QString& fileName)
{
    const QString temp = tempNameFor(fileName);
    // QFile::copy does not overwrite, so a file left under this name would make it fail.
    QFile::remove(temp);
    if (!QFile::copy(origin_, temp)) fail(QStringLiteral("ブック ｢%1｣ を保存できません。").arg(fileName));
    // The parts written, which the sheets keep as theirs once the file is in place.
    std::map<const Worksheet*, QByteArray> written;
    // Within this block only the temporary copy is written to; an exception removes it and the
    // target keeps its content.
    try {
        ZipUpdate zip(temp);
        const QString folder = folderOf(workbookPart_);
        const QString relsPart = folder + QStringLiteral("/_rels/") + QFileInfo(workbookPart_).fileName() +
                                 QStringLiteral(".rels");
        const QString typesPart = QStringLiteral("[Content_Types].xml");
        QByteArray workbookXml, relsXml, typesXml;
        // The sheet list, the relationships and the content types have to agree on each sheet, so
        // without one of them no update is possible.
        if (!zip.read(workbookPart_, workbookXml) || !zip.read(relsPart, relsXml) ||
            !zip.read(typesPart, typesXml))
            fail(QStringLiteral("ブック ｢%1｣ の構成を読めません。").arg(origin_));
        QString workbook = QString::fromUtf8(workbookXml);
        QString rels = QString::fromUtf8(relsXml);
        QString types = QString::fromUtf8(typesXml);

        // The prefix the workbook part gives the relationship namespace.
        QString prefix = QStringLiteral("r");
        QString declare;
        const auto bound =
            QRegularExpression(
                QStringLiteral("xmlns:(\\w+)=\"%1\"").arg(QRegularExpression::escape(kRelationshipsNs)))
                .match(workbook);
        // When the part binds no prefix to the namespace, each sheet element brings the
        // declaration of r itself.
        if (bound.hasMatch())
            prefix = bound.captured(1);
        else
            declare = QStringLiteral(" xmlns:r=\"%1\"").arg(kRelationshipsNs);

        const QHash<QString, QString> existing = readRelationships(relsXml);
        // Sheet ids must differ within a workbook, so new ones start above the highest in use.
        int nextId = 0;
        for (const auto& sheet : sheets_)
            nextId = std::max(nextId, sheet->sheetId_);
        bool rewritten = false;
        QString sheetList, newRels, newTypes;
        int partNumber = 1;
        int relNumber = 1;
        for (const auto& sheet : sheets_) {
            QString relId;
            // A sheet without a part is new. It needs a free part name, a relationship, a content
            // type and a sheet id: with sheet1 to sheet3 in the archive it becomes sheet4.
            if (sheet->part_.isEmpty()) {
                auto partName = [&] {
                    return folder + QStringLiteral("/worksheets/sheet%1.xml").arg(partNumber);
                };
                while (zip.exists(partName()))
                    ++partNumber;
                sheet->part_ = partName();
                // Tested against the relationships of the file. The step taken after each use
                // keeps the ids given out in this save apart from one another.
                while (existing.contains(QStringLiteral("rId%1").arg(relNumber)))
                    ++relNumber;
                relId = QStringLiteral("rId%1").arg(relNumber++);
                sheet->sheetId_ = ++nextId;
                newRels += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
                               .arg(relId, kWorksheetType,
                                    sheet->part_.mid(folder.isEmpty() ? 0 : folder.size() + 1));
                newTypes += QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>")
                                .arg(sheet->part_, kWorksheetContent);
                written[sheet.get()] = sheet->partXml(sheet.get() == active_);
                zip.put(sheet->part_, written[sheet.get()]);
            } else {
                // A sheet remembers its part and not the relationship id, so the id is found by
                // resolving each target.
                for (auto it = existing.begin(); it != existing.end(); ++it)
                    if (resolvePart(folder, it.value()) == sheet->part_) relId = it.key();
                const QByteArray xml = sheet->partXml(sheet.get() == active_);
                // Only rewritten cells call for a recalculation; a change of protection alone does
                // not.
                if (sheet->changed_) rewritten = true;
                // When nothing differs the entry is not put, and the archive keeps it as it is.
                if (xml != sheet->xml_) {
                    written[sheet.get()] = xml;
                    zip.put(sheet->part_, xml);
                }
            }
            // The prefix of the sheets element is only found below, so the marker %0 holds its
            // place. Sheet names cannot be taken for it, since their opening brackets are escaped.
            sheetList += QStringLiteral("<%1sheet name=\"%2\" sheetId=\"%3\" %4:id=\"%5\"%6/>")
                             .arg(QStringLiteral("%0"), attributeText(sheet->Name()),
                                  QString::number(sheet->sheetId_), prefix, relId, declare);
        }

        const QRegularExpression sheetsElement(QStringLiteral("<(\\w+:|)sheets\\b[^>]*>.*</(\\w+:|)sheets>"),
                                               QRegularExpression::DotMatchesEverythingOption);
        const auto found = sheetsElement.match(workbook);
        if (!found.hasMatch()) fail(QStringLiteral("ブック ｢%1｣ にシートの一覧がありません。").arg(origin_));
        const QString elementPrefix = found.captured(1);
        sheetList.replace(QStringLiteral("<%0sheet "), u'<' + elementPrefix + QStringLiteral("sheet "));
        workbook.replace(found.capturedStart(), found.capturedLength(),
                         u'<' + elementPrefix + QStringLiteral("sheets>") + sheetList + QStringLiteral("</") +
                             elementPrefix + QStringLiteral("sheets>"));

        remapSheetNames(workbook, elementPrefix);
        if (rewritten) markForRecalculation(workbook, elementPrefix);
        if (rewritten) {
            // The formula cells of a rewritten sheet are gone: the calculation chain
            // that lists them goes too (the application makes it anew).
            const QRegularExpression chainRel(QStringLiteral("<Relationship[^>]*calcChain[^>]*/>"));
            const auto chain = chainRel.match(rels);
            if (chain.hasMatch()) {
                // The part, its relationship and its content type go together, as one left behind
                // would refer to something that no longer exists.
                const auto target =
                    QRegularExpression(QStringLiteral("Target=\"([^\"]*)\"")).match(chain.captured(0));
                if (target.hasMatch()) zip.remove(resolvePart(folder, target.captured(1)));
                rels.remove(chainRel);
                types.remove(QRegularExpression(QStringLiteral("<Override[^>]*calcChain[^>]*/>")));
            }
        }
        rels.replace(QStringLiteral("</Relationships>"), newRels + QStringLiteral("</Relationships>"));
        types.replace(QStringLiteral("</Types>"), newTypes + QStringLiteral("</Types>"));
        // The sheets written above may already use styles appended by styleWithNumberFormat, so
        // the table has to go into the same save.
        if (stylesChanged_) zip.put(stylesPart_, styles_.toUtf8());
        zip.put(workbookPart_, workbook.toUtf8());
        zip.put(relsPart, rels.toUtf8());
        zip.put(typesPart, types.toUtf8());
        zip.commit(fileName);
    } catch (...) {
        // The ZipUpdate is already destroyed at this point and has closed the copy, so the file
        // can be removed.
        QFile::remove(temp);
        throw;
    }
    replaceWith(temp, fileName);
    // The sheets take over what was written only once the file is in place; later saves compare
    // with it. If replacing fails, the marks remain and the changes are written by the next save.
    for (const auto& sheet : sheets_) {
        if (auto it = written.find(sheet.get()); it != written.end()) sheet->xml_ = it->second;
        sheet->changed_ = false;
    }
    stylesChanged_ = false;
    origin_ = QFileInfo(fileName).absoluteFilePath();
}

void Workbook::remapSheetNames(QString& workbook, const QString& prefix) const
{
    // The sheet-scoped names (print areas, print titles...) go with their sheets: to
    // the sheets' new positions, once for each copy, and away with a deleted sheet.
    const QRegularExpression names(QStringLiteral("<%1definedName\\b([^>]*)>(.*?)</%1definedName>").arg(prefix),
                                   QRegularExpression::DotMatchesEverythingOption);
    // The text is copied piece by piece: from marks the end of the last name handled, and what
    // lies between two names is taken over unchanged.
    QString out;
    qsizetype from = 0;
    auto it = names.globalMatch(workbook);
    while (it.hasNext()) {
        const auto m = it.next();
        out += workbook.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        const QString local = xmlAttribute(m.captured(1), QStringLiteral("localSheetId"));
        // A name without a sheet holds for the whole workbook and keeps its text.
        if (local.isEmpty()) {
            out += m.captured(0);
            continue;
        }
        const int origin = local.toInt();
        const auto original = std::find_if(loadedNames_.begin(), loadedNames_.end(),
                                           [origin](const auto& entry) { return entry.first == origin; });
        // Example: of the loaded sheets A, B and C, A was deleted. A name of sheet 1 (B) comes out
        // with position 0, while one of sheet 0 finds no sheet and is dropped. A copied sheet has
        // the same origin_ and gets the name as well.
        for (size_t i = 0; i < sheets_.size(); ++i) {
            const Worksheet* sheet = sheets_[i].get();
            if (sheet->origin_ != origin) continue;
            QString formula = m.captured(2);
            // The formula names its sheet, so it follows a rename or goes over to the copy. The
            // old name is looked for with quotes ('My Data'!) and bare (Data!); the new one is
            // written with quotes either way, apostrophes doubled.
            if (original != loadedNames_.end() && original->second != sheet->Name()) {
                const QString quoted = u'\'' + QString(sheet->Name()).replace(u'\'', QStringLiteral("''")) + u'\'';
                const QString oldName = original->second;
                formula.replace(u'\'' + QString(oldName).replace(u'\'', QStringLiteral("''")) + QStringLiteral("'!"),
                                quoted + u'!');
                // The character in front is tested and put back, so that renaming Data leaves
                // MyData! alone.
                formula.replace(QRegularExpression(QStringLiteral("(^|[^\\w.'])%1!").arg(QRegularExpression::escape(oldName))),
                                QStringLiteral("\\1") + quoted + u'!');
            }
            out += QStringLiteral("<%1definedName%2>%3</%1definedName>")
                       .arg(prefix, withAttribute(m.captured(1), QStringLiteral("localSheetId"), QString::number(i)),
                            formula);
        }
    }
    out += workbook.mid(from);
    workbook = out;
    workbook.remove(QRegularExpression(QStringLiteral("<%1definedNames>\\s*</%1definedNames>").arg(prefix)));
    // The window shows the active sheet; the first tab shown is the first sheet.
    const auto view = QRegularExpression(QStringLiteral("<%1workbookView\\b[^>]*>").arg(prefix)).match(workbook);
    if (view.hasMatch()) {
        QString element = view.captured(0);
        element.remove(QRegularExpression(QStringLiteral(" firstSheet=\"[^\"]*\"")));
        const auto active = std::find_if(sheets_.begin(), sheets_.end(), [this](const auto& s) { return s.get() == active_; });
        // The position in the present order of sheets, which may differ from the loaded one.
        element = withAttribute(element, QStringLiteral("activeTab"),
                                QString::number(active == sheets_.end() ? 0 : active - sheets_.begin()));
        workbook.replace(view.capturedStart(), view.capturedLength(), element);
    }
}

void Workbook::Close()
{
    // Destroys this book with its sheets and anything unsaved, so nothing may follow the call.
    application_->removeBook(this);
}

// --- SpreadsheetApplication --------------------------------------------------------------------

SpreadsheetApplication::SpreadsheetApplication() = default;
SpreadsheetApplication::~SpreadsheetApplication() = default;

Workbook* SpreadsheetApplication::Workbooks(int index) const
{
    if (index < 1 || index > WorkbookCount()) fail(QStringLiteral("ブック番号 %1 は範囲外です。").arg(index));
    return books_[static_cast<size_t>(index - 1)].get();
}

Workbook* SpreadsheetApplication::Open(const QString& fileName, bool readOnly)
{
    (void)readOnly;
    if (!QFileInfo(fileName).isFile()) fail(QStringLiteral("ブック ｢%1｣ がありません。").arg(fileName));
    // The book joins the list only when load has succeeded. If it raises, the half-read book is
    // dropped and the active one stays active.
    auto book = std::make_unique<Workbook>(this);
    book->load(fileName);
    active_ = book.get();
    books_.push_back(std::move(book));
    return active_;
}

Workbook* SpreadsheetApplication::Add()
{
    auto book = std::make_unique<Workbook>(this);
    // The counter only goes up: after Book1 was closed, the next new book is Book2.
    book->setTitle(QStringLiteral("Book%1").arg(++untitled_));
    book->AddWorksheet();
    active_ = book.get();
    books_.push_back(std::move(book));
    return active_;
}

void SpreadsheetApplication::Activate(Workbook* book)
{
    // A pointer that is not in the list changes nothing.
    for (const auto& b : books_)
        if (b.get() == book) active_ = book;
}

void SpreadsheetApplication::CloseWorkbooks()
{
    // Books are destroyed without being saved, and pointers to them or their sheets end here.
    books_.clear();
    active_ = nullptr;
}

void SpreadsheetApplication::removeBook(Workbook* book)
{
    auto it = std::find_if(books_.begin(), books_.end(), [book](const auto& b) { return b.get() == book; });
    if (it == books_.end()) return;
    books_.erase(it);
    // The pointer is only compared, since the book behind it is gone. The last book left in the
    // list becomes active.
    if (active_ == book) active_ = books_.empty() ? nullptr : books_.back().get();
}

bool isLegacyWorkbookFile(const QString& fileName)
{
    QFile file(fileName);
    // Goes by the first eight bytes and not by the name, so an .xlsx that was named .xls is read
    // directly. A shorter file, or one that cannot be opened, does not count as legacy.
    return openRegularFile(file) && file.read(8) == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

bool isLegacyWorkbookName(const QString& fileName)
{
    // Goes by the suffix alone, because SaveAs has to choose the format before there is any
    // content to look at.
    return QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
}

QString legacyWorkFolder()
{
    // One temporary folder for the process, made at first use, with a numbered subfolder for each
    // call. Workbooks of the same name thus do not overwrite each other's converted files, and
    // origin_ can go on pointing into its folder.
    static QTemporaryDir root;
    static int next = 0;
    if (!root.isValid()) fail(QStringLiteral("ブックの変換用の一時フォルダを作れません。"));
    const QString folder = root.filePath(QString::number(++next));
    if (!QDir().mkpath(folder)) fail(QStringLiteral("ブックの変換用の一時フォルダを作れません。"));
    return folder;
}

QString officeConverterPath()
{
    // Searches the PATH and gives an empty string when soffice is not there, which
    // convertWorkbookFile turns into a message.
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString convertWorkbookFile(const QString& source, const QString& format, const QString& folder)
{
    const QString office = officeConverterPath();
    if (office.isEmpty())
        fail(QStringLiteral("ブック ｢%1｣ は旧形式 (.xls) のため LibreOffice で変換して扱いますが、"
                            "LibreOffice (soffice) が見つかりません。LibreOffice をインストールするか、"
                            ".xlsx 形式のブックを使ってください。")
                 .arg(source));
    if (!QDir().mkpath(folder)) fail(QStringLiteral("フォルダ ｢%1｣ を作れません。").arg(folder));
    // Before the colon stands the suffix of the output file, after it the name of LibreOffice's
    // export filter.
    const QString filter = format == QLatin1String("xls") ? QStringLiteral("xls:MS Excel 97")
                                                          : QStringLiteral("xlsx:Calc MS Excel 2007 XML");
    // The name soffice gives its output: the source's name with the last suffix exchanged, so
    // a.b.xls becomes a.b.xlsx.
    const QString written =
        QDir(folder).filePath(QFileInfo(source).completeBaseName() + QLatin1Char('.') + format);
    // An earlier result is removed first, so that a file found afterwards comes from this run. The
    // folder must therefore not hold the source under the same name.
    QFile::remove(written);
    // A profile of the process's own (made at its first conversion, kept for the next): an
    // office the user has open keeps its own, and this run does not hand the work to it.
    static QTemporaryDir profile;
    if (!profile.isValid()) fail(QStringLiteral("ブックの変換用の一時フォルダを作れません。"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(office, {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                           QStringLiteral("-env:UserInstallation=") +
                               QUrl::fromLocalFile(profile.path()).toString(),
                           QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), folder, source});
    // Blocks the caller, for at most 30 seconds until the start and 180 more until the end.
    const bool ended = process.waitForStarted(30000) && process.waitForFinished(180000);
    if (!ended) {
        // Killed and waited for, so that the process is gone before the QProcess is destroyed.
        process.kill();
        process.waitForFinished(5000);
        fail(QStringLiteral("LibreOffice によるブック ｢%1｣ の変換が終わりませんでした。").arg(source));
    }
    // A normal exit alone does not show that anything was written, so the output file is looked
    // for too. What the program printed, errors included through the merged channels, goes into
    // the message.
    if (process.exitStatus() != QProcess::NormalExit || !QFileInfo(written).isFile())
        fail(QStringLiteral("ブック ｢%1｣ を LibreOffice で %2 形式に変換できませんでした。\r\n%3")
                 .arg(source, format, QString::fromLocal8Bit(process.readAll()).trimmed()));
    return written;
}

QStringList readWorkbookSheetNames(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile()) fail(QStringLiteral("ブック ｢%1｣ がありません。").arg(fileName));
    // Only the relationships and the workbook part are read, no cells, so that the names of a
    // large workbook are found quickly.
    ZipArchive zip(fileName);
    QString part;
    QStringList names;
    for (const SheetEntry& entry : readSheetEntries(zip, &part))
        names << entry.name;
    return names;
}

} // namespace zelvar::platform
