#include "platform/Spreadsheet.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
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
    bool read(const QString& name, QByteArray& out) const
    {
        const QByteArray path = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip_, path.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
        zip_file_t* file = zip_fopen(zip_, path.constData(), 0);
        if (!file) return false;
        out.resize(static_cast<qsizetype>(st.size));
        zip_int64_t got = zip_fread(file, out.data(), st.size);
        zip_fclose(file);
        return got == static_cast<zip_int64_t>(st.size);
    }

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
                              resolvePart(folder, targets.value(id))});
        }
    }
    if (r.hasError()) fail(QStringLiteral("ブックの構成を読めません: %1").arg(r.errorString()));
    if (sheets.empty()) fail(QStringLiteral("ブックにシートがありません。"));
    return sheets;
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
    const QString temp = fileName + QStringLiteral(".~%1.tmp").arg(getpid());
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
    if (QFile::exists(fileName) && !QFile::remove(fileName)) {
        QFile::remove(temp);
        fail(QStringLiteral("ブック ｢%1｣ を置き換えられません。").arg(fileName));
    }
    if (!QFile::rename(temp, fileName)) {
        QFile::remove(temp);
        fail(QStringLiteral("ブック ｢%1｣ を保存できません。").arg(fileName));
    }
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
        sheets_.push_back(std::move(sheet));
    }
    active_ = sheets_.front().get();
    fullName_ = QFileInfo(fileName).absoluteFilePath();
}

void Workbook::Save()
{
    if (fullName_.isEmpty()) fail(QStringLiteral("ブック ｢%1｣ にはファイル名がありません。").arg(title_));
    SaveAs(fullName_);
}

void Workbook::SaveAs(const QString& fileName)
{
    std::vector<const Worksheet*> sheets;
    for (const auto& sheet : sheets_)
        sheets.push_back(sheet.get());
    writeWorkbook(fileName, sheets, active_);
    fullName_ = QFileInfo(fileName).absoluteFilePath();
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
