#include "platform/Spreadsheet.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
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

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxSheetName = 31;

[[noreturn]] void fail(const QString& message)
{
    throw ESpreadsheetError(message);
}

void checkCell(int row, int column)
{
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        fail(QStringLiteral("セル (%1, %2) はシートの範囲外です。").arg(row).arg(column));
}

// --- reading .xlsx -----------------------------------------------------------------------

bool readEntry(zip_t* zip, const QString& name, QByteArray& out)
{
    const QByteArray path = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(zip, path.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    zip_file_t* file = zip_fopen(zip, path.constData(), 0);
    if (!file) return false;
    out.resize(static_cast<qsizetype>(st.size));
    const zip_int64_t got = zip_fread(file, out.data(), st.size);
    zip_fclose(file);
    return got == static_cast<zip_int64_t>(st.size);
}

class ZipArchive {
public:
    explicit ZipArchive(const QString& fileName)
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

    // The bytes of an entry; false when the archive has no such entry.
    bool read(const QString& name, QByteArray& out) const { return readEntry(zip_, name, out); }

    QByteArray require(const QString& name) const
    {
        QByteArray out;
        if (!read(name, out)) fail(QStringLiteral("ブックの部品 ｢%1｣ を読めません。").arg(name));
        return out;
    }

private:
    zip_t* zip_ = nullptr;
};

// A part's target resolved against the folder of the part that names it.
QString resolvePart(const QString& baseFolder, const QString& target)
{
    if (target.startsWith(u'/')) return target.mid(1);
    return QDir::cleanPath(baseFolder.isEmpty() ? target : baseFolder + u'/' + target);
}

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
        targets.insert(a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Target")).toString());
        if (officeDocument && a.value(QLatin1String("Type")).endsWith(u"/officeDocument"))
            *officeDocument = a.value(QLatin1String("Target")).toString();
    }
    return targets;
}

// The text of an <si> or <is> element: its <t> texts, phonetic runs left out.
QString readRichText(QXmlStreamReader& r)
{
    QString text;
    const QString end = r.name().toString();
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
        if (r.isStartElement() && r.name() == u"si") strings << readRichText(r);
    }
    return strings;
}

// "BC12" -> row 12, column 55.
bool parseCellReference(QStringView ref, int& row, int& column)
{
    int c = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (c == 0 || !ok) return false;
    row = r;
    column = c;
    return true;
}

void readSheet(const QByteArray& xml, const QStringList& shared, Worksheet& sheet)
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
            row = ok ? n : row + 1;
            column = 0;
        } else if (r.name() == u"c") {
            const auto attributes = r.attributes();
            const QString type = attributes.value(QLatin1String("t")).toString();
            int cr = row, cc = column + 1;
            if (attributes.hasAttribute(QLatin1String("r")))
                parseCellReference(attributes.value(QLatin1String("r")), cr, cc);
            row = cr;
            column = cc;
            QString value;
            bool hasValue = false;
            while (!r.atEnd()) {
                r.readNext();
                if (r.isEndElement() && r.name() == u"c") break;
                if (!r.isStartElement()) continue;
                if (r.name() == u"v") {
                    value = r.readElementText();
                    hasValue = true;
                } else if (r.name() == u"is") {
                    value = readRichText(r);
                    hasValue = true;
                }
            }
            if (!hasValue || cr < 1 || cc < 1 || cr > kMaxRows || cc > kMaxColumns) continue;
            QVariant v;
            if (type == u"s") {
                const int index = value.toInt();
                if (index >= 0 && index < shared.size()) v = shared.at(index);
            } else if (type == u"inlineStr" || type == u"str" || type == u"e" || type == u"d") {
                v = value;
            } else if (type == u"b") {
                v = value.trimmed() == u"1";
            } else {
                bool ok = false;
                const double d = value.toDouble(&ok);
                v = ok ? QVariant(d) : QVariant(value);
            }
            sheet.SetCell(cr, cc, v);
        }
    }
    if (r.hasError()) fail(QStringLiteral("シートを読めません: %1").arg(r.errorString()));
}

struct SheetEntry {
    QString name;
    QString part;
    int sheetId = 0;
};

