#include "IniFile.h"

#include "TextCodec.h"
#include "TextFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvar::platform {
namespace {

bool isIniBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimIni(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isIniBlank(s[b]))
        ++b;
    while (e > b && isIniBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

// A profile entry is one line: line breaks inside a name or value would let the
// text add lines (sections, keys) of its own to the file.
QString oneLine(const QString& s)
{
    if (!s.contains(u'\r') && !s.contains(u'\n')) return s;
    QString r = s;
    r.remove(u'\r');
    r.remove(u'\n');
    return r;
}

// Hash of the name with every character case-folded, as a case-insensitive comparison of
// QString sees it, so that names that compare equal hash alike.
size_t foldedHash(QStringView s)
{
    size_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](char32_t c) {
        h ^= c;
        h *= 0x100000001b3ull;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80) {
            mix(c >= u'A' && c <= u'Z' ? c + 32 : c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() &&
                   QChar::isLowSurrogate(s[i + 1].unicode())) {
            mix(QChar::toCaseFolded(QChar::surrogateToUcs4(c, s[i + 1].unicode())));
            ++i;
        } else {
            mix(QChar::toCaseFolded(char32_t(c)));
        }
    }
    return h;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Blanks around a part of a line: where it starts and how long it is without them.
std::pair<qsizetype, qsizetype> trimmedRange(QStringView s, qsizetype b, qsizetype e)
{
    while (b < e && isIniBlank(s[b]))
        ++b;
    while (e > b && isIniBlank(s[e - 1]))
        --e;
    return {b, e - b};
}

QStringView trimmedView(QStringView s)
{
    const auto [b, n] = trimmedRange(s, 0, s.size());
    return s.mid(b, n);
}

const char* const LineEnds[] = {"", "\r\n", "\n", "\r"};

// The indices of the names that repeat an earlier one (compared without regard to case),
// in order, from the names' hashes (folded to 32 bits) and the names. The names are
// first sorted into buckets by their hash, so that each bucket's table stays in the
// processor's cache: one table of a long list is touched at random and misses it at
// nearly every name.
template <class NameAt> std::vector<quint32> repeatedNames(const std::vector<quint32>& hashes, NameAt nameAt)
{
    std::vector<quint32> repeated;
    const size_t n = hashes.size();
    if (n < 2) return repeated;
    int bits = 0;
    while ((n >> bits) > 1024 && bits < 16)
        ++bits;
    const auto bucketOf = [bits](quint32 h) { return bits ? size_t(h >> (32 - bits)) : size_t(0); };
    std::vector<quint32> start((size_t(1) << bits) + 1, 0);
    for (const quint32 h : hashes)
        ++start[bucketOf(h) + 1];
    for (size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    std::vector<quint32> order(n);
    {
        std::vector<quint32> next(start.begin(), start.end() - 1);
        for (size_t i = 0; i < n; ++i)
            order[next[bucketOf(hashes[i])]++] = quint32(i);
    }
    struct Slot {
        quint32 hash = 0, index = 0; // index + 1, 0 when empty
    };
    std::vector<Slot> table;
    for (size_t b = 0; b + 1 < start.size(); ++b) {
        size_t size = 16;
        while (size < size_t(start[b + 1] - start[b]) * 2)
            size *= 2;
        table.assign(size, Slot{});
        const size_t mask = size - 1;
        // A bucket's indices are in file order: the first of a name is put in the table.
        for (quint32 k = start[b]; k < start[b + 1]; ++k) {
            const quint32 at = order[k], h = hashes[at];
            size_t i = h & mask;
            while (table[i].index != 0 &&
                   !(table[i].hash == h && sameName(nameAt(table[i].index - 1), nameAt(at))))
                i = (i + 1) & mask;
            if (table[i].index != 0)
                repeated.push_back(at);
            else
                table[i] = {h, at + 1};
        }
    }
    std::sort(repeated.begin(), repeated.end());
    return repeated;
}

} // namespace

template <class NameAt>
qsizetype IniDocument::NameIndex::find(size_t hash, QStringView name, NameAt nameAt) const
{
    if (slots_.empty()) return -1;
    const auto h = quint32(hash ^ (hash >> 32));
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.position == Empty) return -1;
        if (s.hash == h && sameName(nameAt(qsizetype(s.position)), name)) return s.position;
    }
}

