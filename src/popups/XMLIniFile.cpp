/*
 * Keeps typed settings in a QDom tree and writes that tree back to a file. OpenNode sets the
 * current node and path together; methods that take a parent node reach parentOf, directly or
 * through another method, so a null parent means the current node. Typed readers get their text
 * from valueText and convert it, with a fallback when that fails. Typed writers format a text and
 * pass it to writeValue, which replaces the content of the element and records the kind. Changes
 * made by these methods set modified_, and UpdateFile clears it once the new file is committed.
 */
#include "popups/XMLIniFile.h"

#include "platform/Format.h"
#include "platform/TextFiles.h"
#include "popups/Calculate.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <cmath>

using zelvar::platform::FormatSettings;

namespace {

// Adds a layer of escaping below the one the XML writer applies, so the text node itself holds the
// entities: a<b is a&lt;b in the tree and a&amp;lt;b in the file. The XML parser undoes the outer
// layer and unescapeValue the inner one.
QString escapeValue(QString s)
{
    // The ampersand goes first; replaced later, it would also change the ampersands of the
    // entities just inserted.
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'"', QStringLiteral("&quot;"));
    return s;
}

QString unescapeValue(QString s)
{
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""), Qt::CaseInsensitive);
    // The ampersand goes last, so a stored &amp;lt; ends as the literal text &lt; and is not
    // turned into < by a further replacement.
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
    return s;
}

// A number text with the decimal separator of the format settings.
bool readFloat(const QString& text, double& value)
{
    QString s = text.trimmed();
    s.replace(FormatSettings().DecimalSeparator, u'.');
    bool ok = false;
    value = s.toDouble(&ok);
    return ok && std::isfinite(value);
}

// A time of day "h:n[:s]" with the time separator, as a fraction of a day.
bool readTime(const QString& text, TDateTime& value)
{
    const QStringList parts = text.trimmed().split(FormatSettings().TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3) return false;
    // Seconds stay 0 when the text has only two parts: with a colon as separator, 7:05 gives 7, 5
    // and 0.
    int n[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        if (!ok || n[i] < 0) return false;
    }
    if (n[0] > 23 || n[1] > 59 || n[2] > 59) return false;
    value = EncodeTime(n[0], n[1], n[2], 0);
    return true;
}

// Copies an element with its attributes and subtree, depth first. Child nodes other than elements,
// CDATA sections, text and comments are passed over.
void writeElement(QXmlStreamWriter& w, const QDomElement& e)
{
    w.writeStartElement(e.tagName());
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        w.writeAttribute(a.name(), a.value());
    }
    for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
        // CDATA has to be tested before text: QDom reports a CDATA section as text as well, and it
        // would then be written as ordinary characters.
        if (n.isElement())
            writeElement(w, n.toElement());
        else if (n.isCDATASection())
            w.writeCDATA(n.nodeValue());
        else if (n.isText())
            w.writeCharacters(n.nodeValue());
        else if (n.isComment())
            w.writeComment(n.nodeValue());
    }
    w.writeEndElement();
}

} // namespace

// A file that parses is taken with whatever document element it has; the name "root" is used only
// for a new document.
TXMLIniFile::TXMLIniFile(const QString& FileName) : fileName_(FileName)
{
    bool loaded = false;
    if (!FileName.isEmpty() && QFile::exists(FileName)) {
        QFile file(FileName);
        loaded = zelvar::platform::openRegularFile(file) && FXML.setContent(&file) &&
                 !FXML.documentElement().isNull();
    }
    if (!loaded) {
        // The whole document is replaced, so nothing from a failed load stays in the tree.
        FXML = QDomDocument();
        FXML.appendChild(FXML.createElement(QStringLiteral("root")));
        // A file that is there but unreadable is left as it is.
        modified_ = !FileName.isEmpty() && !QFile::exists(FileName);
    }
    // Both handles refer to nodes inside FXML, so they are taken after the document is settled and
    // before UpdateFile, which starts writing at FRootNode.
    FRootNode = FXML.documentElement();
    FCurrentNode = FRootNode;
    if (modified_) UpdateFile();
}

bool TXMLIniFile::UpdateFile()
{
    // With no file name the tree lives in memory only, and the call still counts as a success.
    // Edits made directly through XMLDocument() do not set modified_, so by themselves they cause
    // no write.
    if (!modified_ || fileName_.isEmpty()) return true;
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QXmlStreamWriter w(&file);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(-1); // one tab per level
    w.writeStartDocument(QStringLiteral("1.0"));
    writeElement(w, FRootNode);
    w.writeEndDocument();
    // Until commit succeeds the existing file keeps its content. modified_ stays set on failure,
    // so a later call tries again.
    if (w.hasError() || !file.commit()) return false;
    modified_ = false;
    return true;
}