std::vector<SheetEntry> readSheetEntries(const ZipArchive& zip, QString* workbookPart)
{
    QByteArray rootRels;
    QString officeDocument;
    if (zip.read(QStringLiteral("_rels/.rels"), rootRels)) readRelationships(rootRels, &officeDocument);
    const QString part =
        officeDocument.isEmpty() ? QStringLiteral("xl/workbook.xml") : resolvePart(QString(), officeDocument);
    *workbookPart = part;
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
            for (const auto& a : r.attributes())
                if (a.name() == u"id") id = a.value().toString();
            sheets.push_back({r.attributes().value(QLatin1String("name")).toString(),
                              resolvePart(folder, targets.value(id)),
                              r.attributes().value(QLatin1String("sheetId")).toInt()});
        }
    }
    if (r.hasError()) fail(QStringLiteral("ブックの構成を読めません: %1").arg(r.errorString()));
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
    explicit ZipUpdate(const QString& fileName)
    {
        int error = 0;
        zip_ = zip_open(QFile::encodeName(fileName).constData(), 0, &error);
        if (!zip_) fail(QStringLiteral("ブック ｢%1｣ を更新できません。").arg(fileName));
    }
    ~ZipUpdate()
    {
        if (zip_) zip_discard(zip_);
    }
    ZipUpdate(const ZipUpdate&) = delete;
    ZipUpdate& operator=(const ZipUpdate&) = delete;

    bool read(const QString& name, QByteArray& out) const { return readEntry(zip_, name, out); }
    bool exists(const QString& name) const
    {
        return zip_name_locate(zip_, name.toUtf8().constData(), 0) >= 0;
    }
    void put(const QString& name, const QByteArray& bytes)
    {
        keep_.push_back(bytes); // the archive reads the bytes when it is written
        const QByteArray& data = keep_.back();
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
        const zip_int64_t index = zip_name_locate(zip_, name.toUtf8().constData(), 0);
        if (index >= 0) zip_delete(zip_, static_cast<zip_uint64_t>(index));
    }
    void commit(const QString& fileName)
    {
        if (zip_close(zip_) != 0) fail(QStringLiteral("ブック ｢%1｣ を保存できません。").arg(fileName));
        zip_ = nullptr;
    }

private:
    zip_t* zip_ = nullptr;
    std::list<QByteArray> keep_;
};