template <class NameAt>
bool IniDocument::NameIndex::add(size_t hash, QStringView name, qsizetype position, NameAt nameAt)
{
    if (find(hash, name, nameAt) >= 0) return false;
    if (size_t(count_ + 1) * 2 > slots_.size()) grow();
    const auto h = quint32(hash ^ (hash >> 32));
    const size_t mask = slots_.size() - 1;
    size_t i = h & mask;
    while (slots_[i].position != Empty)
        i = (i + 1) & mask;
    slots_[i] = {h, quint32(position)};
    ++count_;
    return true;
}

void IniDocument::NameIndex::grow()
{
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(std::max<size_t>(8, old.size() * 2));
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.position == Empty) continue;
        size_t i = s.hash & mask;
        while (slots_[i].position != Empty)
            i = (i + 1) & mask;
        slots_[i] = s;
    }
}

void IniDocument::NameIndex::reset(qsizetype names)
{
    count_ = 0;
    size_t size = 8;
    while (size < size_t(names) * 2)
        size *= 2;
    if (names == 0) size = 0;
    slots_.assign(size, Slot{});
}

QStringView IniDocument::textOf(const Line& line) const
{
    if (line.own >= 0) return owned_[line.own].text;
    return QStringView(text_).mid(line.textPos, line.textLen);
}

QByteArrayView IniDocument::rawOf(const Line& line) const
{
    if (line.own >= 0) return owned_[line.own].raw;
    return QByteArrayView(bytes_).sliced(line.rawPos, line.rawLen);
}

void IniDocument::classify(Line& line) const
{
    classifyText(textOf(line), line);
}

void IniDocument::classifyText(QStringView t, Line& line)
{
    line.kind = Kind::Other;
    line.namePos = line.nameLen = 0;
    qsizetype i = 0;
    while (i < t.size() && isIniBlank(t[i]))
        ++i;
    if (i >= t.size()) return;
    if (t[i] == u'[') {
        const qsizetype close = t.indexOf(u']', i + 1);
        line.kind = Kind::Section;
        std::tie(line.namePos, line.nameLen) = trimmedRange(t, i + 1, close < 0 ? t.size() : close);
        return;
    }
    if (t[i] == u';') return;
    const qsizetype eq = t.indexOf(u'=', i);
    if (eq < 0) return;
    const auto [pos, len] = trimmedRange(t, i, eq);
    if (len == 0) return;
    line.kind = Kind::Key;
    line.namePos = pos;
    line.nameLen = len;
    line.valuePos = eq + 1;
}

bool IniDocument::addKey(const Section& section, const Line& line, qsizetype position) const
{
    const QStringView name = nameOf(line);
    // The line at the position may not be in place yet: its name is the one given.
    line.first = section.keys.add(foldedHash(name), name, position, [&](qsizetype at) {
        return at == position ? name : nameOf(section.lines[at]);
    });
    return line.first;
}