// With the current path /a/, "b//c" gives /a/b/c/, "/b" gives /b/, and an empty path gives /a/
// itself. Empty parts are dropped; ".." has no special meaning.
QString TXMLIniFile::ResolvePath(const QString& LocationPath) const
{
    const QString full = LocationPath.startsWith(u'/') ? LocationPath : FCurrentLocationPath + LocationPath;
    const QStringList parts = full.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? QStringLiteral("/") : u'/' + parts.join(u'/') + u'/';
}

// Follows the first child of each name and does not come back to try a later sibling of the same
// name. The current node is not moved, and "/" has no parts, so it exists.
bool TXMLIniFile::NodeExists(const QString& LocationPath) const
{
    QDomElement e = FRootNode;
    for (const QString& part : ResolvePath(LocationPath).split(u'/', Qt::SkipEmptyParts)) {
        e = e.firstChildElement(part);
        if (e.isNull()) return false;
    }
    return true;
}

bool TXMLIniFile::OpenNode(const QString& LocationPath, bool CanCreate)
{
    const QString path = ResolvePath(LocationPath);
    QDomElement e = FRootNode;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        QDomElement child = e.firstChildElement(part);
        if (child.isNull()) {
            // Leaves before the current node and path are assigned, so a failed open keeps the
            // previous location.
            if (!CanCreate) return false;
            child = FXML.createElement(part);
            e.appendChild(child);
            modified_ = true;
        }
        e = child;
    }
    // Node and path are changed together: parentOf relies on the one and ResolvePath on the other.
    FCurrentNode = e;
    FCurrentLocationPath = path;
    return true;
}

// QDomNode is a handle to a shared node, so changes made through the result reach the tree. A null
// result of ChildNodeByName or ChildNodes, passed on as a parent, also selects the current node.
QDomNode TXMLIniFile::parentOf(const QDomNode& ParentNode) const
{
    return ParentNode.isNull() ? QDomNode(FCurrentNode) : ParentNode;
}

// Appends a new element even when one of that name exists; lookups by name keep finding the first.
// The current node does not change.
bool TXMLIniFile::CreateNode(const QString& TagName, const QDomNode& ParentNode)
{
    QDomNode parent = parentOf(ParentNode);
    const QDomElement e = FXML.createElement(TagName);
    if (e.isNull() || parent.appendChild(e).isNull()) return false;
    modified_ = true;
    return true;
}

bool TXMLIniFile::DeleteNode(const QString& TagName, const QDomNode& ParentNode)
{
    QDomNode parent = parentOf(ParentNode);
    const QDomElement child = parent.firstChildElement(TagName);
    // Nothing to delete counts as success and does not mark the document as changed. With several
    // children of that name, one call removes only the first.
    if (child.isNull()) return true;
    if (parent.removeChild(child).isNull()) return false;
    modified_ = true;
    return true;
}

int TXMLIniFile::GetNodeType(const QString& TagName, const QDomNode& ParentNode) const
{
    return ChildNodeByName(TagName, ParentNode).attribute(QStringLiteral("Type")).toInt();
}

// Adds to Strings without clearing it. Names come from all kinds of child node, so a text node
// appears as #text, and repeated names are repeated.
void TXMLIniFile::GetNodeNames(QStringList& Strings, const QDomNode& ParentNode) const
{
    const QDomNodeList children = parentOf(ParentNode).childNodes();
    for (int i = 0; i < children.count(); ++i)
        Strings << children.at(i).nodeName();
}

bool TXMLIniFile::HasChildNodes(const QDomNode& ParentNode) const
{
    return parentOf(ParentNode).hasChildNodes();
}

// Counts text and comment nodes as well as elements, in step with the indexes ChildNodes takes.
int TXMLIniFile::ChildNodesCount(const QDomNode& ParentNode) const
{
    return int(parentOf(ParentNode).childNodes().count());
}

QDomNode TXMLIniFile::ChildNodes(int Index, const QDomNode& ParentNode) const
{
    // An index out of range gives a null node.
    return parentOf(ParentNode).childNodes().at(Index);
}

QDomElement TXMLIniFile::ChildNodeByName(const QString& TagName, const QDomNode& ParentNode) const
{
    return parentOf(ParentNode).firstChildElement(TagName);
}

// ---- values ----

