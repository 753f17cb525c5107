/*
 * Reads a loader control file and cuts data records into fields by the delimiters it names. The
 * raw bytes can be parted at BEGINDATA and searched for their character set before anything is
 * decoded; the decoded text then goes through tokenize() and a recursive-descent Parser that fills
 * one ControlFile. Records are cut either as QString by splitRecord or as bytes by
 * splitRecordBytes, the latter with delimiters prepared by fieldDelimitersOf. Both splitters
 * follow the same rules, so a change to one has to be made in the other.
 */
#include "tools/ControlFile.h"

#include <cstring>

namespace zelvar::tools {

namespace {

// Word covers numbers, unquoted paths and dotted names as well as keywords. Single and Double stay
// apart because name() takes only a double-quoted text, and because in a field a double-quoted
// text can be an expression.
enum class Kind { Word, Single, Double, Hex, Punct, End };

// Keywords are compared through text, while raw keeps the spelling of the source for file names
// and messages: data/emp.dat has the text DATA/EMP.DAT, which would name another file on a
// case-sensitive system.
struct Token {
    Kind kind = Kind::End;
    QString text; // words upper-cased; strings without their quotes
    QString raw;
    int line = 0;
};

// Reports no errors itself: an unclosed quote simply runs to the end of the text. The list ends
// with an End token even for empty input, and the Parser relies on that.
std::vector<Token> tokenize(const QString& text)
{
    std::vector<Token> tokens;
    int line = 1;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\n') {
            ++line;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Two dashes open a comment only where a token could begin; within an unquoted word they
        // belong to the word. The line break is left in place so that the branch above counts it.
        if (c == u'-' && i + 1 < text.size() && text[i + 1] == u'-') {
            while (i < text.size() && text[i] != u'\n')
                ++i;
            continue;
        }
        Token t;
        t.line = line;
        // Tested ahead of the word branch, which would otherwise take the X as the start of a
        // name. X'2C' becomes a comma; each byte turns into the character of the same number,
        // whatever the character set of the file.
        if ((c == u'X' || c == u'x') && i + 1 < text.size() && text[i + 1] == u'\'') {
            const qsizetype end = text.indexOf(u'\'', i + 2);
            const QString hex = text.mid(i + 2, (end < 0 ? text.size() : end) - i - 2);
            t.kind = Kind::Hex;
            t.text = QString::fromLatin1(QByteArray::fromHex(hex.toLatin1()));
            t.raw = text.mid(i, (end < 0 ? text.size() : end + 1) - i);
            i = end < 0 ? text.size() : end + 1;
        } else if (c == u'\'' || c == u'"') {
            // A quote doubled inside stands for itself.
            QString value;
            // For 'it''s' the loop yields it's and stops with j at 6, so raw gets all 7
            // characters. Without a closing quote j stops at text.size(), and i then lies one past
            // the end, which the outer condition allows for.
            qsizetype j = i + 1;
            for (; j < text.size(); ++j) {
                if (text[j] == c) {
                    if (j + 1 < text.size() && text[j + 1] == c) {
                        value += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                // The token already has its own line, the one where the text begins; this keeps
                // the count right for the tokens after it.
                if (text[j] == u'\n') ++line;
                value += text[j];
            }
            t.kind = c == u'\'' ? Kind::Single : Kind::Double;
            t.text = value;
            t.raw = text.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'.' || c == u'*' ||
                   c == u'/' || c == u'\\' || c == u'~') {
            // A dash may continue a word but not start one, so load-1.dat is one word while a
            // leading dash is punctuation.
            qsizetype j = i;
            while (j < text.size() &&
                   (text[j].isLetterOrNumber() || text[j] == u'_' || text[j] == u'$' || text[j] == u'#' ||
                    text[j] == u'.' || text[j] == u'*' || text[j] == u'/' || text[j] == u'\\' ||
                    text[j] == u'~' || text[j] == u'-'))
                ++j;
            t.kind = Kind::Word;
            t.raw = text.mid(i, j - i);
            t.text = t.raw.toUpper();
            i = j;
        } else {
            t.kind = Kind::Punct;
            // "!=" and "<>" are one token.
            if ((c == u'!' || c == u'<') && i + 1 < text.size() &&
                (text[i + 1] == u'=' || text[i + 1] == u'>')) {
                t.raw = text.mid(i, 2);
                i += 2;
            } else {
                t.raw = c;
                ++i;
            }
            t.text = t.raw;
        }
        tokens.push_back(t);
    }
    // Carries the last line number, so that a message about a missing token at the end can still
    // name a line.
    Token end;
    end.line = line;
    tokens.push_back(end);
    return tokens;
}

// Walks the tokens with a single position. The accept functions move on only when they match, the
// expect functions throw when they do not, and a message thrown as QString unwinds to parse(). The
// ControlFile is filled along the way, so after an error it holds whatever was read up to that
// point.
class Parser {
public:
    Parser(const QString& text, ControlFile* control)
        : lines_(text.split(u'\n')), tokens_(tokenize(text)), c_(control)
    {
    }

    bool parse(QString* error)
    {
        try {
            parseAll();
        } catch (const QString& message) {
            *error = message;
            return false;
        }
        return true;
    }

private:
    // Looking past the end gives the End token again, so callers need no range check.
    const Token& peek(int ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    Token next()
    {
        const Token t = peek();
        // The End token is never passed. A loop that only calls next() would therefore not stop by
        // itself and has to test for End.
        if (pos_ < tokens_.size() - 1) ++pos_;
        return t;
    }
    bool isWord(const char* word, int ahead = 0) const
    {
        // Only an unquoted word counts as a keyword, so a column may be named "DATE" in double
        // quotes.
        return peek(ahead).kind == Kind::Word && peek(ahead).text == QLatin1String(word);
    }
    bool accept(const char* word)
    {
        if (!isWord(word)) return false;
        next();
        return true;
    }
    bool acceptPunct(const char* p)
    {
        if (peek().kind != Kind::Punct || peek().text != QLatin1String(p)) return false;
        next();
        return true;
    }
    [[noreturn]] void fail(const QString& expecting) const
    {
        const Token& t = peek();
        const QString found =
            t.kind == Kind::End ? QStringLiteral("end of file") : QStringLiteral("\"%1\"").arg(t.raw);
        // The two texts go into one arg() call, so a %2 or %3 inside the offending token is not
        // mistaken for a place to fill.
        QString message = QStringLiteral("SQL*Loader-350: Syntax error at line %1.\nExpecting %2, found %3.")
                              .arg(t.line)
                              .arg(expecting, found);
        // Token lines count from 1, lines_ from 0.
        if (t.line - 1 < lines_.size()) message += u'\n' + lines_[t.line - 1].trimmed();
        throw message;
    }
    void expect(const char* word)
    {
        if (!accept(word)) fail(QStringLiteral("keyword %1").arg(QLatin1String(word)));
    }
    void expectPunct(const char* p)
    {
        if (!acceptPunct(p)) fail(QStringLiteral("\"%1\"").arg(QLatin1String(p)));
    }
    QString text(const char* what)
    {
        const Token t = peek();
        // A bare word is not accepted, so values that come through here have to be quoted or
        // written in hex.
        if (t.kind == Kind::Single || t.kind == Kind::Double || t.kind == Kind::Hex) return next().text;
        fail(QLatin1String(what));
    }
    int number()
    {
        const Token t = peek();
        bool ok = false;
        const int n = t.text.toInt(&ok);
        // The whole word must be a number, so 12A fails. A sign is a token of its own, so -5 fails
        // as well.
        if (t.kind != Kind::Word || !ok) fail(QStringLiteral("a number"));
        next();
        return n;
    }
    // A name: a word upper-cased, or a double-quoted name as written.
    QString name()
    {
        const Token t = peek();
        if (t.kind == Kind::Word) return next().text;
        if (t.kind == Kind::Double) return next().text;
        fail(QStringLiteral("a name"));
    }
    // The word WHITESPACE itself is handed on as a marker for "any run of blanks and tabs", and
    // both splitters test for exactly this text. TAB becomes the real character.
    QString delimiter()
    {
        if (accept("WHITESPACE")) return QStringLiteral("WHITESPACE");
        if (isWord("TAB")) {
            next();
            return QStringLiteral("\t");
        }
        return text("a delimiter in quotes");
    }
    // Leaves *m alone when no method follows. It is tried both before INTO TABLE and after the
    // table name, so the later method wins.
    bool method(LoadMethod* m)
    {
        if (accept("INSERT"))
            *m = LoadMethod::Insert;
        else if (accept("APPEND"))
            *m = LoadMethod::Append;
        else if (accept("REPLACE"))
            *m = LoadMethod::Replace;
        else if (accept("TRUNCATE"))
            *m = LoadMethod::Truncate;
        else
            return false;
        return true;
    }
    void enclosure(QString* open, QString* close)
    {
        *open = delimiter();
        *close = *open;
        // ENCLOSED BY '[' AND ']' gives two different marks; without AND the closing one equals
        // the opening one.
        if (accept("AND")) *close = delimiter();
    }

    void parseAll()
    {
        if (accept("OPTIONS")) {
            expectPunct("(");
            while (!acceptPunct(")")) {
                const QString key = name();
                expectPunct("=");
                const Token v = next();
                c_->options.insert(key, v.text);
                // The comma between options is optional, since its result is not tested.
                acceptPunct(",");
                // For a list that is never closed this names the missing bracket; going round
                // again would ask for a name.
                if (peek().kind == Kind::End) fail(QStringLiteral("\")\""));
            }
        }
        accept("UNRECOVERABLE") || accept("RECOVERABLE");
        if (!accept("LOAD")) expect("LOAD");
        accept("DATA");
        // The clauses may come in any order, and a repeated one overwrites the earlier value. The
        // first token that fits none of them ends the loop and then has to be INTO.
        for (;;) {
            if (accept("CHARACTERSET")) {
                c_->characterSet = name();
            } else if (accept("INFILE")) {
                if (acceptPunct("*") || accept("*"))
                    c_->infile = QStringLiteral("*");
                else if (peek().kind == Kind::Word)
                    c_->infile = next().raw;
                else
                    c_->infile = text("a file name");
                // A record format in double quotes ("str '\n'") is the line end here.
                if (peek().kind == Kind::Double) next();
            } else if (accept("BADFILE")) {
                // raw keeps the case of an unquoted file name, which text would have changed to
                // upper case.
                c_->badFile = peek().kind == Kind::Word ? next().raw : text("a file name");
            } else if (accept("DISCARDFILE")) {
                c_->discardFile = peek().kind == Kind::Word ? next().raw : text("a file name");
            } else if (accept("DISCARDMAX") || accept("DISCARDS")) {
                c_->discardMax = number();
            } else if (accept("BYTEORDERMARK") || accept("LENGTH")) {
                // The clause has no effect here; its one-word argument is dropped so that the loop
                // can go on with the next clause.
                next();
            } else if (accept("PRESERVE")) {
                expect("BLANKS");
            } else if (!method(&c_->method)) {
                break;
            }
        }
        expect("INTO");
        expect("TABLE");
        // A dot is a word character for tokenize(), so a name comes in one to three tokens: HR.EMP
        // is one, HR."Emp" is the word HR. and a quoted name, and "HR"."Emp" has a lone dot
        // between two quoted names. The branches below join them into HR.EMP or HR.Emp.
        QString table = name();
        // OWNER."Name": the word before the quoted name keeps its dot.
        if (table.endsWith(u'.'))
            table += name();
        else if (peek().kind == Kind::Word && peek().text.startsWith(u'.')) {
            table += next().text; // "OWNER".NAME, or "OWNER"."NAME"
            if (table.endsWith(u'.')) table += name();
        } else if (acceptPunct("."))
            table += u'.' + name();
        // A dotted word "OWNER.NAME" comes as one word.
        const qsizetype dot = table.indexOf(u'.');
        // With HR.EMP the dot is at 2, which gives HR and EMP. Without a dot the owner stays
        // empty.
        c_->owner = dot < 0 ? QString() : table.left(dot);
        c_->tableName = dot < 0 ? table : table.mid(dot + 1);
        c_->table = table;
        for (;;) {
            if (method(&c_->method)) continue;
            if (accept("WHEN")) {
                do {
                    // Conditions joined by AND are collected in one list; OR is not part of this
                    // grammar.
                    c_->when.push_back(condition());
                } while (accept("AND"));
                continue;
            }
            if (accept("FIELDS")) {
                if (accept("TERMINATED")) {
                    expect("BY");
                    c_->terminator = delimiter();
                }
                if (accept("OPTIONALLY")) c_->optionallyEnclosed = true;
                if (accept("ENCLOSED")) {
                    expect("BY");
                    enclosure(&c_->enclosure, &c_->closeEnclosure);
                } else if (c_->optionallyEnclosed) {
                    // OPTIONALLY only qualifies ENCLOSED, so it is an error when nothing follows
                    // it.
                    fail(QStringLiteral("keyword ENCLOSED"));
                }
                continue;
            }
            if (accept("TRAILING")) {
                expect("NULLCOLS");
                c_->trailingNullCols = true;
                continue;
            }
            if (accept("SORTED") || accept("SINGLEROW") || accept("REENABLE")) continue;
            break;
        }
        expectPunct("(");
        do {
            c_->fields.push_back(field());
        } while (acceptPunct(","));
        expectPunct(")");
        // Only one INTO TABLE is read, so a second one ends here as an error. The text must come
        // without its BEGINDATA part, which splitControlBytes cuts off.
        if (peek().kind != Kind::End) fail(QStringLiteral("end of the control file or BEGINDATA"));
    }

    WhenCondition condition()
    {
        WhenCondition w;
        if (acceptPunct("(")) {
            const Token t = peek();
            if (t.kind == Kind::Word && t.text.contains(u':')) {
                // (start:end) comes as one word "1:2" only when written without blanks.
                const QStringList parts = next().text.split(u':');
                w.start = parts.value(0).toInt();
                w.end = parts.value(1).toInt();
            } else if (t.kind == Kind::Word && t.text.at(0).isDigit()) {
                w.start = number();
                // (3) alone means the range 3 to 3; in (3 : 5) the second number replaces the end.
                w.end = w.start;
                if (acceptPunct(":") || acceptPunct("-")) w.end = number();
            } else {
                // The token after the name tells the two forms apart: (DEPT) = '10' closes the
                // bracket first, (DEPT = '10') closes it after the value.
                w.field = name();
                if (!acceptPunct(")")) {
                    // "(field op value)": the whole condition in parentheses
                    comparison(&w);
                    expectPunct(")");
                    return w;
                }
                comparison(&w);
                return w;
            }
            expectPunct(")");
        } else {
            w.field = name();
        }
        comparison(&w);
        return w;
    }

    // "= value", "!= value" or "<> value", the value a text in quotes or BLANKS.
    void comparison(WhenCondition* w)
    {
        if (acceptPunct("="))
            w->equal = true;
        else if (acceptPunct("!=") || acceptPunct("<>"))
            w->equal = false;
        else
            fail(QStringLiteral("\"=\", \"!=\" or \"<>\""));
        // BLANKS sets a flag of its own, so the quoted text 'BLANKS' remains an ordinary value.
        if (accept("BLANKS"))
            w->blanks = true;
        else
            w->value = text("a text in quotes");
    }

    // Reads the name and then attributes in any order until a token fits none of them. A repeated
    // attribute overwrites the earlier one.
    FieldDef field()
    {
        FieldDef f;
        f.name = name();
        for (;;) {
            if (accept("FILLER") || accept("BOUNDFILLER")) {
                f.filler = true;
            } else if (isWord("POSITION")) {
                throw QStringLiteral(
                    "SQL*Loader-350: Syntax error at line %1.\nPOSITION (fields at fixed places) "
                    "is not supported; use FIELDS TERMINATED BY.")
                    .arg(peek().line);
            } else if (accept("CHAR") || accept("VARCHAR") || accept("VARCHARC")) {
                f.type = QStringLiteral("CHARACTER");
                // Without a length in brackets the default of FieldDef stays in force.
                f.maxLength = optionalLength(f.maxLength);
            } else if (isWord("INTEGER") || isWord("DECIMAL") || isWord("FLOAT") || isWord("ZONED")) {
                const QString kind = next().text;
                // INTEGER EXTERNAL is a number written as text, which the splitters can cut out
                // like any other field; the binary form has no delimiters to look for.
                if (!accept("EXTERNAL"))
                    throw QStringLiteral(
                        "SQL*Loader-350: Syntax error at line %1.\n%2 without EXTERNAL (a binary field) "
                        "is not supported; use %2 EXTERNAL.")
                        .arg(peek().line)
                        .arg(kind);
                f.type = kind + QStringLiteral(" EXTERNAL");
                f.maxLength = optionalLength(f.maxLength);
            } else if (accept("DATE") || accept("TIMESTAMP")) {
                f.type = QStringLiteral("DATE");
                f.maxLength = optionalLength(f.maxLength);
                // The mask has to be taken here, directly after the type and its length. Left to
                // the loop, a double-quoted mask would end up as the field's expression.
                if (peek().kind == Kind::Double || peek().kind == Kind::Single) f.dateMask = next().text;
            } else if (accept("TERMINATED")) {
                expect("BY");
                f.terminator = delimiter();
            } else if (accept("OPTIONALLY") || isWord("ENCLOSED")) {
                expect("ENCLOSED");
                expect("BY");
                QString close;
                enclosure(&f.enclosure, &close);
            } else if (accept("NULLIF")) {
                f.hasNullIf = true;
                // NULLIF (DEPT)='0' and NULLIF DEPT='0' read the same; a bracket that is opened
                // has to close right after the name.
                bool paren = acceptPunct("(");
                f.nullIfField = name();
                if (paren) expectPunct(")");
                expectPunct("=");
                if (accept("BLANKS"))
                    f.nullIfBlanks = true;
                else
                    f.nullIfValue = text("BLANKS or a text in quotes");
            } else if (peek().kind == Kind::Double) {
                f.expression = next().text;
            } else {
                break;
            }
        }
        // Only looks at the comma or bracket; parseAll() consumes it to decide whether another
        // field follows.
        if (!(peek().kind == Kind::Punct &&
              (peek().text == QLatin1String(",") || peek().text == QLatin1String(")"))))
            fail(QStringLiteral("\",\" or \")\""));
        return f;
    }

    int optionalLength(int current)
    {
        if (!acceptPunct("(")) return current;
        const int n = number();
        // A scale is read and dropped: (7,2) gives 7.
        if (acceptPunct(",")) number();
        expectPunct(")");
        return n;
    }

    QStringList lines_;
    std::vector<Token> tokens_;
    // Stays below tokens_.size(), because next() stops at the End token.
    size_t pos_ = 0;
    // Belongs to the caller and has to outlive the parser.
    ControlFile* c_;
};

} // namespace

// Works on undecoded bytes, so the data part comes out exactly as it stands in the file. The
// BEGINDATA line itself goes to neither part, and without such a line everything is control text
// and data is empty.
void splitControlBytes(const QByteArray& bytes, QByteArray* control, QByteArray* data)
{
    // BEGINDATA begins a line of its own; the data start on the next line.
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0) end = bytes.size();
        // Trimming also removes the CR of a CRLF line end and lets the word be indented.
        const QByteArray line = bytes.mid(at, end - at).trimmed();
        if (line.toUpper().startsWith("BEGINDATA")) {
            *control = bytes.left(at);
            *data = end < bytes.size() ? bytes.mid(end + 1) : QByteArray();
            return;
        }
        // After a last line without a line break this is one past the end, which ends the loop.
        at = end + 1;
    }
    *control = bytes;
    data->clear();
}

// Searches the raw bytes, so the name can be known before the text is decoded with it.
// CHARACTERSET ja16sjis gives JA16SJIS, and without the keyword the result is empty.
QString characterSetOf(const QByteArray& controlBytes)
{
    const QByteArray upper = controlBytes.toUpper();
    const qsizetype at = upper.indexOf("CHARACTERSET");
    if (at < 0) return QString();
    // 12 is the length of the keyword CHARACTERSET.
    qsizetype i = at + 12;
    while (i < upper.size() && (upper[i] == ' ' || upper[i] == '\t' || upper[i] == '\r' || upper[i] == '\n'))
        ++i;
    qsizetype j = i;
    while (j < upper.size() && (isalnum(static_cast<unsigned char>(upper[j])) || upper[j] == '_'))
        ++j;
    return QString::fromLatin1(upper.mid(i, j - i));
}

// Starts from a fresh ControlFile, so nothing from an earlier parse remains. *error is written
// only on failure.
bool parseControlFile(const QString& text, ControlFile* control, QString* error)
{
    *control = ControlFile();
    Parser parser(text, control);
    return parser.parse(error);
}

// pos tells how the previous field ended: up to size there may be more to read, while size + 1
// means that the record is used up. Fields the record does not reach are not appended, so the
// result can be shorter than control.fields, and an empty record gives no fields at all. Text
// beyond the last defined field is ignored.
bool splitRecord(const QString& record, const ControlFile& control, QStringList* fields, QString* error)
{
    fields->clear();
    qsizetype pos = 0;
    const qsizetype size = record.size();
    for (const FieldDef& field : control.fields) {
        if (pos > size) break;
        // A delimiter given for the field itself takes precedence over the one from the FIELDS
        // clause.
        const QString term = field.terminator.isEmpty() ? control.terminator : field.terminator;
        const QString open = field.enclosure.isEmpty() ? control.enclosure : field.enclosure;
        const QString close = field.enclosure.isEmpty()
                                  ? (control.closeEnclosure.isEmpty() ? open : control.closeEnclosure)
                                  : field.enclosure;
        const bool whitespace = term == QLatin1String("WHITESPACE");
        // With three or more fields, "a,b," leaves pos at 4, the size, after b, and the final
        // comma yields one empty third field. "a,b" sets pos to size + 1 after b instead and never
        // gets here.
        if (pos == size && !fields->isEmpty()) {
            // The record ended with a terminator: one more (empty) field, then nothing.
            if (!whitespace && !term.isEmpty() && record.endsWith(term)) {
                fields->append(QString());
                pos = size + 1;
                continue;
            }
            break;
        }
        if (pos == size) break;
        qsizetype start = pos;
        if (whitespace || !open.isEmpty())
            while (start < size && (record[start] == u' ' || record[start] == u'\t'))
                ++start;
        // An enclosure counts only at the start of a field, after blanks; a quote further in is
        // ordinary text, and a field without one is read as plain.
        if (!open.isEmpty() && QStringView(record).mid(start).startsWith(open)) {
            QString value;
            qsizetype i = start + open.size();
            bool closed = false;
            // The text up to each closing enclosure goes in at once; a doubled one stands for itself.
            while (i < size) {
                // For "a""b",c the first hit is at 2 and is doubled, so a quote is added and i
                // moves to 4. The next hit at 5 closes the field with a"b.
                const qsizetype at = record.indexOf(close, i);
                if (at < 0) {
                    value += QStringView(record).mid(i);
                    i = size;
                    break;
                }
                value += QStringView(record).mid(i, at - i);
                if (QStringView(record).mid(at + close.size()).startsWith(close)) {
                    value += close;
                    i = at + close.size() * 2;
                    continue;
                }
                closed = true;
                i = at + close.size();
                break;
            }
            if (!closed) {
                *error = QStringLiteral("no terminator found after TERMINATED and ENCLOSED field");
                return false;
            }
            fields->append(value);
            // Past the terminator that follows the closing enclosure.
            if (whitespace) {
                while (i < size && (record[i] == u' ' || record[i] == u'\t'))
                    ++i;
                pos = i;
            } else if (!term.isEmpty()) {
                // Whatever stands between the closing enclosure and the terminator is passed over.
                const qsizetype t = record.indexOf(term, i);
                pos = t < 0 ? size : t + term.size();
                if (t < 0) pos = size + 1;
            } else {
                pos = i;
            }
            continue;
        }
        if (whitespace) {
            qsizetype end = start;
            while (end < size && record[end] != u' ' && record[end] != u'\t')
                ++end;
            fields->append(record.mid(start, end - start));
            while (end < size && (record[end] == u' ' || record[end] == u'\t'))
                ++end;
            pos = end;
            // Blanks at the very end do not announce another field, unlike a terminator such as a
            // comma.
            if (end >= size) pos = size + 1;
            continue;
        }
        // Searches from pos, not start: the blanks skipped while looking for an enclosure belong
        // to a plain field and are kept.
        const qsizetype t = term.isEmpty() ? -1 : record.indexOf(term, pos);
        if (t < 0) {
            fields->append(record.mid(pos));
            pos = size + 1;
        } else {
            fields->append(record.mid(pos, t - pos));
            pos = t + term.size();
        }
    }
    return true;
}

// Settles once, for each field, which delimiters apply, so that splitRecordBytes need not do so
// per record. Entries follow the order of control.fields. toStdString() gives UTF-8, so a
// delimiter outside ASCII is found only in records that are UTF-8 too.
std::vector<FieldDelimiters> fieldDelimitersOf(const ControlFile& control)
{
    std::vector<FieldDelimiters> out;
    for (const FieldDef& field : control.fields) {
        const QString term = field.terminator.isEmpty() ? control.terminator : field.terminator;
        const QString open = field.enclosure.isEmpty() ? control.enclosure : field.enclosure;
        // close is never empty when open is not. splitRecordBytes depends on this, as
        // findDelimiter reads the first byte of what it is given.
        const QString close = field.enclosure.isEmpty()
                                  ? (control.closeEnclosure.isEmpty() ? open : control.closeEnclosure)
                                  : field.enclosure;
        FieldDelimiters d;
        d.whitespace = term == QLatin1String("WHITESPACE");
        d.terminator = term.toStdString();
        d.open = open.toStdString();
        d.close = close.toStdString();
        out.push_back(std::move(d));
    }
    return out;
}

namespace {

// Where a delimiter (not empty) first occurs in a record from `from` on: its first byte looked
// for with memchr, the delimiters being mostly one byte.
size_t findDelimiter(std::string_view record, const std::string& delimiter, size_t from)
{
    const size_t n = delimiter.size();
    // Also keeps the unsigned length in the memchr call from wrapping below zero.
    while (from + n <= record.size()) {
        // Searches only where a whole delimiter still fits. With a record of 5 bytes, n = 2 and
        // from = 0 it covers 4 bytes, so a hit is at 3 at most and memcmp stays inside the record.
        const void* hit = std::memchr(record.data() + from, delimiter[0], record.size() - from - n + 1);
        if (!hit) break;
        const size_t at = size_t(static_cast<const char*>(hit) - record.data());
        if (std::memcmp(record.data() + at, delimiter.data(), n) == 0) return at;
        // Only the first byte matched. Looking for || in a|b||, the hit at 1 fails, and the search
        // from 2 finds the one at 3.
        from = at + 1;
    }
    return std::string_view::npos;
}

} // namespace

// Cuts by the rules of splitRecord, but into strings that are reused from call to call. Only the
// first *count entries belong to this record; those behind them may be left from an earlier one.
// An unclosed enclosure returns false without a message, and *count then includes the field that
// was left open.
bool splitRecordBytes(std::string_view record, const std::vector<FieldDelimiters>& delimiters,
                      std::vector<std::string>* fields, size_t* count)
{
    constexpr size_t none = std::string_view::npos;
    size_t n = 0;
    // Clearing a string in place lets it keep its memory for the next record. The reference holds
    // only until the next call, since emplace_back may move the strings.
    auto next = [&]() -> std::string& {
        if (fields->size() <= n) fields->emplace_back();
        std::string& f = (*fields)[n++];
        f.clear();
        return f;
    };
    auto blank = [&](size_t i) { return record[i] == ' ' || record[i] == '\t'; };
    size_t pos = 0;
    const size_t size = record.size();
    for (const FieldDelimiters& d : delimiters) {
        if (pos > size) break;
        const std::string& term = d.terminator;
        if (pos == size && n > 0) {
            // The record ended with a terminator: one more (empty) field, then nothing.
            if (!d.whitespace && !term.empty() && record.ends_with(term)) {
                next();
                pos = size + 1;
                continue;
            }
            break;
        }
        if (pos == size) break;
        size_t start = pos;
        if (d.whitespace || !d.open.empty())
            while (start < size && blank(start))
                ++start;
        if (!d.open.empty() && record.substr(start).starts_with(d.open)) {
            std::string& value = next();
            size_t i = start + d.open.size();
            bool closed = false;
            while (i < size) {
                const size_t at = findDelimiter(record, d.close, i);
                if (at == none) {
                    value.append(record.substr(i));
                    i = size;
                    break;
                }
                value.append(record.substr(i, at - i));
                // at + d.close.size() is at most size, so substr() cannot throw; at the very end
                // it gives an empty view, which does not start with the enclosure.
                if (record.substr(at + d.close.size()).starts_with(d.close)) {
                    value += d.close;
                    i = at + d.close.size() * 2;
                    continue;
                }
                closed = true;
                i = at + d.close.size();
                break;
            }
            if (!closed) {
                *count = n;
                return false;
            }
            if (d.whitespace) {
                while (i < size && blank(i))
                    ++i;
                pos = i;
            } else if (!term.empty()) {
                const size_t t = findDelimiter(record, term, i);
                // A missing terminator marks the record as used up, so no empty field is added
                // after the enclosed one.
                pos = t == none ? size + 1 : t + term.size();
            } else {
                pos = i;
            }
            continue;
        }
        if (d.whitespace) {
            size_t end = start;
            while (end < size && !blank(end))
                ++end;
            next().assign(record.substr(start, end - start));
            while (end < size && blank(end))
                ++end;
            pos = end >= size ? size + 1 : end;
            continue;
        }
        const size_t t = term.empty() ? none : findDelimiter(record, term, pos);
        if (t == none) {
            next().assign(record.substr(pos));
            pos = size + 1;
        } else {
            next().assign(record.substr(pos, t - pos));
            pos = t + term.size();
        }
    }
    *count = n;
    // Too few fields is not an error here; the caller sees it by comparing *count with the number
    // of delimiters.
    return true;
}

} // namespace zelvar::tools