void IniDocument::parse(const QByteArray& bytes)
{
    clear();
    bytes_ = bytes;
    // One decoding of the whole file: no double-byte character holds the byte of CR or
    // LF, so its line ends are the same characters in the text.
    text_ = fromSjis(bytes);
    const char* b = bytes_.constData();
    const QChar* t = text_.constData();
    const qsizetype n = bytes_.size(), tn = text_.size();
    // All lines first, then each section's lines copied out in one block.
    std::vector<Line> lines;
    lines.reserve(size_t(std::count(b, b + n, '\n') + std::count(b, b + n, '\r') + 1));
    std::vector<size_t> headers;
    qsizetype pos = 0, tpos = 0;
    bool aligned = true;
    while (pos < n) {
        const char* end = b + pos;
        while (end < b + n && *end != '\r' && *end != '\n')
            ++end;
        const qsizetype e = end - b;
        qsizetype te = tpos;
        while (te < tn && t[te] != u'\r' && t[te] != u'\n')
            ++te;
        Line line;
        line.rawPos = pos;
        line.rawLen = e - pos;
        line.textPos = tpos;
        line.textLen = te - tpos;
        if (e < n) line.eol = b[e] == '\r' ? (e + 1 < n && b[e + 1] == '\n' ? 1 : 3) : 2;
        const qsizetype eolLen = line.eol == 1 ? 2 : line.eol == 0 ? 0 : 1;
        pos = e + eolLen;
        tpos = te + eolLen;
        if (tpos > tn || (te < tn) != (e < n)) aligned = false;
        if (!aligned) {
            // The decoding did not keep the line ends in place: decode this line alone.
            const QByteArray raw = bytes_.mid(line.rawPos, line.rawLen);
            setOwned(line, fromSjis(raw), raw);
        }
        classify(line);
        if (line.kind == Kind::Section) headers.push_back(lines.size());
        lines.push_back(line);
    }
    headers.push_back(lines.size());
    sections_.reserve(headers.size());
    sections_.front().lines.assign(lines.begin(), lines.begin() + ptrdiff_t(headers.front()));
    for (size_t i = 0; i + 1 < headers.size(); ++i)
        sections_.emplace_back().lines.assign(lines.begin() + ptrdiff_t(headers[i]),
                                              lines.begin() + ptrdiff_t(headers[i + 1]));
    indexSections();
}

bool IniDocument::readSectionValues(const QByteArray& bytes, const QString& section, QStringList& out)
{
    out.clear();
    const QString text = fromSjis(bytes);
    const char16_t* t = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype tn = text.size();
    // Every CR and LF byte must decode to the same character (a lead byte before a line end
    // can take it into its pair): then the text has the file's lines. Else the document reads
    // it, line by line. The text's line ends are counted as the walk passes them, the rest in
    // one pass where the section starts.
    qsizetype byteCr = 0, byteLf = 0;
    for (const char c : bytes) {
        byteCr += c == '\r';
        byteLf += c == '\n';
    }
    qsizetype textCr = 0, textLf = 0;
    // The section's "key=value" lines go straight into out, with the hash of each name;
    // a key that repeats an earlier name is dropped at the end (a line's name is its text
    // up to the first "=", which no name holds).
    std::vector<quint32> hashes;
    bool inSection = false, counted = false;
    qsizetype tpos = 0;
    while (tpos < tn) {
        qsizetype te = tpos;
        while (te < tn && t[te] != u'\r' && t[te] != u'\n')
            ++te;
        Line line;
        const QStringView lineText(t + tpos, te - tpos);
        classifyText(lineText, line);
        if (te < tn) {
            if (t[te] == u'\r') {
                ++textCr;
                tpos = te + 1;
                if (tpos < tn && t[tpos] == u'\n') {
                    ++textLf;
                    ++tpos;
                }
            } else {
                ++textLf;
                tpos = te + 1;
            }
        } else {
            tpos = tn;
        }
        if (line.kind == Kind::Section) {
            if (inSection) break; // the first section of the name is the one read
            inSection = sameName(lineText.mid(line.namePos, line.nameLen), section);
            if (!inSection) continue;
            // The line ends after the header, counted once: they complete the check, and
            // the section has no more keys than lines left.
            qsizetype restCr = 0, restLf = 0;
            for (const char16_t* p = t + tpos; p < t + tn; ++p) {
                restCr += *p == u'\r';
                restLf += *p == u'\n';
            }
            counted = true;
            if (textCr + restCr != byteCr || textLf + restLf != byteLf) {
                out.clear();
                return false;
            }
            const qsizetype room = std::max(restCr, restLf) + 1;
            hashes.reserve(size_t(room));
            out.reserve(room);
            continue;
        }
        if (!inSection || line.kind != Kind::Key) continue;
        const QStringView name = lineText.mid(line.namePos, line.nameLen);
        const size_t hash = foldedHash(name);
        hashes.push_back(quint32(hash ^ (hash >> 32)));
        const auto [valuePos, valueLen] = trimmedRange(lineText, line.valuePos, lineText.size());
        if (line.namePos + line.nameLen + 1 == line.valuePos && valuePos == line.valuePos) {
            // "key=value" as it stands in the line: one copy.
            out.append(lineText.sliced(line.namePos, line.nameLen + 1 + valueLen).toString());
        } else {
            QString entry;
            entry.reserve(line.nameLen + 1 + valueLen);
            entry.append(name).append(u'=').append(lineText.sliced(valuePos, valueLen));
            out.append(std::move(entry));
        }
    }
    // Without the section the walk went through the whole text.
    if (!counted) return textCr == byteCr && textLf == byteLf;
    const std::vector<quint32> repeated = repeatedNames(hashes, [&](quint32 at) {
        const QString& line = out.at(at);
        return QStringView(line).first(line.indexOf(u'='));
    });
    if (!repeated.empty()) {
        qsizetype kept = 0;
        auto next = repeated.begin();
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (next != repeated.end() && *next == quint32(i)) {
                ++next;
                continue;
            }
            if (kept != i) out[kept] = std::move(out[i]);
            ++kept;
        }
        out.resize(kept);
    }
    return true;
}