bool TXMLIniFile::valueText(const QString& TagName, const QDomNode& ParentNode, QString& text) const
{
    const QDomElement child = ChildNodeByName(TagName, ParentNode);
    if (child.isNull()) return false;
    // An element without text is still found and gives an empty string, so ReadString returns that
    // and not its Default.
    text = child.text();
    return true;
}

void TXMLIniFile::writeValue(const QString& TagName, const QString& text, int type,
                             const QDomNode& ParentNode)
{
    QDomNode parent = parentOf(ParentNode);
    QDomElement child = parent.firstChildElement(TagName);
    // The first child of that name is reused, so writing a key again does not add a second
    // element.
    if (child.isNull()) child = parent.appendChild(FXML.createElement(TagName)).toElement();
    // All content goes, nested elements included, so a key that is also used as a section loses
    // what is below it.
    while (child.hasChildNodes())
        child.removeChild(child.firstChild());
    if (!text.isEmpty()) child.appendChild(FXML.createTextNode(text));
    child.setAttribute(QStringLiteral("Type"), type);
    modified_ = true;
}

void TXMLIniFile::ReadBinaryData(const QString& TagName, QByteArray& Buffer, const QDomNode& ParentNode) const
{
    // Cleared before the lookup: a missing child or a bad item leaves the buffer empty.
    Buffer.clear();
    QString text;
    if (!valueText(TagName, ParentNode, text)) return;
    // Removes the line breaks WriteBinaryData puts between rows.
    text.remove(u'\r').remove(u'\n').remove(u' ');
    // Bytes are gathered apart from Buffer, so a bad item late in the text does not leave half the
    // data there.
    QByteArray bytes;
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint b = item.toUInt(&ok, 16);
        if (!ok || b > 0xFF) return; // not hex: no data
        bytes.append(char(b));
    }
    Buffer = bytes;
}

bool TXMLIniFile::ReadBool(const QString& TagName, bool Default, const QDomNode& ParentNode) const
{
    QString text;
    if (!valueText(TagName, ParentNode, text)) return Default;
    text = text.trimmed();
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // Any number but zero is true, which covers the -1 written by WriteBool.
    if (ok) return n != 0;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return Default;
}

std::int64_t TXMLIniFile::ReadCurrency(const QString& TagName, std::int64_t Default,
                                       const QDomNode& ParentNode) const
{
    QString text;
    std::int64_t amount = 0;
    if (!valueText(TagName, ParentNode, text)) return Default;
    text = text.trimmed();
    const bool negative = text.startsWith(u'-');
    // The sign is taken off before TextToAmount sees the text and is put back on the result.
    if (negative) text.remove(0, 1);
    if (!TextToAmount(text, amount)) return Default;
    return negative ? -amount : amount;
}

TDateTime TXMLIniFile::ReadDate(const QString& TagName, TDateTime Default, const QDomNode& ParentNode) const
{
    QString text;
    TDateTime value = 0;
    if (!valueText(TagName, ParentNode, text)) return Default;
    text = text.trimmed();
    // A full date or date and time is tried first, then a time alone. ReadDateTime and ReadTime
    // come here too, so the three accept the same texts, whatever "Type" says.
    if (TryStrToDateTime(text, value) || readTime(text, value)) return value;
    return Default;
}

TDateTime TXMLIniFile::ReadDateTime(const QString& TagName, TDateTime Default,
                                    const QDomNode& ParentNode) const
{
    return ReadDate(TagName, Default, ParentNode);
}

TDateTime TXMLIniFile::ReadTime(const QString& TagName, TDateTime Default, const QDomNode& ParentNode) const
{
    return ReadDate(TagName, Default, ParentNode);
}