// "A1" from 1-based row and column.
QString cellName(int row, int column)
{
    QString letters;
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
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            out += QStringLiteral("_x%1_").arg(QString::number(u, 16).toUpper(), 4, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// A worksheet part holding the sheet's values: numbers, inline texts and truth values.
QByteArray worksheetXml(const Worksheet& sheet)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main"));
    w.writeNamespace(kRelationshipsNs, QStringLiteral("r"));
    w.writeStartElement(QStringLiteral("worksheet"));
    w.writeStartElement(QStringLiteral("sheetData"));
    int row = 0;
    for (const auto& [at, value] : sheet.Cells()) {
        if (at.first != row) {
            if (row) w.writeEndElement();
            row = at.first;
            w.writeStartElement(QStringLiteral("row"));
            w.writeAttribute(QStringLiteral("r"), QString::number(row));
        }
        w.writeStartElement(QStringLiteral("c"));
        w.writeAttribute(QStringLiteral("r"), cellName(at.first, at.second));
        switch (value.typeId()) {
        case QMetaType::Double:
            w.writeTextElement(QStringLiteral("v"), QString::number(value.toDouble(), 'g', 17));
            break;
        case QMetaType::Bool:
            w.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
            w.writeTextElement(QStringLiteral("v"),
                               value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        default:
            w.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
            w.writeStartElement(QStringLiteral("is"));
            w.writeStartElement(QStringLiteral("t"));
            w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            w.writeCharacters(sheetText(value.toString()));
            w.writeEndElement();
            w.writeEndElement();
            break;
        }
        w.writeEndElement();
    }
    if (row) w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

QString attributeText(const QString& text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    return out.replace(u'"', QStringLiteral("&quot;"));
}

QString tempNameFor(const QString& fileName)
{
    return fileName + QStringLiteral(".~%1.tmp").arg(getpid());
}

// Puts the written temporary file in the place of the target.
void replaceWith(const QString& temp, const QString& fileName)
{
    if (QFile::exists(fileName) && !QFile::remove(fileName)) {
        QFile::remove(temp);
        fail(QStringLiteral("ブック ｢%1｣ を置き換えられません。").arg(fileName));
    }
    if (!QFile::rename(temp, fileName)) {
        QFile::remove(temp);
        fail(QStringLiteral("ブック ｢%1｣ を保存できません。").arg(fileName));
    }
}

// Asks the application to recalculate the formulas when it opens the workbook, so
// that formulas of the kept sheets follow the values written.
void markForRecalculation(QString& workbook, const QString& prefix)
{
    const QRegularExpression calcPr(QStringLiteral("<(\\w+:)?calcPr\\b[^>]*>"));
    const auto found = calcPr.match(workbook);
    if (found.hasMatch()) {
        if (!found.captured(0).contains(QStringLiteral("fullCalcOnLoad")))
            workbook.insert(found.capturedStart() + 1 + found.captured(1).size() + 6,
                            QStringLiteral(" fullCalcOnLoad=\"1\""));
        return;
    }
    // calcPr follows the sheets, function groups, external references and names.
    qsizetype at = -1;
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
        for (const Worksheet* sheet : sheets) {
            lxw_worksheet* ws = workbook_add_worksheet(book, sheet->Name().toUtf8().constData());
            if (!ws) fail(QStringLiteral("シート ｢%1｣ を作成できません。").arg(sheet->Name()));
            for (const auto& [at, value] : sheet->Cells()) {
                const auto row = static_cast<lxw_row_t>(at.first - 1);
                const auto col = static_cast<lxw_col_t>(at.second - 1);
                switch (value.typeId()) {
                case QMetaType::Double:
                    checkWrite(worksheet_write_number(ws, row, col, value.toDouble(), nullptr));
                    break;
                case QMetaType::Bool:
                    checkWrite(worksheet_write_boolean(ws, row, col, value.toBool(), nullptr));
                    break;
                default:
                    checkWrite(
                        worksheet_write_string(ws, row, col, value.toString().toUtf8().constData(), nullptr));
                    break;
                }
            }
            if (sheet == active) worksheet_activate(ws);
        }
    } catch (...) {
        workbook_close(book);
        QFile::remove(temp);
        throw;
    }
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        QFile::remove(temp);
        fail(QStringLiteral("ブック ｢%1｣ を保存できません: %2")
                 .arg(fileName, QString::fromUtf8(lxw_strerror(error))));
    }
    replaceWith(temp, fileName);
}

const QRegularExpression& plainNumber()
{
    // Leading zeros stay text ("007"), as do numbers of more than 15 digits below.
    static const QRegularExpression re(
        QStringLiteral(R"(^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]{1,3})?$)"));
    return re;
}

QVariant pastedValue(const QString& item)
{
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

void Worksheet::SetName(const QString& name)
{
    static const QRegularExpression bad(QStringLiteral(R"([\[\]:*?/\\])"));
    if (name.isEmpty() || name.size() > kMaxSheetName || name.contains(bad) || name.startsWith(u'\'') ||
        name.endsWith(u'\''))
        fail(QStringLiteral("シート名 ｢%1｣ は使えません。").arg(name));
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
    parent_->removeSheet(this);
}

QVariant Worksheet::Cell(int row, int column) const
{
    auto it = cells_.find({row, column});
    return it == cells_.end() ? QVariant() : it->second;
}

void Worksheet::SetCell(int row, int column, const QVariant& value)
{
    checkCell(row, column);
    changed_ = true;
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        cells_.erase({row, column});
    else
        cells_[{row, column}] = value;
}

void Worksheet::PasteText(int row, int column, const QString& text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = normalized.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    checkCell(row, column);
    if (row - 1 + lines.size() > kMaxRows) fail(QStringLiteral("貼り付ける行がシートに収まりません。"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList items = lines.at(i).split(u'\t');
        if (column - 1 + items.size() > kMaxColumns)
            fail(QStringLiteral("貼り付ける列がシートに収まりません。"));
        for (qsizetype j = 0; j < items.size(); ++j)
            SetCell(row + static_cast<int>(i), column + static_cast<int>(j), pastedValue(items.at(j)));
    }
}

void Worksheet::PasteSpecial(int row, int column)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) fail(QStringLiteral("クリップボードを使えません。"));
    PasteText(row, column, clipboard->text());
}

int Worksheet::UsedRows() const
{
    return cells_.empty() ? 0 : cells_.rbegin()->first.first;
}

int Worksheet::UsedColumns() const
{
    int last = 0;
    for (const auto& entry : cells_)
        last = std::max(last, entry.first.second);
    return last;
}

// --- Workbook ---------------------------------------------------------------------------------

Workbook::Workbook(SpreadsheetApplication* application) : application_(application) {}
Workbook::~Workbook() = default;

QString Workbook::Name() const
{
    return fullName_.isEmpty() ? title_ : QFileInfo(fullName_).fileName();
}

Worksheet* Workbook::Worksheets(int index) const
{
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
    for (int n = WorksheetCount() + 1;; ++n) {
        QString name = QStringLiteral("Sheet%1").arg(n);
        if (!names.contains(name, Qt::CaseInsensitive)) return name;
    }
}

Worksheet* Workbook::AddWorksheet()
{
    auto sheet = std::make_unique<Worksheet>(this, defaultSheetName());
    Worksheet* added = sheet.get();
    auto at =
        std::find_if(sheets_.begin(), sheets_.end(), [this](const auto& s) { return s.get() == active_; });
    sheets_.insert(at, std::move(sheet));
    active_ = added;
    return added;
}

void Workbook::removeSheet(Worksheet* sheet)
{
    if (sheets_.size() <= 1) fail(QStringLiteral("ブックの最後のシートは削除できません。"));
    auto it =
        std::find_if(sheets_.begin(), sheets_.end(), [sheet](const auto& s) { return s.get() == sheet; });
    if (it == sheets_.end()) return;
    const bool wasActive = sheet == active_;
    const size_t index = static_cast<size_t>(it - sheets_.begin());
    sheets_.erase(it);
    if (wasActive) active_ = sheets_[std::min(index, sheets_.size() - 1)].get();
}

void Workbook::load(const QString& fileName)
{
    ZipArchive zip(fileName);
    QString workbookPart;
    const std::vector<SheetEntry> entries = readSheetEntries(zip, &workbookPart);
    QByteArray sharedXml;
    QStringList shared;
    if (zip.read(folderOf(workbookPart) + QStringLiteral("/sharedStrings.xml"), sharedXml))
        shared = readSharedStrings(sharedXml);
    for (const SheetEntry& entry : entries) {
        auto sheet = std::make_unique<Worksheet>(this, entry.name);
        QByteArray xml;
        if (!entry.part.isEmpty() && zip.read(entry.part, xml)) readSheet(xml, shared, *sheet);
        sheet->part_ = entry.part;
        sheet->sheetId_ = entry.sheetId;
        sheet->changed_ = false;
        sheets_.push_back(std::move(sheet));
    }
    active_ = sheets_.front().get();
    fullName_ = QFileInfo(fileName).absoluteFilePath();
    origin_ = fullName_;
    workbookPart_ = workbookPart;
}

void Workbook::Save()
{
    if (fullName_.isEmpty()) fail(QStringLiteral("ブック ｢%1｣ にはファイル名がありません。").arg(title_));
    SaveAs(fullName_);
}

void Workbook::SaveAs(const QString& fileName)
{
    if (!origin_.isEmpty() && QFileInfo(origin_).isFile())
        writeUpdated(fileName);
    else
        writeNew(fileName);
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
    QFile::remove(temp);
    if (!QFile::copy(origin_, temp)) fail(QStringLiteral("ブック ｢%1｣ を保存できません。").arg(fileName));
    try {
        ZipUpdate zip(temp);
        const QString folder = folderOf(workbookPart_);
        const QString relsPart = folder + QStringLiteral("/_rels/") + QFileInfo(workbookPart_).fileName() +
                                 QStringLiteral(".rels");
        const QString typesPart = QStringLiteral("[Content_Types].xml");
        QByteArray workbookXml, relsXml, typesXml;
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
        if (bound.hasMatch())
            prefix = bound.captured(1);
        else
            declare = QStringLiteral(" xmlns:r=\"%1\"").arg(kRelationshipsNs);

        const QHash<QString, QString> existing = readRelationships(relsXml);
        int nextId = 0;
        for (const auto& sheet : sheets_)
            nextId = std::max(nextId, sheet->sheetId_);
        bool rewritten = false;
        QString sheetList, newRels, newTypes;
        int partNumber = 1;
        int relNumber = 1;
        for (const auto& sheet : sheets_) {
            QString relId;
            if (sheet->part_.isEmpty()) {
                auto partName = [&] {
                    return folder + QStringLiteral("/worksheets/sheet%1.xml").arg(partNumber);
                };
                while (zip.exists(partName()))
                    ++partNumber;
                sheet->part_ = partName();
                while (existing.contains(QStringLiteral("rId%1").arg(relNumber)))
                    ++relNumber;
                relId = QStringLiteral("rId%1").arg(relNumber++);
                sheet->sheetId_ = ++nextId;
                newRels += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
                               .arg(relId, kWorksheetType,
                                    sheet->part_.mid(folder.isEmpty() ? 0 : folder.size() + 1));
                newTypes += QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>")
                                .arg(sheet->part_, kWorksheetContent);
                zip.put(sheet->part_, worksheetXml(*sheet));
            } else {
                for (auto it = existing.begin(); it != existing.end(); ++it)
                    if (resolvePart(folder, it.value()) == sheet->part_) relId = it.key();
                if (sheet->changed_) {
                    zip.put(sheet->part_, worksheetXml(*sheet));
                    rewritten = true;
                }
            }
            sheetList += QStringLiteral("<%1sheet name=\"%2\" sheetId=\"%3\" %4:id=\"%5\"%6/>")
                             .arg(QStringLiteral("%0"), attributeText(sheet->Name()),
                                  QString::number(sheet->sheetId_), prefix, relId, declare);
        }

        const QRegularExpression sheetsElement(QStringLiteral("<(\\w+:)?sheets\\b[^>]*>.*</(\\w+:)?sheets>"),
                                               QRegularExpression::DotMatchesEverythingOption);
        const auto found = sheetsElement.match(workbook);
        if (!found.hasMatch()) fail(QStringLiteral("ブック ｢%1｣ にシートの一覧がありません。").arg(origin_));
        const QString elementPrefix = found.captured(1);
        sheetList.replace(QStringLiteral("<%0sheet "), u'<' + elementPrefix + QStringLiteral("sheet "));
        workbook.replace(found.capturedStart(), found.capturedLength(),
                         u'<' + elementPrefix + QStringLiteral("sheets>") + sheetList + QStringLiteral("</") +
                             elementPrefix + QStringLiteral("sheets>"));

        if (rewritten) markForRecalculation(workbook, elementPrefix);
        if (rewritten) {
            // The formula cells of a rewritten sheet are gone: the calculation chain
            // that lists them goes too (the application makes it anew).
            const QRegularExpression chainRel(QStringLiteral("<Relationship[^>]*calcChain[^>]*/>"));
            const auto chain = chainRel.match(rels);
            if (chain.hasMatch()) {
                const auto target =
                    QRegularExpression(QStringLiteral("Target=\"([^\"]*)\"")).match(chain.captured(0));
                if (target.hasMatch()) zip.remove(resolvePart(folder, target.captured(1)));
                rels.remove(chainRel);
                types.remove(QRegularExpression(QStringLiteral("<Override[^>]*calcChain[^>]*/>")));
            }
        }
        rels.replace(QStringLiteral("</Relationships>"), newRels + QStringLiteral("</Relationships>"));
        types.replace(QStringLiteral("</Types>"), newTypes + QStringLiteral("</Types>"));
        zip.put(workbookPart_, workbook.toUtf8());
        zip.put(relsPart, rels.toUtf8());
        zip.put(typesPart, types.toUtf8());
        zip.commit(fileName);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    replaceWith(temp, fileName);
    for (const auto& sheet : sheets_)
        sheet->changed_ = false;
    origin_ = QFileInfo(fileName).absoluteFilePath();
}

void Workbook::Close()
{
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
    auto book = std::make_unique<Workbook>(this);
    book->load(fileName);
    active_ = book.get();
    books_.push_back(std::move(book));
    return active_;
}

Workbook* SpreadsheetApplication::Add()
{
    auto book = std::make_unique<Workbook>(this);
    book->setTitle(QStringLiteral("Book%1").arg(++untitled_));
    book->AddWorksheet();
    active_ = book.get();
    books_.push_back(std::move(book));
    return active_;
}

void SpreadsheetApplication::CloseWorkbooks()
{
    books_.clear();
    active_ = nullptr;
}

void SpreadsheetApplication::removeBook(Workbook* book)
{
    auto it = std::find_if(books_.begin(), books_.end(), [book](const auto& b) { return b.get() == book; });
    if (it == books_.end()) return;
    books_.erase(it);
    if (active_ == book) active_ = books_.empty() ? nullptr : books_.back().get();
}

QStringList readWorkbookSheetNames(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile()) fail(QStringLiteral("ブック ｢%1｣ がありません。").arg(fileName));
    ZipArchive zip(fileName);
    QString part;
    QStringList names;
    for (const SheetEntry& entry : readSheetEntries(zip, &part))
        names << entry.name;
    return names;
}

} // namespace zelvar::platform