QByteArray IniDocument::serialize() const
{
    QByteArray out;
    out.reserve(bytes_.size());
    for (const Section& s : sections_)
        for (const Line& l : s.lines) {
            out += rawOf(l);
            out += LineEnds[l.eol];
        }
    return out;
}

void IniDocument::setOwned(Line& line, QString text, QByteArray raw)
{
    if (line.own < 0) {
        line.own = qsizetype(owned_.size());
        owned_.emplace_back();
    }
    owned_[line.own] = {std::move(text), std::move(raw)};
}

IniDocument::Line IniDocument::newLine(const QString& text)
{
    Line l;
    setOwned(l, text, toSjis(text));
    l.eol = 1;
    classify(l);
    return l;
}

void IniDocument::clear()
{
    sections_.clear();
    sections_.emplace_back();
    sectionIndex_.reset(0);
    bytes_.clear();
    text_.clear();
    owned_.clear();
}

void IniDocument::indexKeys(const Section& section) const
{
    section.keys.reset(std::count_if(section.lines.begin(), section.lines.end(),
                                     [](const Line& l) { return l.kind == Kind::Key; }));
    for (qsizetype i = 0; i < qsizetype(section.lines.size()); ++i)
        if (section.lines[i].kind == Kind::Key) addKey(section, section.lines[i], i);
    section.indexed = true;
}

const IniDocument::Section& IniDocument::indexedSection(qsizetype section) const
{
    const Section& s = sections_[size_t(section)];
    if (!s.indexed) indexKeys(s);
    return s;
}

void IniDocument::indexSections()
{
    sectionIndex_.reset(qsizetype(sections_.size()) - 1);
    for (qsizetype i = 1; i < qsizetype(sections_.size()); ++i) {
        Line& header = sections_[i].lines.front();
        const QStringView name = nameOf(header);
        header.first = sectionIndex_.add(foldedHash(name), name, i,
                                         [&](qsizetype s) { return nameOf(sections_[s].lines.front()); });
    }
}

// Groups the lines into sections anew, after a line that changed what it is (a key
// written with a name that reads as a section header).
void IniDocument::regroup()
{
    std::vector<Section> old;
    old.swap(sections_);
    sections_.emplace_back();
    for (Section& s : old)
        for (Line& l : s.lines) {
            if (l.kind == Kind::Section) sections_.emplace_back();
            sections_.back().lines.push_back(std::move(l));
        }
    indexSections();
}