QString TXMLIniFile::ReadExpandString(const QString& TagName, const QString& Default,
                                      const QDomNode& ParentNode) const
{
    // Default goes through the expansion below as well, since ReadString returns it like a stored
    // value.
    const QString text = ReadString(TagName, Default, ParentNode);
    static const QRegularExpression reference(QStringLiteral("%([^%]+)%"));
    QString out;
    qsizetype at = 0;
    // Matches run over the original text, so a percent sign inside an inserted value is not
    // expanded again. For a%HOME%b with HOME set to /u, the match spans 1 to 7 and the result is
    // a/ub; an unset name stays as written, percent signs included.
    for (auto it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const QByteArray name = m.captured(1).toLocal8Bit();
        out += qEnvironmentVariableIsSet(name.constData()) ? qEnvironmentVariable(name.constData())
                                                           : m.captured(0);
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

double TXMLIniFile::ReadFloat(const QString& TagName, double Default, const QDomNode& ParentNode) const
{
    QString text;
    double value = 0;
    if (!valueText(TagName, ParentNode, text) || !readFloat(text, value)) return Default;
    return value;
}

std::int64_t TXMLIniFile::ReadInt64(const QString& TagName, std::int64_t Default,
                                    const QDomNode& ParentNode) const
{
    QString text;
    if (!valueText(TagName, ParentNode, text)) return Default;
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? value : Default;
}

int TXMLIniFile::ReadInteger(const QString& TagName, int Default, const QDomNode& ParentNode) const
{
    QString text;
    if (!valueText(TagName, ParentNode, text)) return Default;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Also falls back when the number does not fit an int: 3000000000 gives Default here, while
    // ReadInt64 reads it.
    return ok ? value : Default;
}

QString TXMLIniFile::ReadString(const QString& TagName, const QString& Default,
                                const QDomNode& ParentNode) const
{
    QString text;
    return valueText(TagName, ParentNode, text) ? unescapeValue(text) : Default;
}

void TXMLIniFile::WriteBinaryData(const QString& TagName, const QByteArray& Buffer,
                                  const QDomNode& ParentNode)
{
    QString text;
    for (qsizetype i = 0; i < Buffer.size(); ++i) {
        // The separator precedes each byte but the first, and every sixteenth one also breaks the
        // line, so byte 16 starts the second row.
        if (i > 0) text += (i % 16 == 0) ? QStringLiteral(",\r\n") : QStringLiteral(",");
        // The cast to an unsigned byte keeps values from 0x80 up at two digits where char is
        // signed.
        text += QStringLiteral("%1").arg(uint(std::uint8_t(Buffer[i])), 2, 16, QLatin1Char('0'));
    }
    writeValue(TagName, text, vtBinary, ParentNode);
}

void TXMLIniFile::WriteBool(const QString& TagName, bool Value, const QDomNode& ParentNode)
{
    writeValue(TagName, Value ? QStringLiteral("-1") : QStringLiteral("0"), vtBool, ParentNode);
}

void TXMLIniFile::WriteCurrency(const QString& TagName, std::int64_t Value, const QDomNode& ParentNode)
{
    // Whole part and up to four decimals, exact for every amount.
    const bool negative = Value < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
    // counterpart does not fit a signed one.
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(Value) : std::uint64_t(Value);
    QString text = QString::number(magnitude / 10000);
    // Padded to four digits so the decimals keep their place: 5 gives 0005 and the text 0.0005.
    // For -12500 the parts are 1 and 2500, and the result is -1.25, given a point as separator.
    QString fraction = QStringLiteral("%1").arg(uint(magnitude % 10000), 4, 10, QLatin1Char('0'));
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty()) text += FormatSettings().DecimalSeparator + fraction;
    writeValue(TagName, negative ? u'-' + text : text, vtCurrency, ParentNode);
}

void TXMLIniFile::WriteDate(const QString& TagName, TDateTime Value, const QDomNode& ParentNode)
{
    writeValue(TagName, FormatDateTime(QStringLiteral("ddddd"), Value), vtDate, ParentNode);
}

void TXMLIniFile::WriteDateTime(const QString& TagName, TDateTime Value, const QDomNode& ParentNode)
{
    writeValue(TagName, FormatDateTime(QStringLiteral("ddddd tt"), Value), vtDateTime, ParentNode);
}

void TXMLIniFile::WriteExpandString(const QString& TagName, const QString& Value, const QDomNode& ParentNode)
{
    // References are stored unexpanded, so each ReadExpandString uses the environment of that
    // moment.
    writeValue(TagName, escapeValue(Value), vtExpandString, ParentNode);
}

void TXMLIniFile::WriteFloat(const QString& TagName, double Value, const QDomNode& ParentNode)
{
    writeValue(TagName, FloatToStr(Value), vtFloat, ParentNode);
}

void TXMLIniFile::WriteInt64(const QString& TagName, std::int64_t Value, const QDomNode& ParentNode)
{
    writeValue(TagName, QString::number(Value), vtInt64, ParentNode);
}

void TXMLIniFile::WriteInteger(const QString& TagName, int Value, const QDomNode& ParentNode)
{
    writeValue(TagName, QString::number(Value), vtInteger, ParentNode);
}

void TXMLIniFile::WriteString(const QString& TagName, const QString& Value, const QDomNode& ParentNode)
{
    writeValue(TagName, escapeValue(Value), vtString, ParentNode);
}

void TXMLIniFile::WriteTime(const QString& TagName, TDateTime Value, const QDomNode& ParentNode)
{
    writeValue(TagName, FormatDateTime(QStringLiteral("tt"), Value), vtTime, ParentNode);
}