qsizetype IniDocument::findSection(const QString& section) const
{
    return sectionIndex_.find(foldedHash(section), section,
                              [&](qsizetype s) { return nameOf(sections_[s].lines.front()); });
}

qsizetype IniDocument::findKey(qsizetype section, const QString& key) const
{
    if (section < 0) return -1;
    const Section& s = indexedSection(section);
    const QStringView k = trimmedView(key);
    return s.keys.find(foldedHash(k), k, [&](qsizetype at) { return nameOf(s.lines[at]); });
}

bool IniDocument::sectionExists(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniDocument::valueExists(const QString& section, const QString& key) const
{
    return findKey(findSection(section), key) >= 0;
}

QString IniDocument::value(const QString& section, const QString& key) const
{
    const qsizetype h = findSection(section);
    const qsizetype i = findKey(h, key);
    if (i < 0) return QString();
    const Line& l = sections_[h].lines[i];
    // Blanks around the value are not part of it, as a hand-edited "key = value" means.
    QString v = trimmedView(textOf(l).mid(l.valuePos)).toString();
    if (v.isNull()) v = QStringLiteral(""); // present but empty: not the same as absent
    return v;
}

bool IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString sec = oneLine(section);
    const QString k = trimIni(oneLine(key));
    const QString v = oneLine(value);
    if (k.isEmpty()) return false;
    const qsizetype h = findSection(sec);
    if (h < 0) {
        Line keyLine = newLine(k + u'=' + v);
        Section& tail = sections_.back();
        if (!tail.lines.empty() && tail.lines.back().eol == 0) tail.lines.back().eol = 1;
        Section& added = sections_.emplace_back();
        added.lines.push_back(newLine(u'[' + sec + u']'));
        added.lines.push_back(std::move(keyLine));
        if (added.lines.back().kind == Kind::Section) {
            regroup();
            return true;
        }
        const qsizetype at = qsizetype(sections_.size() - 1);
        Line& header = added.lines.front();
        const QStringView name = nameOf(header);
        header.first = sectionIndex_.add(foldedHash(name), name, at,
                                         [&](qsizetype s) { return nameOf(sections_[s].lines.front()); });
        indexKeys(added);
        return true;
    }
    Section& s = sections_[h];
    const qsizetype i = findKey(h, k);
    if (i >= 0) {
        Line& l = s.lines[i];
        const QStringView text = textOf(l);
        if (trimmedView(text.mid(l.valuePos)) == v) return false;
        // The key and its "=" keep their bytes; only the value is written anew. No
        // double-byte character holds the byte of "=", so its first byte is the
        // first "=" of the text. The name keeps its place in the text.
        const QByteArrayView raw = rawOf(l);
        QString newText = text.left(l.valuePos).toString() + v;
        QByteArray newRaw = raw.first(raw.indexOf('=') + 1).toByteArray() + toSjis(v);
        setOwned(l, std::move(newText), std::move(newRaw));
        return true;
    }
    // New key: after the section's last non-blank line, so that blank lines
    // separating it from the next section stay where they are (only blank lines
    // follow it, so no key moves).
    qsizetype at = qsizetype(s.lines.size());
    while (at - 1 > 0 && trimmedView(textOf(s.lines[at - 1])).isEmpty())
        --at;
    if (s.lines[at - 1].eol == 0) s.lines[at - 1].eol = 1;
    Line keyLine = newLine(k + u'=' + v);
    const bool header = keyLine.kind == Kind::Section;
    if (keyLine.kind == Kind::Key) addKey(s, keyLine, at);
    s.lines.insert(s.lines.begin() + at, std::move(keyLine));
    if (header) regroup();
    return true;
}

bool IniDocument::eraseSection(const QString& section)
{
    if (findSection(section) < 0) return false;
    // Every section of the name goes; the lines before the first header stay.
    const Section* const front = &sections_.front();
    std::erase_if(sections_, [&](const Section& s) {
        return &s != front && sameName(nameOf(s.lines.front()), section);
    });
    indexSections();
    return true;
}

bool IniDocument::deleteKey(const QString& section, const QString& key)
{
    const qsizetype h = findSection(section);
    if (findKey(h, key) < 0) return false;
    Section& s = sections_[h];
    const QStringView k = trimmedView(key);
    std::erase_if(s.lines, [&](const Line& l) { return l.kind == Kind::Key && sameName(nameOf(l), k); });
    indexKeys(s);
    return true;
}

QStringList IniDocument::sectionNames() const
{
    QStringList out;
    for (size_t i = 1; i < sections_.size(); ++i)
        if (sections_[i].lines.front().first) out << nameOf(sections_[i].lines.front()).toString();
    return out;
}

QStringList IniDocument::keyNames(const QString& section) const
{
    QStringList out;
    const qsizetype h = findSection(section);
    if (h < 0) return out;
    for (const Line& l : indexedSection(h).lines)
        if (l.kind == Kind::Key && l.first) out << nameOf(l).toString();
    return out;
}

QStringList IniDocument::sectionValues(const QString& section) const
{
    QStringList out;
    const qsizetype h = findSection(section);
    if (h < 0) return out;
    const Section& s = indexedSection(h);
    out.reserve(s.keys.size());
    for (const Line& l : s.lines) {
        if (l.kind != Kind::Key || !l.first) continue;
        const QStringView name = nameOf(l);
        const QStringView value = trimmedView(textOf(l).mid(l.valuePos));
        QString line;
        line.reserve(name.size() + 1 + value.size());
        line.append(name).append(u'=').append(value);
        out << line;
    }
    return out;
}

int IniDocument::unreadableLineCount() const
{
    int n = 0;
    for (const Section& s : sections_)
        for (const Line& l : s.lines) {
            if (l.kind != Kind::Other) continue;
            const QStringView t = trimmedView(textOf(l));
            if (!t.isEmpty() && !t.startsWith(u';')) ++n;
        }
    return n;
}

} // namespace zelvar::platform

using zelvar::platform::EIniFileError;

bool parseIniInteger(const QString& text, int& value)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool neg = false;
    if (t[0] == u'-' || t[0] == u'+') {
        neg = t[0] == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!(c.isDigit() && c.unicode() < 0x80) && !(base == 16 && isxdigit(c.toLatin1()))) return false;
    bool ok = false;
    if (base == 16) {
        if (t.size() > 8) return false;
        quint32 u = t.toUInt(&ok, 16);
        if (!ok) return false;
        value = static_cast<int>(neg ? 0u - u : u);
        return true;
    }
    qlonglong v = t.toLongLong(&ok, 10);
    if (!ok) return false;
    if (neg) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

TCustomIniFile::TCustomIniFile(const QString& fileName) : fileName_(fileName) {}

TCustomIniFile::~TCustomIniFile() = default;

namespace zelvar::platform {
namespace {

std::atomic<int> diskWrites{0};

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

QString temporaryPattern(const QFileInfo& target)
{
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX");
}

} // namespace

void replaceFileContents(const QString& fileName, const QByteArray& bytes, bool sync)
{
    auto fail = [&fileName](const QString& why) {
        throw EIniFileError(
            QStringLiteral("ファイル %1 に書き込めません: %2").arg(fileName, why).toStdString());
    };
    auto systemError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    const QByteArray target = QFile::encodeName(fileName);
    struct stat old = {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) fail(QStringLiteral("同じ名前のフォルダがあります"));
    ++diskWrites;
    // A new file beside the old one, renamed over it: a failed write never leaves
    // half a file behind. Plain system calls: this runs for every save at exit.
    QByteArray tmpName = QFile::encodeName(temporaryPattern(QFileInfo(fileName)));
    const int fd = ::mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd >= 0) {
        auto discard = [&](const QString& why) {
            ::close(fd);
            ::unlink(tmpName.constData());
            fail(why);
        };
        if (!writeAll(fd, bytes)) discard(systemError());
        if (sync) ::fsync(fd);
        // The new file takes the old one's permissions; a new one stays the owner's.
        if (exists) ::fchmod(fd, old.st_mode & 07777);
        if (::close(fd) != 0) {
            const QString why = systemError();
            ::unlink(tmpName.constData());
            fail(why);
        }
        if (::rename(tmpName.constData(), target.constData()) != 0) {
            const QString why = systemError();
            ::unlink(tmpName.constData());
            fail(why);
        }
        return;
    }
    // A folder that takes no new files: write the file in place.
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        fail(f.errorString());
    if (sync) ::fsync(f.handle());
}

namespace {

QByteArray readIniBytes(const QString& fileName)
{
    // A folder, pipe or device of the name reads as a missing file.
    QFile f(fileName);
    if (!openRegularFile(f)) return {};
    return f.readAll();
}

// The open batches, by absolute file name.
struct Batch {
    IniDocument doc;
    QByteArray onDisk; // the file's bytes as read at the start or last written
    int depth = 0;
    bool dirty = false;
};

std::mutex& batchLock()
{
    static std::mutex m;
    return m;
}

std::map<QString, Batch>& batches()
{
    static std::map<QString, Batch> b;
    return b;
}

QString batchKey(const QString& fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

// The document of the open batch on the file, copied into doc; false without one.
bool readFromBatch(const QString& fileName, IniDocument& doc)
{
    std::lock_guard g(batchLock());
    auto it = batches().find(batchKey(fileName));
    if (it == batches().end()) return false;
    doc = it->second.doc;
    return true;
}

bool inBatch(const QString& fileName)
{
    std::lock_guard g(batchLock());
    return batches().count(batchKey(fileName)) != 0;
}

bool writeToBatch(const QString& fileName, const IniDocument& doc)
{
    std::lock_guard g(batchLock());
    auto it = batches().find(batchKey(fileName));
    if (it == batches().end()) return false;
    it->second.doc = doc;
    it->second.dirty = true;
    return true;
}

} // namespace

IniWriteBatch::IniWriteBatch(const QString& fileName) : key_(batchKey(fileName))
{
    std::lock_guard g(batchLock());
    Batch& b = batches()[key_];
    if (b.depth++ == 0) {
        b.onDisk = readIniBytes(key_);
        b.doc.parse(b.onDisk);
    }
}

IniWriteBatch::~IniWriteBatch()
{
    try {
        commit();
    } catch (const EIniFileError&) {
        // The caller that wants to know calls commit itself.
    }
    std::lock_guard g(batchLock());
    auto it = batches().find(key_);
    if (it != batches().end() && --it->second.depth == 0) batches().erase(it);
}

void IniWriteBatch::commit()
{
    QByteArray bytes;
    {
        std::lock_guard g(batchLock());
        auto it = batches().find(key_);
        if (it == batches().end() || it->second.depth != 1 || !it->second.dirty) return;
        bytes = it->second.doc.serialize();
        it->second.dirty = false;
        // Values written back as they were leave the file alone: replacing a file
        // costs the file system a flush of the new one.
        if (bytes == it->second.onDisk) return;
    }
    // Not synced: the rename keeps the file whole when the process ends midway, and
    // a sync here made every exit wait for the disk.
    replaceFileContents(key_, bytes, false);
    std::lock_guard g(batchLock());
    auto it = batches().find(key_);
    if (it != batches().end()) it->second.onDisk = bytes;
}

int removeStaleIniTemporaries(const QString& fileName, int minAgeSeconds)
{
    const QFileInfo target(fileName);
    const QString prefix = QStringLiteral(".") + target.fileName() + QStringLiteral(".");
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-minAgeSeconds);
    int removed = 0;
    const QFileInfoList entries =
        target.absoluteDir().entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink() || e.fileName().size() != prefix.size() + 6 || e.lastModified() > limit) continue;
        if (QFile::remove(e.absoluteFilePath())) ++removed;
    }
    return removed;
}

int unreadableIniLines(const QString& fileName)
{
    IniDocument doc;
    if (!readFromBatch(fileName, doc)) doc.parse(readIniBytes(fileName));
    return doc.unreadableLineCount();
}

int iniDiskWriteCount()
{
    return diskWrites;
}

} // namespace zelvar::platform

using zelvar::platform::IniWriteBatch;

void TCustomIniFile::loadFromDisk() const
{
    if (zelvar::platform::readFromBatch(fileName_, doc_)) return;
    doc_.parse(zelvar::platform::readIniBytes(fileName_));
}

void TCustomIniFile::saveToDisk(bool sync) const
{
    if (zelvar::platform::writeToBatch(fileName_, doc_)) return;
    zelvar::platform::replaceFileContents(fileName_, doc_.serialize(), sync);
}

QString TCustomIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    beforeAccess();
    QString v = doc_.value(section, ident);
    return v.isNull() ? def : v;
}

void TCustomIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    beforeAccess();
    if (doc_.setValue(section, ident, value)) afterChange();
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    int v = 0;
    return parseIniInteger(ReadString(section, ident, QString()), v) ? v : def;
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TCustomIniFile::ReadSection(const QString& section, QStringList& strings) const
{
    beforeAccess();
    strings = doc_.keyNames(section);
}

void TCustomIniFile::ReadSections(QStringList& strings) const
{
    beforeAccess();
    strings = doc_.sectionNames();
}

void TCustomIniFile::ReadSectionValues(const QString& section, QStringList& strings) const
{
    beforeAccess();
    strings = doc_.sectionValues(section);
}

bool TCustomIniFile::SectionExists(const QString& section) const
{
    beforeAccess();
    return doc_.sectionExists(section);
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& ident) const
{
    beforeAccess();
    return doc_.valueExists(section, ident);
}

void TCustomIniFile::EraseSection(const QString& section)
{
    beforeAccess();
    if (doc_.eraseSection(section)) afterChange();
}

void TCustomIniFile::DeleteKey(const QString& section, const QString& ident)
{
    beforeAccess();
    if (doc_.deleteKey(section, ident)) afterChange();
}

TIniFile::TIniFile(const QString& fileName) : TCustomIniFile(fileName) {}

void TIniFile::ReadSectionValues(const QString& section, QStringList& strings) const
{
    // The file is read for this call alone: the section is taken from its text as it is
    // walked, without the document of the whole file (which an open batch keeps).
    using namespace zelvar::platform;
    if (!inBatch(FileName()) && IniDocument::readSectionValues(readIniBytes(FileName()), section, strings))
        return;
    TCustomIniFile::ReadSectionValues(section, strings);
}

void TIniFile::beforeAccess() const
{
    loadFromDisk();
}

void TIniFile::afterChange()
{
    saveToDisk(false);
}

void TIniFile::UpdateFile()
{
    // Every change is already in the file (or in the open batch, which writes it
    // with a sync); make sure it has reached the disk.
    if (zelvar::platform::inBatch(FileName())) return;
    QFile f(FileName());
    if (f.open(QIODevice::ReadOnly)) ::fsync(f.handle());
}

TMemIniFile::TMemIniFile(const QString& fileName) : TCustomIniFile(fileName)
{
    loadFromDisk();
}

TMemIniFile::TMemIniFile(const QString& fileName, const QByteArray& contents) : TCustomIniFile(fileName)
{
    doc_.parse(contents);
}

void TMemIniFile::UpdateFile()
{
    saveToDisk(true);
    modified_ = false;
}
