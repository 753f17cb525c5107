/*
 * Runs an interactive SQL console and its scripts: it reads lines, carries out tool commands
 * itself and sends everything else to the database. run loops over nextLine, which takes lines
 * from the innermost open script and then from the input, and handleLine, which offers a line to
 * runCommand or collects it in reader_ until runStatement can execute it. Starting a script only
 * pushes it on sources_, so its lines are read by the same loop. Output goes through write and
 * writeLine to a pending buffer and to the spool file. Errors pass through sqlError or osError,
 * which may end the run as WHENEVER asked.
 */
#include "tools/SqlPlusRunner.h"

#include "components/SqlPlusLines.h"
#include "core/DbPackages.h"
#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"
#include "oci/OCIParams.h"
#include "oci/OCIStatement.h"
#include "platform/TextCodec.h"
#include "tools/ToolFiles.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvar::tools {

using zelvar::components::ConsoleEncoding;
using zelvar::components::SqlPlusCommand;
using zelvar::oci::ColumnDescription;
using zelvar::oci::Statement;

namespace {

// Limits how many scripts may be open at once, so a script that starts itself ends in a message
// instead of using up the open files.
constexpr int kMaxScriptDepth = 20;

// Takes off blanks, tabs and carriage returns at the end but leaves line breaks alone, so text
// that holds several lines keeps them.
QString rightTrimmed(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\t' || text[end - 1] == u'\r'))
        --end;
    return text.left(end);
}

// "ABC" matches a command word that may be shortened to its first `least` letters.
bool isWord(const QString& word, const char* full, int least)
{
    // The word must already be upper-cased. With "DEFINE" and 3, "DEF" matches, "DE" is too short
    // and "DEFINED" too long.
    const QLatin1StringView name(full);
    return word.size() >= least && word.size() <= name.size() && name.startsWith(word);
}

// The words of a command's arguments; a part in single or double quotes is one word
// without its quotes.
QStringList commandWords(const QString& text)
{
    return zelvar::components::splitQuotedWords(text, zelvar::components::isSqlPlusBlank);
}

// A literal for a statement built here: single quotes doubled.
QString literal(const QString& text)
{
    QString t = text;
    t.replace(u'\'', QLatin1String("''"));
    return u'\'' + t + u'\'';
}

// A name in double quotes loses the quotes and keeps its case, as Oracle stores it; any other name
// is upper-cased. The length test keeps a single quote character from being taken for both ends.
QString upperName(const QString& name)
{
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"')) return name.mid(1, name.size() - 2);
    return name.toUpper();
}

// The words of a statement, upper-cased, past leading comments: enough to name its kind.
QStringList leadingWords(const QString& statement, int count)
{
    auto wordCharacter = [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'"' || c == u'.';
    };
    // A word is upper-cased a character at a time; one that a comment cuts goes on after it.
    auto upper = [](QStringView part) {
        QString t = part.toString();
        for (QChar& c : t)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - (u'a' - u'A'));
            else if (c.unicode() >= 0x80)
                c = c.toUpper();
        return t;
    };
    QStringList words;
    QString cut; // the part of a word before a comment
    qsizetype start = -1;
    const qsizetype n = statement.size();
    qsizetype i = 0;
    auto endWord = [&] {
        if (start >= 0) {
            QString part = upper(QStringView(statement).sliced(start, i - start));
            if (cut.isEmpty())
                cut = std::move(part);
            else
                cut += part;
        }
        start = -1;
    };
    while (i < n && words.size() < count) {
        const QChar c = statement[i];
        // Comments are looked for before word characters. A comment that is never closed moves the
        // position to the end of the text, which ends the loop.
        if ((c == u'-' && i + 1 < n && statement[i + 1] == u'-') ||
            (c == u'/' && i + 1 < n && statement[i + 1] == u'*')) {
            endWord();
            if (c == u'-') {
                while (i < n && statement[i] != u'\n')
                    ++i;
            } else {
                const qsizetype end = statement.indexOf(QLatin1String("*/"), i + 2);
                i = end < 0 ? n : end + 2;
            }
            continue;
        }
        if (wordCharacter(c)) {
            if (start < 0) start = i;
        } else {
            endWord();
            if (!cut.isEmpty()) words << std::move(cut);
            cut.clear();
            // A parenthesis or semicolon ends the search, so "CREATE PROCEDURE P(A NUMBER)" gives
            // CREATE, PROCEDURE and P and nothing of the argument list.
            if (c == u'(' || c == u';') break;
        }
        ++i;
    }
    // A word that reaches the end of the text has no character after it to close it, so it is
    // added here.
    endWord();
    if (!cut.isEmpty() && words.size() < count) words << std::move(cut);
    return words;
}

// The first words of SQL statements that name no command of this tool: such a line is the
// start of a statement as it stands, substituted once and never joined to the next at a "-".
bool isStatementVerb(const QString& word)
{
    for (const char* verb : {"SELECT", "INSERT", "UPDATE", "DELETE", "MERGE", "WITH"})
        if (word == QLatin1String(verb)) return true;
    return false;
}

// The command words of the tool that this one does not carry out, each with the letters it may
// be shortened to. Such a line is a command all the same: it is refused alone and never joined
// to the statement after it.
bool isUnsupportedCommand(const QString& word)
{
    // These signs are tested by their first character, since what follows them may stand without a
    // blank in between.
    if (word.startsWith(u'!') || word.startsWith(u'$') || word == QLatin1String("?")) return true;
    static const struct {
        const char* name;
        int least;
    } words[] = {{"ACCEPT", 3},    {"APPEND", 1},   {"ARCHIVE", 7},  {"ATTRIBUTE", 4}, {"BREAK", 3},
                 {"BTITLE", 3},    {"CHANGE", 1},   {"COMPUTE", 4},  {"COPY", 4},      {"DEL", 3},
                 {"EDIT", 2},      {"HELP", 4},     {"HISTORY", 4},  {"HOST", 2},      {"INPUT", 1},
                 {"LIST", 1},      {"PASSWORD", 5}, {"PAUSE", 3},    {"RECOVER", 7},   {"REPFOOTER", 4},
                 {"REPHEADER", 4}, {"RUN", 1},      {"SHUTDOWN", 8}, {"STARTUP", 7},   {"STORE", 5},
                 {"TIMING", 4},    {"TTITLE", 3},   {"XQUERY", 6}};
    // runCommand asks this last, after the commands it does carry out, so short entries such as
    // "R" or "C" take only words that matched nothing before.
    for (const auto& w : words)
        if (isWord(word, w.name, w.least)) return true;
    return false;
}

// A bind variable's value as the tool shows it: a number without a leading zero before its
// point, as the server writes one.
QString numberText(double value)
{
    // Fifteen significant digits hide the binary remainder of a double: the sum of 0.1 and 0.2
    // shows as .3.
    QString t = QString::number(value, 'g', 15);
    if (t.startsWith(QLatin1String("0.")))
        t.remove(0, 1);
    else if (t.startsWith(QLatin1String("-0.")))
        t.remove(1, 1);
    return t;
}

bool isNumberType(const QString& type)
{
    return type == QLatin1String("NUMBER") || type.startsWith(QLatin1String("BINARY_"));
}

// Upper-cases the first letter only, so "PACKAGE BODY" becomes "Package body".
QString capitalized(const QString& words)
{
    QString t = words.toLower();
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    return t;
}

} // namespace

SqlPlusRunner::SqlPlusRunner(FILE* out, FILE* in, ConsoleEncoding encoding)
    : out_(out), in_(in), encoding_(encoding)
{
    // Output to a terminal, pipe or socket is marked live, and the main loop then flushes after
    // each line it handles. A regular file is not, and gets larger blocks. Where the kind can't be
    // found out, live is assumed, so that nothing is held back from someone waiting for it.
    struct stat st {};
    const int fd = out ? fileno(out) : -1;
    liveOutput_ = fd < 0 || isatty(fd) || fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

SqlPlusRunner::~SqlPlusRunner()
{
    // Up to 32768 characters may still be pending, and they would be lost without this.
    flush();
}

// --- output ---------------------------------------------------------------------------

void SqlPlusRunner::write(const QString& text)
{
    // TERMOUT OFF silences only what a script writes; typed commands still answer. The spool file
    // gets the text in either case.
    if (!(scriptOutput_ && !termOut_)) pending_ += text;
    if (spool_) spool_->write(zelvar::components::encodeConsoleText(text, encoding_));
    if (pending_.size() > 32768) flush();
}

void SqlPlusRunner::writeLine(const QString& line)
{
    // Screen and spool are trimmed by separate settings, so one line may go out in two forms.
    const QString trimmed = rightTrimmed(line);
    if (!(scriptOutput_ && !termOut_)) {
        pending_ += trimOut_ ? trimmed : line;
        pending_ += u'\n';
    }
    if (spool_)
        spool_->write(
            zelvar::components::encodeConsoleText((trimSpool_ ? trimmed : line) + u'\n', encoding_));
    if (pending_.size() > 32768) flush();
}

void SqlPlusRunner::flush()
{
    // The text is encoded here in one go, so pending_ holds characters and its limit counts
    // characters, not bytes. The spool file is flushed along with the output, even when nothing
    // was pending.
    if (!pending_.isEmpty()) {
        const QByteArray bytes = zelvar::components::encodeConsoleText(pending_, encoding_);
        fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out_);
        pending_.clear();
    }
    fflush(out_);
    if (spool_) spool_->flush();
}

// --- input ----------------------------------------------------------------------------

bool SqlPlusRunner::readInputLine(QString* line)
{
    // A prompt has no line end and would still be in the buffer while the user is expected to
    // answer it.
    flush();
    if (inputEnded_ || !in_) return false;
    QByteArray bytes;
    char chunk[4096];
    // fgets stops after 4095 bytes, so a longer line arrives in several parts and is put together
    // until its line end is seen.
    while (fgets(chunk, sizeof chunk, in_)) {
        bytes += chunk;
        if (bytes.endsWith('\n')) break;
    }
    // Only a read that gives nothing at all counts as the end of input. A last line without a line
    // end is still returned, and the call after it reports the end. inputEnded_ is not reset in
    // this class's code here, so later reads return false at once.
    if (bytes.isEmpty()) {
        inputEnded_ = true;
        return false;
    }
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    *line =
        encoding_ == ConsoleEncoding::ShiftJis ? zelvar::platform::fromSjis(bytes) : QString::fromUtf8(bytes);
    return true;
}

QString SqlPlusRunner::prompt() const
{
    // While a statement is being entered the prompt is the number of its next line: after one line
    // it reads "  2  ".
    if (reader_.Pending()) return QStringLiteral("%1  ").arg(reader_.PendingLines().size() + 1, 3);
    return QStringLiteral("SQL> ");
}

// A line of a script without its line end; carriage returns anywhere in it are dropped.
// The file is read in blocks and each line decoded straight from the block.
bool SqlPlusRunner::readScriptLine(Source& s, QString* line) const
{
    constexpr qsizetype block = 64 * 1024;
    // next is where the unread part of the buffer begins, and the buffer keeps its data from one
    // call to the next.
    qsizetype end = s.buffer.indexOf('\n', s.next);
    while (end < 0) {
        // keep the unfinished line and read on behind it
        s.buffer.remove(0, s.next);
        s.next = 0;
        const qsizetype kept = s.buffer.size();
        s.buffer.resize(kept + block);
        const qint64 got = s.file->read(s.buffer.data() + kept, block);
        s.buffer.resize(kept + std::max<qint64>(got, 0));
        if (got <= 0) {
            // Nothing read and nothing kept means the script is at its end. If bytes were kept,
            // they are the last line and are returned first; the following call gets here with an
            // empty buffer.
            if (kept == 0) return false;
            end = kept; // the last line has no line end
            break;
        }
        // The kept bytes were searched already, so the search goes on behind them; a very long
        // line is not scanned from its start for each block.
        end = s.buffer.indexOf('\n', kept);
    }
    const char* text = s.buffer.constData() + s.next;
    qsizetype size = end - s.next;
    // For a last line without a line end, end + 1 would lie one past the buffer, hence the bound.
    s.next = std::min(end + 1, s.buffer.size());
    QByteArray withoutReturns;
    // A copy is made only for lines that hold a carriage return. It is declared outside the block
    // because text points into it until the line is decoded.
    if (std::memchr(text, '\r', size_t(size))) {
        withoutReturns = QByteArray(text, size).replace("\r", "");
        text = withoutReturns.constData();
        size = withoutReturns.size();
    }
    *line = encoding_ == ConsoleEncoding::ShiftJis ? zelvar::platform::fromSjis(text, size)
                                                   : QString::fromUtf8(text, size);
    return true;
}

bool SqlPlusRunner::nextLine(QString* line, bool* fromScript)
{
    // A script that has ended is taken off, and the one that started it goes on where it stopped.
    // With no script left, lines come from the input.
    while (!sources_.empty()) {
        if (readScriptLine(sources_.back(), line)) {
            *fromScript = true;
            return true;
        }
        sources_.pop_back();
        // A statement left open at the end of a script is not run.
        if (reader_.Pending()) {
            // The unfinished statement moves to the buffer, where "/" can still run it, and the
            // reader is emptied so that the next source doesn't add lines to it.
            buffer_ = reader_.PendingLines();
            reader_.Reset();
        }
        // Neither the kept old/new lines nor an open comment may carry over into the script that
        // called this one.
        verifyLines_.clear();
        inComment_ = false;
    }
    if (inputEnded_) return false;
    // Set before the prompt is written: a script's TERMOUT OFF would otherwise swallow the prompt
    // too.
    scriptOutput_ = false;
    if (!silent) write(prompt());
    *fromScript = false;
    return readInputLine(line);
}

// --- lines ----------------------------------------------------------------------------

QString SqlPlusRunner::substitute(const QString& line, bool* changed)
{
    *changed = false;
    // Replaces each name that follows the define character with its value. The flag tells the
    // caller whether anything was replaced, which decides if old and new lines are shown. A value
    // put in is not searched for further names.
    if (!defineOn_ || !line.contains(defineChar_)) return line;
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != defineChar_) {
            out += line[i];
            continue;
        }
        // A doubled character, as in "&&DEPT", stores the answer under the name, so later uses
        // don't ask. With a single one an unknown name is asked for at each place it stands.
        const bool keep = i + 1 < line.size() && line[i + 1] == defineChar_;
        qsizetype j = i + (keep ? 2 : 1);
        const qsizetype start = j;
        while (j < line.size() &&
               (line[j].isLetterOrNumber() || line[j] == u'_' || line[j] == u'$' || line[j] == u'#'))
            ++j;
        // With no name behind it the character is ordinary text, so "A & B" stays as it is.
        if (j == start) {
            out += line[i];
            continue;
        }
        const QString name = line.mid(start, j - start);
        const QString key = name.toUpper();
        QString value;
        if (defines_.contains(key)) {
            value = defines_.value(key);
        } else {
            write(QStringLiteral("Enter value for %1: ").arg(name.toLower()));
            // At the end of input the value is empty and the substitution goes on.
            if (!readInputLine(&value)) value.clear();
            if (keep) defines_.insert(key, value);
        }
        // One point directly after the name ends it and is dropped. With OWNER set to HR,
        // "&OWNER..EMP" gives "HR.EMP", and with TAB set to EMP, "&TAB._X" gives "EMP_X".
        if (j < line.size() && line[j] == u'.') ++j;
        out += value;
        // The loop's own increment then lands on the first character after the name.
        i = j - 1;
        *changed = true;
    }
    return out;
}

void SqlPlusRunner::handleLine(const QString& raw, bool fromScript)
{
    // Set anew for each line, because a script may have begun or ended since the last one and
    // write and writeLine judge TERMOUT by it.
    scriptOutput_ = fromScript;
    const QString line = rightTrimmed(raw);
    if (fromScript && echo_) writeLine(prompt() + line);
    const QString trimmed = line.trimmed();
    // Lines inside a block comment are dropped whole, the one that closes it included.
    if (inComment_) {
        if (trimmed.contains(QLatin1String("*/"))) inComment_ = false;
        return;
    }
    // Tool commands are recognised only between statements. Once a statement has begun, each line
    // belongs to it, apart from a lone "." here and whatever ends a statement in the reader.
    if (!reader_.Pending()) {
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--"))) return;
        const QString word = zelvar::components::sqlPlusFirstWord(trimmed).toUpper();
        if (isWord(word, "REMARK", 3)) return;
        if (trimmed.startsWith(QLatin1String("/*"))) {
            if (!trimmed.mid(2).contains(QLatin1String("*/"))) inComment_ = true;
            return;
        }
        // Outside a statement the slash runs the buffer again, with the block flag it was stored
        // with.
        if (trimmed == QLatin1String("/")) {
            if (buffer_.isEmpty())
                writeLine(QStringLiteral("SP2-0103: Nothing in SQL buffer to run."));
            else
                runStatement(buffer_, bufferIsBlock);
            return;
        }
        if (trimmed == QLatin1String(".")) return;
        if (!isStatementVerb(word)) {
            bool changed = false;
            QString command = substitute(line, &changed);
            // A command line ending in "-" goes on in the next line.
            while (command.endsWith(u'-') && !command.endsWith(QLatin1String("--"))) {
                QString more;
                bool script = false;
                // The next line may come from the calling script or the input when this script has
                // just ended, which is why nextLine is asked and not the file.
                if (!nextLine(&more, &script)) break;
                command.chop(1);
                command += substitute(rightTrimmed(more), &changed);
            }
            // False means the line is no command of this tool, and it goes on below as the first
            // line of a statement.
            if (runCommand(command, fromScript)) return;
        }
    } else if (trimmed == QLatin1String(".")) {
        // Ends the input of a statement without running it; "/" runs it.
        buffer_ = reader_.PendingLines();
        bufferIsBlock = true;
        reader_.Reset();
        return;
    }
    bool changed = false;
    const QString text = substitute(line, &changed);
    // Both lines carry the number the line will have in the statement, one more than the lines
    // already collected. They wait in verifyLines_ and are shown when the statement runs.
    if (changed && verify_)
        verifyLines_ << QStringLiteral("old %1: %2").arg(reader_.PendingLines().size() + 1, 3).arg(line)
                     << QStringLiteral("new %1: %2").arg(reader_.PendingLines().size() + 1, 3).arg(text);
    TScriptStatement statement;
    // A slash with blanks around it is passed on as a bare one. AddLine returns true when the
    // statement is complete, and only then is it run.
    if (reader_.AddLine(text.trimmed() == QLatin1String("/") ? QStringLiteral("/") : text, false, statement))
        runStatement(statement.Lines, statement.IsBlock);
}

bool SqlPlusRunner::runCommand(const QString& line, bool fromScript)
{
    // Returns true when the line was dealt with, even if that meant only an error message, and
    // false when it should be read as statement text. A true result must not be followed by
    // sending the line to the server.
    QString rest;
    const QString word = zelvar::components::sqlPlusFirstWord(line, &rest).toUpper();
    QString args = rest.trimmed();
    // Most commands may end in a semicolon, and one is taken off here. DEFINE and PROMPT read rest
    // instead, so a semicolon stays part of their text.
    if (args.endsWith(u';')) args.chop(1);
    switch (zelvar::components::sqlPlusCommandOf(line)) {
    case SqlPlusCommand::Run:
        // The doubled sign makes a relative path count from the calling script's folder.
        startScript(line, word.startsWith(QLatin1String("@@")));
        return true;
    case SqlPlusCommand::Describe:
        describe(zelvar::components::ExtractDescribeName(line));
        return true;
    case SqlPlusCommand::Exit:
        exitCommand(args, false);
        return true;
    case SqlPlusCommand::Get: {
        QString name = args;
        if (QFileInfo(name).suffix().isEmpty()) name += QLatin1String(".sql");
        QFile file(name);
        // a file only (a FIFO or a device would never end)
        if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly)) {
            writeLine(QStringLiteral("SP2-0160: Unable to open \"%1\".").arg(name));
            osError(errno ? errno : ENOENT);
            return true;
        }
        const QByteArray bytes = file.readAll();
        QString text = encoding_ == ConsoleEncoding::ShiftJis ? zelvar::platform::fromSjis(bytes)
                                                              : QString::fromUtf8(bytes);
        text.remove(u'\r');
        buffer_ = text.split(u'\n');
        // Blank lines at the end and then a closing "/" are removed, the reverse of what SAVE
        // appends, so saving and getting a statement gives the same buffer. GET loads and lists
        // the text but doesn't run it.
        while (!buffer_.isEmpty() && buffer_.last().trimmed().isEmpty())
            buffer_.removeLast();
        if (!buffer_.isEmpty() && buffer_.last().trimmed() == QLatin1String("/")) buffer_.removeLast();
        bufferIsBlock = true;
        // Numbers the lines and marks the last one with a star, as in "  3*".
        for (int i = 0; i < buffer_.size(); ++i)
            writeLine(QStringLiteral("%1%2 %3")
                          .arg(i + 1, 3)
                          .arg(QChar(i == buffer_.size() - 1 ? u'*' : u' '))
                          .arg(buffer_[i]));
        return true;
    }
    case SqlPlusCommand::Save: {
        QStringList words = commandWords(args);
        if (words.isEmpty()) {
            writeLine(QStringLiteral("SP2-0110: Usage: SAVE filename[.ext] [CRE[ATE]|REP[LACE]|APP[END]]"));
            return true;
        }
        QString name = words.takeFirst();
        const QString mode = words.isEmpty() ? QString() : words.first().toUpper();
        if (QFileInfo(name).suffix().isEmpty()) name += QLatin1String(".sql");
        if (buffer_.isEmpty()) {
            writeLine(QStringLiteral("SP2-0107: Nothing to save."));
            return true;
        }
        const bool exists = QFileInfo::exists(name);
        // An existing file is touched only when REPLACE or APPEND was given. The check stands
        // before the open, which would already empty the file.
        if (exists && !isWord(mode, "REPLACE", 3) && !isWord(mode, "APPEND", 3)) {
            writeLine(QStringLiteral("SP2-0540: File \"%1\" already exists.").arg(name));
            writeLine(QStringLiteral("Use \"SAVE filename[.ext] REPLACE\"."));
            return true;
        }
        QFile file(name);
        if (!openOwnerOnly(file, isWord(mode, "APPEND", 3) ? QIODevice::Append
                                                           : QIODevice::WriteOnly | QIODevice::Truncate)) {
            writeLine(QStringLiteral("SP2-0116: Illegal SAVE command"));
            osError(errno ? errno : EACCES);
            return true;
        }
        // The closing "/" makes the saved file run its statement when it is started as a script.
        file.write(
            zelvar::components::encodeConsoleText(buffer_.join(u'\n') + QStringLiteral("\n/\n"), encoding_));
        // exists was read before the file was opened; by now the file is there in both cases.
        writeLine(exists ? QStringLiteral("Wrote file %1").arg(name)
                         : QStringLiteral("Created file %1").arg(name));
        return true;
    }
    case SqlPlusCommand::Clear: {
        const QString what = args.toUpper();
        // Clearing the screen is accepted without writing anything, so scripts that use it go on.
        if (word == QLatin1String("CLS") || isWord(what, "SCREEN", 3)) return true;
        if (isWord(what, "COLUMNS", 3)) {
            columns_.clear();
            writeLine(QStringLiteral("columns cleared"));
        } else if (isWord(what, "BUFFER", 4) || isWord(what, "SQL", 3)) {
            buffer_.clear();
            writeLine(QStringLiteral("buffer cleared"));
        } else {
            writeLine(QStringLiteral("SP2-0158: unknown CLEAR option \"%1\"").arg(args));
        }
        return true;
    }
    case SqlPlusCommand::None:
        break;
    }
    // The remaining commands are told apart by their first word, each with its shortest accepted
    // form. Those the tool refuses come last, so that an abbreviation here has first claim on a
    // word.
    if (isWord(word, "CONNECT", 4)) {
        connect(args, false);
    } else if (isWord(word, "VARIABLE", 3)) {
        variableCommand(args);
    } else if (isWord(word, "PRINT", 3)) {
        printCommand(args);
    } else if (isWord(word, "DISCONNECT", 4)) {
        disconnect(true);
    } else if (word == QLatin1String("WHENEVER")) {
        const QStringList words = commandWords(args);
        const QString kind = words.value(0).toUpper();
        const QString action = words.value(1).toUpper();
        if ((kind != QLatin1String("SQLERROR") && kind != QLatin1String("OSERROR")) ||
            (action != QLatin1String("EXIT") && action != QLatin1String("CONTINUE"))) {
            writeLine(QStringLiteral("SP2-0591: Unable to allocate dynamic space needed (WHENEVER)"));
        } else if (kind == QLatin1String("SQLERROR")) {
            // The words after the action are kept as text and are read by exitCommand only when an
            // error occurs. "WHENEVER SQLERROR EXIT SQL.SQLCODE" therefore ends with the code of
            // that later error, not with the one known now.
            wheneverExit_ = action == QLatin1String("EXIT");
            wheneverArgs_ = words.mid(2).join(u' ');
        } else {
            osErrorExit_ = action == QLatin1String("EXIT");
            osErrorArgs_ = words.mid(2).join(u' ');
        }
    } else if (word == QLatin1String("SET")) {
        setCommand(args);
    } else if (isWord(word, "SHOW", 3)) {
        showCommand(args);
    } else if (isWord(word, "DEFINE", 3)) {
        defineCommand(rest.trimmed());
    } else if (isWord(word, "UNDEFINE", 5)) {
        for (const QString& name : commandWords(args))
            defines_.remove(name.toUpper());
    } else if (isWord(word, "SPOOL", 3)) {
        spoolCommand(args);
    } else if (isWord(word, "PROMPT", 3)) {
        QString text = rest;
        // Only one blank parts the command from its text; further ones belong to the text, so a
        // script can indent what it shows.
        if (!text.isEmpty() && zelvar::components::isSqlPlusBlank(text[0])) text.remove(0, 1);
        writeLine(text);
    } else if (isWord(word, "COLUMN", 3)) {
        columnCommand(args);
    } else if (isWord(word, "EXECUTE", 4)) {
        // "EXEC P(1)" becomes "BEGIN P(1); END;". The closing semicolon was already taken off
        // args, so it isn't doubled. The block flag lets the call write values back to bind
        // variables.
        runStatement({QStringLiteral("BEGIN ") + args + QStringLiteral("; END;")}, true);
    } else if (isWord(word, "START", 3)) {
        startScript(QStringLiteral("@") + args, false);
    } else if (isUnsupportedCommand(word)) {
        const QString text = line.trimmed();
        writeLine(QStringLiteral("SP2-0734: unknown command beginning \"%1\" - rest of line ignored.")
                      .arg(text.size() > 10 ? text.left(10) + QLatin1String("...") : text));
    } else {
        return false;
    }
    return true;
}

// --- commands -------------------------------------------------------------------------

void SqlPlusRunner::connect(const QString& text, bool atStart)
{
    // A logon that can't be parsed leaves the present session open, because the parsing is done
    // before disconnect. After that point the old session is gone, and a logon that fails leaves
    // the tool unconnected.
    QString logonText = text;
    if (logonText.isEmpty()) {
        write(QStringLiteral("Enter user-name: "));
        readInputLine(&logonText);
    }
    LogonDetails logon;
    QString error;
    if (!parseLogon(logonText, &logon, &error)) {
        writeLine(QStringLiteral("SP2-0306: Invalid option."));
        writeLine(QStringLiteral("Usage: CONN[ECT] [{logon|/|proxy} [AS {SYSDBA|SYSOPER}]]"));
        return;
    }
    // The password is asked for only when a user was named, so a logon without one goes on without
    // the question.
    if (!logon.hasPassword && !logon.user.isEmpty()) {
        write(QStringLiteral("Enter password: "));
        readInputLine(&logon.password);
    }
    // Closing the old session commits its work, without a message.
    disconnect(false);
    int code = 0;
    db_ = logOn(logon, &error, &code);
    if (!db_) {
        writeLine(QStringLiteral("ERROR:"));
        writeLine(error);
        writeLine();
        sqlError(code);
        return;
    }
    // the user (SYS for "/ AS SYSDBA") and the width of a date in the session's format
    const QList<QStringList> rows = queryRows(QStringLiteral("SELECT USER, TO_CHAR(SYSDATE) FROM DUAL"));
    // If the lookup gives no row, the name typed at logon is used and the date width stays as it
    // was.
    user_ = rows.isEmpty() ? logon.user.toUpper() : rows.first().value(0);
    if (!rows.isEmpty()) layout_.dateWidth = std::max(1, textWidth(rows.first().value(1)));
    try {
        banner_ = db_->ServerVersionText().section(u'\n', 0, 0).trimmed();
    } catch (const EDatabaseError&) {
        banner_.clear();
    }
    // Makes the user available to scripts as a substitution variable, renewed at each logon.
    defines_.insert(QStringLiteral("_USER"), user_);
    // DBMS_OUTPUT is enabled per session, so a setting made earlier has to be sent again to the
    // new one.
    if (serverOutput_) enableServerOutput(true);
    if (!atStart) writeLine(QStringLiteral("Connected."));
}

void SqlPlusRunner::disconnect(bool report)
{
    // Commits, then closes; a commit that fails doesn't keep the session open. Does nothing when
    // there is no connection, so it may be called twice.
    if (!db_) return;
    try {
        Statement commit(db_.get());
        commit.prepare(QStringLiteral("COMMIT"));
        commit.execute();
    } catch (const EDatabaseError&) {
    }
    // The kept statement was made on this connection and has to be released before the connection
    // goes.
    statement_.reset();
    db_.reset();
    if (report && !silent) writeLine(QStringLiteral("Disconnected from %1").arg(banner_));
}

void SqlPlusRunner::exitCommand(const QString& args, bool whenever)
{
    // Without words the run ends with code 0 and a commit. Words are read from left to right and
    // the last one of each sort counts, so "FAILURE ROLLBACK" gives code 1 and a rollback. A
    // substitution variable whose value is no number gives 0.
    int code = 0;
    bool commit = true;
    for (const QString& w : commandWords(args)) {
        const QString word = w.toUpper();
        bool isNumber = false;
        const int number = word.toInt(&isNumber);
        if (isNumber)
            code = number;
        else if (word == QLatin1String("SUCCESS"))
            code = 0;
        else if (word == QLatin1String("FAILURE"))
            code = 1;
        else if (word == QLatin1String("WARNING"))
            code = 2;
        else if (word == QLatin1String("SQL.SQLCODE"))
            code = lastCode_;
        else if (word == QLatin1String("OSCODE"))
            code = lastOsCode_;
        else if (word == QLatin1String("COMMIT"))
            commit = true;
        else if (word == QLatin1String("ROLLBACK"))
            commit = false;
        else if (defines_.contains(word))
            code = defines_.value(word).toInt();
        else {
            writeLine(QStringLiteral("SP2-0584: EXIT variable \"%1\" was non-numeric").arg(w));
            // A typed EXIT with an unknown word is given up, and the user may correct it. When
            // WHENEVER called, the run ends all the same, because an error has already happened.
            if (!whenever) return;
        }
    }
    endOfRun(commit);
    exit_.requested = true;
    // An exit status has eight bits on Unix, so larger codes are cut to their low byte: 942
    // becomes 942 - 768 = 174, and a code that is a multiple of 256 becomes 0.
    exit_.code = code & 0xFF;
}

void SqlPlusRunner::endOfRun(bool commit)
{
    // The rollback has to come first because disconnect commits; after it that commit finds no
    // changes left.
    if (db_ && !commit) {
        try {
            Statement rollback(db_.get());
            rollback.prepare(QStringLiteral("ROLLBACK"));
            rollback.execute();
        } catch (const EDatabaseError&) {
        }
    }
    disconnect(true);
    // The spool is closed last, so the message about the disconnection still goes into it.
    stopSpool();
}

void SqlPlusRunner::stopSpool()
{
    if (!spool_) return;
    spool_->close();
    spool_.reset();
    spoolName_.clear();
}

void SqlPlusRunner::setCommand(const QString& args)
{
    const QStringList words = commandWords(args);
    if (words.isEmpty()) {
        writeLine(QStringLiteral("SP2-0265: SET requires an option"));
        return;
    }
    // Options are read as pairs, so one line can set several: "SET ECHO OFF FEEDBACK OFF". An
    // unknown option ends the command, but the pairs before it stay in force.
    for (qsizetype i = 0; i < words.size(); i += 2) {
        const QString name = words[i].toUpper();
        const QString value = words.value(i + 1);
        const QString upper = value.toUpper();
        // Any value other than ON or OFF gives a message and leaves the setting as it was.
        auto onOff = [&](bool* target, const char* full) {
            if (upper == QLatin1String("ON"))
                *target = true;
            else if (upper == QLatin1String("OFF"))
                *target = false;
            else
                writeLine(QStringLiteral("SP2-0265: %1 must be set ON or OFF").arg(QLatin1String(full)));
        };
        // least is the smallest value allowed. A text that is no number, or a smaller one, leaves
        // the target unchanged.
        auto number = [&](int* target, const char* full, int least) {
            bool ok = false;
            const int n = value.toInt(&ok);
            if (!ok || n < least)
                writeLine(QStringLiteral("SP2-0268: %1 option not a valid number").arg(QLatin1String(full)));
            else
                *target = n;
        };
        if (isWord(name, "ECHO", 4)) {
            onOff(&echo_, "echo");
        } else if (isWord(name, "FEEDBACK", 4)) {
            // Feedback is held as the row count from which a query reports it: ON is 1, OFF is 0,
            // and a number sets the limit itself.
            if (upper == QLatin1String("ON"))
                feedback_ = 1;
            else if (upper == QLatin1String("OFF"))
                feedback_ = 0;
            else
                number(&feedback_, "feedback", 0);
        } else if (isWord(name, "HEADING", 3)) {
            onOff(&heading_, "heading");
        } else if (isWord(name, "LINESIZE", 3)) {
            number(&layout_.lineSize, "linesize", 1);
        } else if (isWord(name, "PAGESIZE", 5)) {
            number(&pageSize_, "pagesize", 0);
        } else if (isWord(name, "SERVEROUTPUT", 9)) {
            // Works on a copy so that the old state can be compared below, and a bad value leaves
            // it as it was.
            bool on = serverOutput_;
            onOff(&on, "serveroutput");
            // SIZE n / FORMAT x follow ON.
            while (i + 2 < words.size() &&
                   (isWord(words[i + 2].toUpper(), "SIZE", 3) || isWord(words[i + 2].toUpper(), "FORMAT", 3)))
                i += 2;
            // ON is sent each time, even when output is already on, while OFF is sent only if it
            // was on before.
            if (on != serverOutput_ || on) enableServerOutput(on);
            serverOutput_ = on;
        } else if (isWord(name, "TERMOUT", 4)) {
            onOff(&termOut_, "termout");
        } else if (isWord(name, "TIMING", 4)) {
            onOff(&timing_, "timing");
        } else if (isWord(name, "VERIFY", 3)) {
            onOff(&verify_, "verify");
        } else if (isWord(name, "DEFINE", 3)) {
            // ON and OFF switch substitution; a single sign becomes the new define character and
            // switches substitution on with it. Letters and digits are refused because they could
            // not be told apart from names.
            if (upper == QLatin1String("ON") || upper == QLatin1String("OFF"))
                defineOn_ = upper == QLatin1String("ON");
            else if (value.size() == 1 && !value[0].isLetterOrNumber() && !value[0].isSpace()) {
                defineChar_ = value[0];
                defineOn_ = true;
            } else
                writeLine(QStringLiteral("SP2-0272: define character cannot be alphanumeric or whitespace"));
        } else if (isWord(name, "NUMWIDTH", 4)) {
            number(&layout_.numWidth, "numwidth", 2);
        } else if (name == QLatin1String("LONG")) {
            number(&layout_.longWidth, "long", 1);
        } else if (name == QLatin1String("NULL")) {
            layout_.nullText = value;
        } else if (isWord(name, "COLSEP", 4)) {
            layout_.colSep = value;
        } else if (isWord(name, "TRIMSPOOL", 5)) {
            onOff(&trimSpool_, "trimspool");
        } else if (isWord(name, "TRIMOUT", 5)) {
            onOff(&trimOut_, "trimout");
        } else if (isWord(name, "WRAP", 3)) {
            onOff(&layout_.wrap, "wrap");
        } else if (isWord(name, "NEWPAGE", 4)) {
            if (upper == QLatin1String("NONE"))
                newPage_ = 0;
            else
                number(&newPage_, "newpage", 0);
        } else if (isWord(name, "AUTOCOMMIT", 4)) {
            onOff(&autoCommit_, "autocommit");
        } else if (isWord(name, "SQLBLANKLINES", 5) || name == QLatin1String("TAB")) {
            // Blank lines never end a statement here; TAB changes nothing of the output.
        } else {
            writeLine(QStringLiteral("SP2-0158: unknown SET option \"%1\"").arg(words[i]));
            return;
        }
    }
}

// Each setting is read from the member that SET writes, so the answer is the value in force.
// Without a connection the user is shown as empty.
void SqlPlusRunner::showCommand(const QString& args)
{
    const QStringList words = commandWords(args);
    const QString what = words.value(0).toUpper();
    auto onOff = [](bool on) { return on ? QStringLiteral("ON") : QStringLiteral("OFF"); };
    if (what == QLatin1String("USER")) {
        writeLine(QStringLiteral("USER is \"%1\"").arg(db_ ? user_ : QString()));
    } else if (isWord(what, "ERRORS", 3)) {
        showErrors(words.mid(1).join(u' '));
    } else if (isWord(what, "ECHO", 4)) {
        writeLine(QStringLiteral("echo ") + onOff(echo_));
    } else if (isWord(what, "FEEDBACK", 4)) {
        writeLine(feedback_ ? QStringLiteral("FEEDBACK ON for %1 or more rows").arg(feedback_)
                            : QStringLiteral("feedback OFF"));
    } else if (isWord(what, "HEADING", 3)) {
        writeLine(QStringLiteral("heading ") + onOff(heading_));
    } else if (isWord(what, "LINESIZE", 3)) {
        writeLine(QStringLiteral("linesize %1").arg(layout_.lineSize));
    } else if (isWord(what, "PAGESIZE", 5)) {
        writeLine(QStringLiteral("pagesize %1").arg(pageSize_));
    } else if (isWord(what, "SERVEROUTPUT", 9)) {
        writeLine(QStringLiteral("serveroutput ") + onOff(serverOutput_));
    } else if (isWord(what, "TERMOUT", 4)) {
        writeLine(QStringLiteral("termout ") + onOff(termOut_));
    } else if (isWord(what, "TIMING", 4)) {
        writeLine(QStringLiteral("timing ") + onOff(timing_));
    } else if (isWord(what, "VERIFY", 3)) {
        writeLine(QStringLiteral("verify ") + onOff(verify_));
    } else if (isWord(what, "DEFINE", 3)) {
        writeLine(
            defineOn_
                ? QStringLiteral("define \"%1\" (hex %2)").arg(defineChar_).arg(defineChar_.unicode(), 0, 16)
                : QStringLiteral("define OFF"));
    } else if (isWord(what, "SPOOL", 3)) {
        writeLine(spool_ ? QStringLiteral("currently spooling to %1").arg(spoolName_)
                         : QStringLiteral("not spooling currently"));
    } else {
        writeLine(QStringLiteral("SP2-0158: unknown SHOW option \"%1\"").arg(words.value(0)));
    }
}

void SqlPlusRunner::defineCommand(const QString& args)
{
    auto show = [this](const QString& name) {
        writeLine(QStringLiteral("DEFINE %1 = \"%2\" (CHAR)")
                      .arg(name.leftJustified(15))
                      .arg(defines_.value(name)));
    };
    if (args.isEmpty()) {
        // Lists the variables one to a line, in the order in which defines_ holds its keys.
        for (auto it = defines_.cbegin(); it != defines_.cend(); ++it)
            show(it.key());
        return;
    }
    // Only the first equals sign divides name and value, so "X = A=B" stores "A=B". Without one
    // the command shows a variable instead of setting it.
    const qsizetype eq = args.indexOf(u'=');
    if (eq < 0) {
        const QString name = args.trimmed().toUpper();
        if (defines_.contains(name))
            show(name);
        else
            writeLine(QStringLiteral("SP2-0135: symbol %1 is UNDEFINED").arg(args.trimmed().toLower()));
        return;
    }
    const QString name = args.left(eq).trimmed().toUpper();
    QString value = args.mid(eq + 1).trimmed();
    // One pair of equal quotes around the value is taken off. Quotes inside it, or quotes that
    // differ at the two ends, stay.
    if (value.size() >= 2 && (value.startsWith(u'\'') || value.startsWith(u'"')) && value.endsWith(value[0]))
        value = value.mid(1, value.size() - 2);
    if (name.isEmpty()) {
        writeLine(QStringLiteral("SP2-0136: DEFINE requires a value following equal sign"));
        return;
    }
    // Names are stored in upper case, the form in which substitute looks them up.
    defines_.insert(name, value);
}

void SqlPlusRunner::spoolCommand(const QString& args)
{
    const QStringList words = commandWords(args);
    if (words.isEmpty()) {
        writeLine(spool_ ? QStringLiteral("currently spooling to %1").arg(spoolName_)
                         : QStringLiteral("not spooling currently"));
        return;
    }
    const QString first = words.first().toUpper();
    // OFF and OUT count as commands only when they stand alone; with a further word behind them
    // they are taken as a file name.
    if (words.size() == 1 && (first == QLatin1String("OFF") || first == QLatin1String("OUT"))) {
        if (!spool_) writeLine(QStringLiteral("not spooling currently"));
        stopSpool();
        return;
    }
    QString name = words.first();
    if (QFileInfo(name).suffix().isEmpty()) name += QLatin1String(".lst");
    const QString mode = words.value(1).toUpper();
    const bool append = isWord(mode, "APPEND", 3);
    // The refusal comes before the running spool is stopped, so that one goes on undisturbed.
    if (isWord(mode, "CREATE", 3) && QFileInfo::exists(name)) {
        writeLine(QStringLiteral("SP2-0771: File \"%1\" already exists.").arg(name));
        writeLine(QStringLiteral("Use another name or \"SPOOL filename[.ext] REPLACE\""));
        return;
    }
    // The old file is closed before the new one is opened, because both may have the same name. If
    // the open then fails, nothing is being spooled.
    stopSpool();
    auto file = std::make_unique<QFile>(name);
    if (!openOwnerOnly(*file, append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        writeLine(QStringLiteral("SP2-0606: Cannot create SPOOL file \"%1\"").arg(name));
        osError(errno);
        return;
    }
    spool_ = std::move(file);
    spoolName_ = name;
}

void SqlPlusRunner::describe(const QString& name)
{
    if (!requireConnection()) return;
    // A name without an owner is looked up under the connected user first and then among the
    // public objects; with an owner only that one is searched.
    QString owner = user_;
    QString object = name;
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        owner = upperName(name.left(dot));
        object = name.mid(dot + 1);
    }
    object = upperName(object);
    describeObject(name, owner, object, dot < 0, 0);
}

void SqlPlusRunner::describeObject(const QString& name, const QString& owner, const QString& object,
                                   bool publicToo, int depth)
{
    auto notFound = [&] {
        writeLine(QStringLiteral("ERROR:"));
        writeLine(QStringLiteral("ORA-04043: object %1 does not exist").arg(name));
        writeLine();
    };
    QString type;
    QString objectOwner = owner;
    // The user's own object wins over a public one of the same name, since the search stops at the
    // first hit.
    for (const QString& o : publicToo ? QStringList{owner, QStringLiteral("PUBLIC")} : QStringList{owner}) {
        const QList<QStringList> found = queryRows(
            QStringLiteral(
                "SELECT OBJECT_TYPE FROM ALL_OBJECTS WHERE OWNER=%1 AND OBJECT_NAME=%2 AND OBJECT_TYPE "
                "IN ('TABLE','VIEW','SYNONYM','PROCEDURE','FUNCTION','PACKAGE')")
                .arg(literal(o), literal(object)));
        if (!found.isEmpty()) {
            type = found.first().value(0);
            objectOwner = o;
            break;
        }
    }
    if (type == QLatin1String("SYNONYM")) {
        // what the synonym stands for, described in its place
        const QList<QStringList> target =
            queryRows(QStringLiteral("SELECT TABLE_OWNER, TABLE_NAME FROM ALL_SYNONYMS WHERE OWNER=%1 AND "
                                     "SYNONYM_NAME=%2")
                          .arg(literal(objectOwner), literal(object)));
        // The depth ends a ring of synonyms that point at each other after ten steps.
        if (target.isEmpty() || depth >= 10) return notFound();
        const QString targetOwner = target.first().value(0).isEmpty() ? objectOwner : target.first().value(0);
        // The name as typed is passed along, so an error message names what the user asked for and
        // not what the synonym led to.
        describeObject(name, targetOwner, target.first().value(1), false, depth + 1);
        return;
    }
    if (type == QLatin1String("PROCEDURE") || type == QLatin1String("FUNCTION") ||
        type == QLatin1String("PACKAGE")) {
        describeCode(objectOwner, object, type);
        return;
    }
    // An object that wasn't found has an empty type and comes here too; it has no columns, so the
    // same message answers both cases.
    const QList<QStringList> rows = queryRows(
        QStringLiteral("SELECT COLUMN_NAME,DATA_TYPE,DATA_LENGTH,DATA_PRECISION,DATA_SCALE,NULLABLE "
                       "FROM ALL_TAB_COLUMNS WHERE OWNER=%1 AND TABLE_NAME=%2 ORDER BY COLUMN_ID")
            .arg(literal(objectOwner), literal(object)));
    if (rows.isEmpty()) return notFound();
    QList<TTableDefInfo> columns;
    for (const QStringList& r : rows) {
        TTableDefInfo c;
        c.ColumnName = r.value(0);
        c.DataType = r.value(1);
        c.DataLength = r.value(2).toInt();
        c.DataPrecision = r.value(3).toInt();
        c.DataScale = r.value(4).toInt();
        c.Nullable = r.value(5);
        columns << c;
    }
    for (const QString& l : zelvar::components::describeLines(columns))
        writeLine(l);
    writeLine();
}

void SqlPlusRunner::describeCode(const QString& owner, const QString& object, const QString& type)
{
    // one subprogram: its head ("PROCEDURE P", "FUNCTION F RETURNS NUMBER") and its arguments
    const bool package = type == QLatin1String("PACKAGE");
    // The order keeps all rows of one subprogram and overload together, which the grouping below
    // depends on.
    const QList<QStringList> rows = queryRows(
        QStringLiteral(
            "SELECT OBJECT_NAME, OVERLOAD, ARGUMENT_NAME, POSITION, DATA_TYPE, IN_OUT FROM ALL_ARGUMENTS "
            "WHERE OWNER=%1 AND %2 ORDER BY OBJECT_NAME, OVERLOAD, SEQUENCE")
            .arg(literal(owner),
                 package ? QStringLiteral("PACKAGE_NAME=%1").arg(literal(object))
                         : QStringLiteral("OBJECT_NAME=%1 AND PACKAGE_NAME IS NULL").arg(literal(object))));
    QStringList arguments;
    QString head;
    // Writes the subprogram collected so far and empties both parts. The first call finds no head
    // and does nothing.
    auto flush = [&] {
        if (head.isEmpty()) return;
        writeLine(head);
        if (!arguments.isEmpty()) {
            writeLine(
                QStringLiteral(" Argument Name                  Type                    In/Out Default?"));
            writeLine(
                QStringLiteral(" ------------------------------ ----------------------- ------ --------"));
            for (const QString& a : std::as_const(arguments))
                writeLine(a);
        }
        arguments.clear();
        head.clear();
    };
    QString current;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList& r = rows[i];
        // Name and overload number together tell subprograms apart, so two overloads of one name
        // are shown separately.
        const QString key = r.value(0) + u'\n' + r.value(1);
        if (key != current) {
            flush();
            current = key;
            // a function's return value is its argument at position 0 without a name
            bool function = false;
            QString returns;
            // Looks ahead through the group for the return value, because the head line has to be
            // known before the arguments are printed.
            for (qsizetype j = i; j < rows.size() && rows[j].value(0) + u'\n' + rows[j].value(1) == key; ++j)
                if (rows[j].value(3) == QLatin1String("0") && rows[j].value(2).isEmpty()) {
                    function = true;
                    returns = rows[j].value(4);
                }
            head = function ? QStringLiteral("FUNCTION %1 RETURNS %2").arg(r.value(0), returns)
                            : QStringLiteral("PROCEDURE %1").arg(r.value(0));
        }
        if (r.value(3) == QLatin1String("0") && r.value(2).isEmpty()) continue;
        if (r.value(2).isEmpty()) continue; // a subprogram without arguments has one empty row
        // Name, type and direction are padded to 30, 23 and 6 to stand under the title. Trimming
        // takes off the blanks at the end, and the leading one is put back.
        arguments << QStringLiteral(" %1 %2 %3")
                         .arg(r.value(2).leftJustified(30), r.value(4).leftJustified(23),
                              r.value(5).leftJustified(6))
                         .trimmed()
                         .prepend(u' ');
    }
    // The last subprogram has no following row to set it off.
    flush();
    // With no argument rows only the kind and the name can be shown.
    if (rows.isEmpty()) writeLine(QStringLiteral("%1 %2").arg(type, object));
    writeLine();
}

void SqlPlusRunner::columnCommand(const QString& args)
{
    const QStringList words = commandWords(args);
    if (words.isEmpty()) {
        for (auto it = columns_.cbegin(); it != columns_.cend(); ++it)
            writeLine(
                QStringLiteral("COLUMN %1 ON%2%3")
                    .arg(it.key(),
                         it->format.isEmpty() ? QString() : QStringLiteral("\nFORMAT   %1").arg(it->format),
                         it->heading.isEmpty() ? QString()
                                               : QStringLiteral("\nHEADING  '%1'").arg(it->heading)));
        return;
    }
    const QString key = upperName(words.first());
    if (words.size() == 1) {
        if (!columns_.contains(key)) {
            writeLine(QStringLiteral("SP2-0046: COLUMN '%1' not defined").arg(words.first()));
            return;
        }
        const ColumnSetting& s = columns_[key];
        writeLine(QStringLiteral("COLUMN   %1 ON").arg(key));
        if (!s.format.isEmpty()) writeLine(QStringLiteral("FORMAT   %1").arg(s.format));
        if (!s.heading.isEmpty()) writeLine(QStringLiteral("HEADING  '%1'").arg(s.heading));
        return;
    }
    // Starts from what is already set, so options given in separate commands add up. The result is
    // stored only at the end, so an unknown option leaves the column as it was.
    ColumnSetting setting = columns_.value(key);
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString option = words[i].toUpper();
        // FORMAT and HEADING take the next word as their value. As the last word of the command
        // they have none, and are reported as unknown.
        if (isWord(option, "FORMAT", 3) && i + 1 < words.size()) {
            setting.format = words[++i].toUpper();
        } else if (isWord(option, "HEADING", 3) && i + 1 < words.size()) {
            setting.heading = words[++i];
        } else if (isWord(option, "CLEAR", 3)) {
            columns_.remove(key);
            return;
        } else if (isWord(option, "NOPRINT", 5)) {
            setting.noPrint = true;
        } else if (isWord(option, "PRINT", 3)) {
            setting.noPrint = false;
        } else {
            writeLine(QStringLiteral("SP2-0158: unknown COLUMN option \"%1\"").arg(words[i]));
            return;
        }
    }
    columns_.insert(key, setting);
}

void SqlPlusRunner::showErrors(const QString& args)
{
    if (!requireConnection()) return;
    // Without arguments the object of the last CREATE is meant, as noteCompiled left it.
    QString type = lastCompiled_[0];
    QString name = lastCompiled_[1];
    const QStringList words = commandWords(args);
    if (!words.isEmpty()) {
        name = words.last();
        // The last word is the name and all before it the type, so "PACKAGE BODY P" looks for type
        // PACKAGE BODY. With a name alone, errors of each type under that name are listed.
        type = words.size() > 1 ? words.mid(0, words.size() - 1).join(u' ').toUpper() : QString();
        name = upperName(name);
    }
    if (name.isEmpty()) {
        writeLine(QStringLiteral("No errors."));
        return;
    }
    QString owner = user_;
    // The name may carry an owner, typed by the user or stored that way by noteCompiled for
    // another schema's object.
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) {
        owner = upperName(name.left(dot));
        name = upperName(name.mid(dot + 1));
    }
    const QList<QStringList> rows = queryRows(
        QStringLiteral("SELECT LINE,POSITION,TEXT,TYPE FROM ALL_ERRORS WHERE OWNER=%1 AND NAME=%2%3 "
                       "ORDER BY SEQUENCE")
            .arg(literal(owner), literal(name),
                 type.isEmpty() ? QString() : QStringLiteral(" AND TYPE=%1").arg(literal(type))));
    if (rows.isEmpty()) {
        writeLine(QStringLiteral("No errors."));
        return;
    }
    writeLine(QStringLiteral("Errors for %1 %2:").arg(rows.first().value(3), name));
    writeLine();
    writeLine(QStringLiteral("LINE/COL ERROR"));
    writeLine(QStringLiteral("-------- -----------------------------------------------------------------"));
    for (const QStringList& r : rows) {
        // The place, such as "12/5", fills 8 columns and a blank follows, so the further lines of
        // a message are set in by 9.
        const QString place = QStringLiteral("%1/%2").arg(r.value(0), r.value(1)).leftJustified(8);
        QStringList textLines = r.value(2).split(u'\n');
        writeLine(place + u' ' + textLines.takeFirst());
        for (const QString& t : textLines)
            writeLine(QString(9, u' ') + t);
    }
}

void SqlPlusRunner::startScript(const QString& line, bool nested)
{
    // Opens the script and puts it on top of sources_, but runs nothing: the main loop reads its
    // first line next. The rest of the calling script waits beneath it until it has ended.
    QString text = zelvar::components::withoutFirstSemicolon(line).trimmed();
    while (text.startsWith(u'@'))
        text.remove(0, 1);
    const QStringList words = commandWords(text);
    if (words.isEmpty()) {
        writeLine(QStringLiteral("SP2-1506: START, @ or @@ command has no arguments"));
        return;
    }
    if (sources_.size() >= kMaxScriptDepth) {
        writeLine(QStringLiteral("SP2-0309: SQL*Plus command procedures may only be nested to a depth of %1.")
                      .arg(kMaxScriptDepth));
        return;
    }
    QString path = words.first();
    // Only the doubled sign looks in the calling script's folder; otherwise a relative path counts
    // from the working directory.
    if (nested && !sources_.empty() && QFileInfo(path).isRelative())
        path = QDir(sources_.back().folder).filePath(path);
    // The ending is added only when no file has the name as typed, so scripts without an ending
    // can be started too.
    if (QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).isFile()) path += QLatin1String(".sql");
    auto file = std::make_unique<QFile>(path);
    // Only a regular file is accepted; reading a pipe or device might wait for ever.
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly)) {
        writeLine(QStringLiteral("SP2-0310: unable to open file \"%1\"").arg(words.first()));
        osError(errno ? errno : ENOENT);
        return;
    }
    Source source;
    source.file = std::move(file);
    source.folder = QFileInfo(path).absolutePath();
    // The words after the name become the variables 1, 2 and so on. All scripts share them, so a
    // nested call with arguments replaces those of its caller, and numbers it doesn't give keep
    // their old values.
    for (qsizetype i = 1; i < words.size(); ++i)
        defines_.insert(QString::number(i), words[i]);
    sources_.push_back(std::move(source));
}

// --- statements -----------------------------------------------------------------------

bool SqlPlusRunner::requireConnection()
{
    if (db_) return true;
    writeLine(QStringLiteral("SP2-0640: Not connected"));
    return false;
}

QList<QStringList> SqlPlusRunner::queryRows(const QString& sql)
{
    // A failed query gives the rows read until then, usually none, and no message. Callers
    // therefore can't tell an error from an empty result and treat both as nothing found.
    QList<QStringList> rows;
    if (!db_) return rows;
    try {
        Statement st(db_.get());
        st.prepare(sql);
        st.execute();
        std::vector<ColumnDescription> columns = st.describe();
        for (ColumnDescription& c : columns)
            if (c.oracleType == zelvar::oci::otDate) {
                c.oracleType = zelvar::oci::otVarchar2;
                c.dataSize = 64;
            }
        // The tool's own lookups give a row or a few: ten rows a fetch. (A text column of no
        // known size takes 16,000 bytes a row: room for 100 rows came to megabytes of fresh heap
        // for the logon's one row.)
        st.define(columns, 10, {});
        while (const int n = st.fetch()) {
            for (int r = 0; r < n; ++r) {
                QStringList row;
                for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
                    const auto cell = st.cell(r, c);
                    // NULL becomes a null string, which the callers' value() and isEmpty() treat
                    // like an empty one.
                    row << (cell.null ? QString() : QString::fromUtf8(cell.data, cell.size));
                }
                rows << row;
            }
        }
    } catch (const EDatabaseError&) {
    }
    return rows;
}

void SqlPlusRunner::readSessionFormats()
{
    // The width of a date column is measured on today's date as the session writes it, which
    // follows a change of the date format without having to read the format itself.
    const QList<QStringList> rows = queryRows(QStringLiteral("SELECT TO_CHAR(SYSDATE) FROM DUAL"));
    if (!rows.isEmpty()) layout_.dateWidth = std::max(1, textWidth(rows.first().value(0)));
}

void SqlPlusRunner::enableServerOutput(bool on)
{
    if (!db_) return;
    try {
        Statement st(db_.get());
        // NULL as the size asks the server for a buffer without a limit.
        st.prepare(on ? QStringLiteral("BEGIN DBMS_OUTPUT.ENABLE(NULL); END;")
                      : QStringLiteral("BEGIN DBMS_OUTPUT.DISABLE; END;"));
        st.execute();
    } catch (const EDatabaseError& e) {
        writeLine(e.Message());
    }
}

void SqlPlusRunner::printServerOutput()
{
    // Fetches the lines the server collected during the statement, so it has to be called after
    // the execute. They come one at a time until the status is no longer 0; the starting value of
    // 1 means no line.
    if (!serverOutput_ || !db_) return;
    TOCISysDbmsOutput output;
    output.SetDatabaseName(db_->DatabaseName());
    try {
        for (;;) {
            QString line;
            double status = 1;
            output.GetLine(line, status);
            if (status != 0) break;
            writeLine(line);
        }
    } catch (const EDatabaseError& e) {
        writeLine(e.Message());
    }
}

void SqlPlusRunner::printError(const QString& statement, int offset, const QString& message)
{
    for (const QString& l : errorPlaceLines(statement, offset))
        writeLine(l);
    writeLine(message);
    writeLine();
}

void SqlPlusRunner::osError(int code)
{
    // The code is stored first because the exit arguments may ask for it as OSCODE.
    lastOsCode_ = code;
    if (osErrorExit_) exitCommand(osErrorArgs_, true);
}

void SqlPlusRunner::sqlError(int code)
{
    // Stored before the exit for the same reason, there under the name SQL.SQLCODE. After this
    // call the connection may be closed, so callers return without using it again.
    lastCode_ = code;
    if (wheneverExit_) exitCommand(wheneverArgs_, true);
}

void SqlPlusRunner::printQuery(Statement& st)
{
    const std::vector<ColumnDescription> columns = st.describe();
    // Two descriptions are needed: the fetch reads dates as text, while the layout must still see
    // the date type to give the column its date width.
    std::vector<ColumnDescription> defined = columns;
    // Dates come as the session's date format writes them.
    for (ColumnDescription& c : defined)
        if (c.oracleType == zelvar::oci::otDate) {
            c.oracleType = zelvar::oci::otVarchar2;
            c.dataSize = 64;
        }
    st.define(defined, 200, {});
    const QueryLayout layout(columns, columns_, layout_);
    const QStringList heading = layout.headingLines();
    uint64_t rows = 0;
    int pageLines = 0;
    // Made once and refilled for each row, so that long results don't allocate these lists again.
    std::vector<QString> values(columns.size());
    std::vector<bool> nulls(columns.size());
    while (const int n = st.fetch()) {
        for (int r = 0; r < n; ++r) {
            for (size_t c = 0; c < columns.size(); ++c) {
                const auto cell = st.cell(r, static_cast<int>(c));
                nulls[c] = cell.null;
                if (cell.null) {
                    values[c].clear();
                } else if (defined[c].oracleType == zelvar::oci::otRaw ||
                           defined[c].oracleType == zelvar::oci::otBlob ||
                           defined[c].oracleType == zelvar::oci::otLongRaw) {
                    // Binary values are shown as hexadecimal digits in upper case, two to a byte,
                    // which is the width the layout counts on for them.
                    values[c] = QString::fromLatin1(QByteArray(cell.data, cell.size).toHex().toUpper());
                } else {
                    values[c] = QString::fromUtf8(cell.data, cell.size);
                    if (defined[c].oracleType == zelvar::oci::otClob ||
                        defined[c].oracleType == zelvar::oci::otLong)
                        values[c].truncate(layout_.longWidth);
                }
            }
            const QStringList lines = layout.rowLines(values, nulls);
            // A new page begins with the first row and whenever the next row wouldn't fit whole,
            // so a row isn't split to fill a page. With a page size of 14, one blank line and two
            // heading lines, 14 - 3 = 11 one-line rows fit. A page size of 0 prints no headings at
            // all.
            if (pageSize_ > 0 && (rows == 0 || pageLines + lines.size() > pageSize_)) {
                for (int i = 0; i < newPage_; ++i)
                    writeLine();
                pageLines = newPage_;
                if (heading_) {
                    for (const QString& h : heading)
                        writeLine(h);
                    pageLines += static_cast<int>(heading.size());
                }
            }
            for (const QString& l : lines)
                writeLine(l);
            pageLines += static_cast<int>(lines.size());
            ++rows;
        }
    }
    // Nothing has been printed yet in this case, headings included, since they are written with
    // the first row.
    if (rows == 0) {
        if (feedback_) {
            writeLine();
            writeLine(QStringLiteral("no rows selected"));
            writeLine();
        }
        return;
    }
    // With a limit of 6, five rows give no count while six do. The test against 0 is needed
    // because any row count would pass a limit of 0.
    const bool feedback = feedback_ > 0 && rows >= static_cast<uint64_t>(feedback_);
    if (pageSize_ > 0 || feedback) writeLine();
    if (feedback) {
        writeLine(rows == 1 ? QStringLiteral("1 row selected.")
                            : QStringLiteral("%1 rows selected.").arg(rows));
        writeLine();
    }
}

QString SqlPlusRunner::feedbackOf(const QStringList& w, uint64_t rows) const
{
    // w holds the upper-cased leading words of the statement. DML needs only the first, the others
    // need enough words to reach the object's kind.
    const QString verb = w.value(0);
    auto counted = [rows](QStringView done) {
        QString t = QString::number(rows);
        t.reserve(t.size() + 6 + done.size());
        return t.append(rows == 1 ? QStringView(u" row ") : QStringView(u" rows ")).append(done).append(u'.');
    };
    // one row, the common case of a script's statements, without building the text
    if (verb == QLatin1String("INSERT"))
        return rows == 1 ? QStringLiteral("1 row created.") : counted(u"created");
    if (verb == QLatin1String("UPDATE"))
        return rows == 1 ? QStringLiteral("1 row updated.") : counted(u"updated");
    if (verb == QLatin1String("DELETE"))
        return rows == 1 ? QStringLiteral("1 row deleted.") : counted(u"deleted");
    if (verb == QLatin1String("MERGE"))
        return rows == 1 ? QStringLiteral("1 row merged.") : counted(u"merged");
    if (verb == QLatin1String("BEGIN") || verb == QLatin1String("DECLARE"))
        return QStringLiteral("PL/SQL procedure successfully completed.");
    if (verb == QLatin1String("CREATE") || verb == QLatin1String("DROP") || verb == QLatin1String("ALTER")) {
        const QString done = verb == QLatin1String("CREATE") ? QStringLiteral("created")
                             : verb == QLatin1String("DROP") ? QStringLiteral("dropped")
                                                             : QStringLiteral("altered");
        // Words that may stand between the verb and the kind of object. "CREATE OR REPLACE FORCE
        // VIEW V" skips three of them and gives "View created."
        static const QStringList skip = {
            "OR",      "REPLACE", "UNIQUE",      "BITMAP",         "GLOBAL",  "TEMPORARY", "FORCE",
            "NOFORCE", "PUBLIC",  "EDITIONABLE", "NONEDITIONABLE", "PRIVATE", "SHARED"};
        qsizetype i = 1;
        while (i < w.size() && skip.contains(w[i]))
            ++i;
        QString object = w.value(i);
        const QString next = w.value(i + 1);
        // Kinds named by two words are joined, so a package body is not reported as a package.
        if ((object == QLatin1String("PACKAGE") || object == QLatin1String("TYPE")) &&
            next == QLatin1String("BODY"))
            object += QLatin1String(" BODY");
        else if (object == QLatin1String("DATABASE") && next == QLatin1String("LINK"))
            object += QLatin1String(" LINK");
        else if (object == QLatin1String("MATERIALIZED") && next == QLatin1String("VIEW"))
            object += QLatin1String(" VIEW");
        if (object.isEmpty()) return QStringLiteral("Statement processed.");
        return capitalized(object) + u' ' + done + u'.';
    }
    static const QHash<QString, QString> fixed = {
        {"TRUNCATE", "Table truncated."},   {"COMMIT", "Commit complete."},
        {"ROLLBACK", "Rollback complete."}, {"SAVEPOINT", "Savepoint created."},
        {"GRANT", "Grant succeeded."},      {"REVOKE", "Revoke succeeded."},
        {"COMMENT", "Comment created."},    {"RENAME", "Table renamed."},
        {"EXPLAIN", "Explained."},          {"LOCK", "Table(s) Locked."},
        {"ANALYZE", "Table analyzed."},     {"AUDIT", "Audit succeeded."},
        {"NOAUDIT", "Noaudit succeeded."},  {"CALL", "Call completed."},
        {"PURGE", "Recyclebin purged."},    {"FLASHBACK", "Flashback complete."}};
    if (verb == QLatin1String("SET"))
        return w.value(1) == QLatin1String("ROLE") ? QStringLiteral("Role set.")
                                                   : QStringLiteral("Transaction set.");
    return fixed.value(verb, QStringLiteral("Statement processed."));
}

void SqlPlusRunner::runStatement(const QStringList& lines, bool block)
{
    // Stored before anything can fail, so "/" can run the statement again after an error or after
    // connecting.
    buffer_ = lines;
    bufferIsBlock = block;
    // The lines as the buffer holds them: a statement's closing ";" is not part of it.
    for (const QString& v : std::as_const(verifyLines_))
        writeLine(!block && v.endsWith(u';') ? v.chopped(1) : v);
    verifyLines_.clear();
    if (!requireConnection()) return;
    const QString text = lines.join(u'\n');
    QElapsedTimer timer;
    if (timing_) timer.start();
    try {
        // Released and given back before an error is handled: WHENEVER SQLERROR EXIT may
        // end the connection.
        struct Taken {
            // Holds the statement for the length of the run and puts it back into statement_ on
            // each way out, a return or an exception included. The cursor is so used again by the
            // next statement. Since unwinding ends before the handler begins, statement_ is filled
            // again when sqlError closes the connection, and disconnect can release it first.
            std::unique_ptr<Statement>& slot;
            std::unique_ptr<Statement> st;
            ~Taken()
            {
                st->release();
                slot = std::move(st);
            }
        } taken{statement_, statement_ ? std::move(statement_) : std::make_unique<Statement>(db_.get())};
        Statement& st = *taken.st;
        TOCIParams params;
        if (!bindVariables(text, block, &params)) return;
        st.prepare(text);
        if (params.Count() > 0) st.bind(params);
        st.execute();
        // Only a block can change its variables. The values go back into variables_ as text, so
        // PRINT and later statements see them, and NULL becomes a null string.
        if (params.Count() > 0 && block) {
            st.readOutputs(params);
            for (int i = 0; i < params.Count(); ++i) {
                const TOCIParam* p = params.Items(i);
                BindVariable* v = findVariable(p->Name);
                if (!v) continue;
                if (p->IsNull())
                    v->value = QString();
                else if (isNumberType(v->type))
                    v->value = numberText(p->AsFloat());
                else
                    v->value = p->AsString();
            }
        }
        if (st.type() == zelvar::oci::OCI_STMT_SELECT) {
            printQuery(st);
            printServerOutput();
        } else {
            // the feedback of a DML statement needs its first word alone
            QStringList w = leadingWords(text, 1);
            // For DML the first word is enough; other statements are read again for eight, which
            // spares the common case the longer search.
            if (!isStatementVerb(w.value(0))) w = leadingWords(text, 8);
            QString feedback = feedbackOf(w, st.rowCount());
            // May replace the message by a warning when the object was created with errors.
            if (w.value(0) == QLatin1String("CREATE")) noteCompiled(w, &feedback);
            // What the statement printed on the server is shown ahead of its feedback.
            printServerOutput();
            if (feedback_) {
                writeLine();
                writeLine(feedback);
                writeLine();
            }
            const QString verb = w.value(0);
            // The session's date format may have changed, so the date width is measured again.
            if (verb == QLatin1String("ALTER") && w.value(1) == QLatin1String("SESSION"))
                readSessionFormats();
            // A block counts as a change because its text doesn't show whether it altered data.
            // The commit stands inside the try, so an error in it is reported like one of the
            // statement.
            if (autoCommit_ && (verb == QLatin1String("INSERT") || verb == QLatin1String("UPDATE") ||
                                verb == QLatin1String("DELETE") || verb == QLatin1String("MERGE") || block)) {
                Statement commit(db_.get());
                commit.prepare(QStringLiteral("COMMIT"));
                commit.execute();
                if (feedback_) {
                    writeLine(QStringLiteral("Commit complete."));
                    writeLine();
                }
            }
        }
    } catch (const EOCINativeError& e) {
        // Lines the statement had printed before it failed are still shown, ahead of the error.
        printServerOutput();
        printError(text, e.ErrorPos(), e.Message());
        if (timing_) writeElapsed(timer.elapsed());
        // Comes last, because it may end the run and close the connection.
        sqlError(e.ErrorCode());
        return;
    } catch (const EDatabaseError& e) {
        writeLine(e.Message());
        writeLine();
        // This error carries no server code here, so 0 is stored, though WHENEVER still applies.
        sqlError(0);
        return;
    }
    if (timing_) writeElapsed(timer.elapsed());
}

void SqlPlusRunner::writeElapsed(qint64 ms)
{
    // Counts in hundredths of a second and drops the rest: 83456 ms is 8345 hundredths, shown as
    // 00:01:23.45.
    const qint64 cs = ms / 10;
    writeLine(QStringLiteral("Elapsed: %1:%2:%3.%4")
                  .arg(cs / 360000, 2, 10, QLatin1Char('0'))
                  .arg(cs / 6000 % 60, 2, 10, QLatin1Char('0'))
                  .arg(cs / 100 % 60, 2, 10, QLatin1Char('0'))
                  .arg(cs % 100, 2, 10, QLatin1Char('0')));
}

void SqlPlusRunner::noteCompiled(const QStringList& words, QString* feedback)
{
    static const QStringList code = {"PROCEDURE", "FUNCTION", "PACKAGE", "TRIGGER", "TYPE", "VIEW"};
    // Looks for the first word that names a kind of stored code. A CREATE of something else, such
    // as a table, ends here and leaves both the feedback and the object for SHOW ERRORS unchanged.
    qsizetype i = 1;
    while (i < words.size() && !code.contains(words[i]))
        ++i;
    if (i >= words.size()) return;
    QString type = words[i];
    qsizetype nameAt = i + 1;
    if ((type == QLatin1String("PACKAGE") || type == QLatin1String("TYPE")) &&
        words.value(i + 1) == QLatin1String("BODY")) {
        type += QLatin1String(" BODY");
        ++nameAt;
    }
    QString name = words.value(nameAt);
    QString owner = user_;
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0) {
        owner = name.left(dot);
        name = name.mid(dot + 1);
    }
    owner.remove(u'"');
    name.remove(u'"');
    lastCompiled_[0] = type;
    // The owner is kept only if it isn't the connected user; showErrors splits such a name again
    // at the point.
    lastCompiled_[1] = owner == user_ ? name : owner + u'.' + name;
    const QList<QStringList> rows =
        queryRows(QStringLiteral("SELECT COUNT(*) FROM ALL_ERRORS WHERE OWNER=%1 AND NAME=%2 AND TYPE=%3")
                      .arg(literal(owner), literal(name), literal(type)));
    // The server accepts code that doesn't compile without raising an error, so the error view is
    // asked and the feedback replaced.
    if (!rows.isEmpty() && rows.first().value(0).toInt() > 0)
        *feedback = QStringLiteral("Warning: %1 created with compilation errors.").arg(capitalized(type));
}

// --- bind variables -------------------------------------------------------------------

SqlPlusRunner::BindVariable* SqlPlusRunner::findVariable(const QString& name)
{
    // The result points into variables_, so it should be used before another variable is added. An
    // undeclared name gives null.
    const QString key = upperName(name);
    for (BindVariable& v : variables_)
        if (v.name == key) return &v;
    return nullptr;
}

bool SqlPlusRunner::bindVariables(const QString& text, bool block, TOCIParams* params)
{
    // In CREATE text a colon can stand for something else, such as :NEW in a trigger, so nothing
    // is bound there.
    if (leadingWords(text, 1).value(0) == QLatin1String("CREATE")) return true;
    const QStringList names = zelvar::oci::scanParamNames(text);
    for (const QString& name : names) {
        const BindVariable* v = findVariable(name);
        if (!v) {
            // a statement naming a variable that was never declared is not sent
            writeLine(QStringLiteral("SP2-0552: Bind variable \"%1\" not declared.").arg(upperName(name)));
            return false;
        }
        const bool number = isNumberType(v->type);
        const bool lob = v->type.endsWith(QLatin1String("CLOB"));
        // Only a block binds its variables in both directions; a plain statement just reads them.
        // A variable without a value has no value set on its parameter.
        TOCIParam* p = params->CreateParam(number ? ftFloat
                                           : lob  ? ftOraClob
                                                  : ftString,
                                           name, block ? ptInputOutput : ptInput);
        // The declared length is set so that a block has a size to return a longer text in than
        // the one sent.
        p->Size = v->size;
        if (!v->value.isNull()) {
            if (number)
                p->SetAsFloat(v->value.toDouble());
            else
                p->SetAsString(v->value);
        }
    }
    return true;
}

void SqlPlusRunner::variableCommand(const QString& args)
{
    auto show = [this](const BindVariable& v) {
        writeLine(QStringLiteral("variable   %1").arg(v.name));
        const bool sized = v.type.contains(QLatin1String("CHAR")) && !v.type.endsWith(QLatin1String("CLOB"));
        writeLine(QStringLiteral("datatype   %1")
                      .arg(sized ? QStringLiteral("%1(%2)").arg(v.type).arg(v.size) : v.type));
    };
    QString text = args.trimmed();
    if (text.isEmpty()) {
        for (qsizetype i = 0; i < qsizetype(variables_.size()); ++i) {
            if (i > 0) writeLine();
            show(variables_[size_t(i)]);
        }
        return;
    }
    QString rest;
    const QString name = zelvar::components::sqlPlusFirstWord(text, &rest);
    QString type = rest.trimmed().toUpper();
    // With blanks and tabs gone, "VARCHAR2 (10 CHAR)" and "varchar2(10char)" are both read as
    // "VARCHAR2(10CHAR)".
    type.remove(u' ');
    type.remove(u'\t');
    if (type.isEmpty()) {
        if (const BindVariable* v = findVariable(name))
            show(*v);
        else
            writeLine(QStringLiteral("SP2-0553: Illegal variable name \"%1\".").arg(name));
        return;
    }
    auto usage = [this] {
        writeLine(QStringLiteral("Usage: VAR[IABLE] [ <variable> [ NUMBER | CHAR | CHAR (n [CHAR|BYTE]) |"));
        writeLine(QStringLiteral("                    VARCHAR2 (n [CHAR|BYTE]) | NCHAR | NCHAR (n) |"));
        writeLine(QStringLiteral("                    NVARCHAR2 (n) | CLOB | NCLOB | BINARY_FLOAT |"));
        writeLine(QStringLiteral("                    BINARY_DOUBLE ] ]"));
    };
    // A name begins with a letter or a double quote and goes on with letters, digits, "_", "$",
    // "#" or quotes; an empty one is refused.
    bool nameOk = !name.isEmpty() && (name[0].isLetter() || name.startsWith(u'"'));
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'"')) nameOk = false;
    if (!nameOk) {
        writeLine(QStringLiteral("SP2-0553: Illegal variable name \"%1\".").arg(name));
        return;
    }
    BindVariable v;
    v.name = upperName(name);
    const qsizetype open = type.indexOf(u'(');
    QString base = open < 0 ? type : type.left(open);
    int size = 0;
    if (open >= 0) {
        if (!type.endsWith(u')')) return usage();
        QString inner = type.mid(open + 1, type.size() - open - 2);
        // The unit is accepted but not kept: "10CHAR" and "10BYTE" both give 10.
        if (inner.endsWith(QLatin1String("CHAR")))
            inner.chop(4);
        else if (inner.endsWith(QLatin1String("BYTE")))
            inner.chop(4);
        bool ok = false;
        size = inner.toInt(&ok);
        if (!ok || size < 1) return usage();
    }
    struct Type {
        const char* name;
        bool sized;    // takes a length
        int byDefault; // the length without one; 0: a length is required
        int most;
    };
    static const Type types[] = {
        {"NUMBER", false, 0, 0},      {"CHAR", true, 1, 2000},       {"NCHAR", true, 1, 1000},
        {"VARCHAR2", true, 0, 32767}, {"NVARCHAR2", true, 0, 16383}, {"CLOB", false, 0, 0},
        {"NCLOB", false, 0, 0},       {"BINARY_FLOAT", false, 0, 0}, {"BINARY_DOUBLE", false, 0, 0}};
    const Type* found = nullptr;
    for (const Type& t : types)
        if (base == QLatin1String(t.name)) found = &t;
    // Refuses an unknown type, a length on a type that takes none, and a missing length where
    // there is no default. "CHAR" alone passes with length 1, "VARCHAR2" alone doesn't.
    if (!found || (!found->sized && open >= 0) || (found->sized && open < 0 && found->byDefault == 0))
        return usage();
    if (found->sized) {
        if (size == 0) size = found->byDefault;
        if (size > found->most) {
            writeLine(QStringLiteral("Bind variable length cannot exceed %1 characters.").arg(found->most));
            return;
        }
    }
    v.type = QString::fromLatin1(found->name);
    v.size = size;
    // declared again: the old value goes, as the tool does when a type changes
    if (BindVariable* old = findVariable(v.name))
        *old = v;
    else
        variables_.push_back(v);
}

void SqlPlusRunner::printCommand(const QString& args)
{
    // Without names all variables are printed, in the order they were declared. An unknown name is
    // reported and the rest still follow.
    QStringList names = commandWords(args);
    if (names.isEmpty())
        for (const BindVariable& v : variables_)
            names << v.name;
    for (const QString& name : std::as_const(names)) {
        // The colon that marks a variable in a statement may be written here too.
        const BindVariable* v = findVariable(name.startsWith(u':') ? name.mid(1) : name);
        if (!v) {
            writeLine(QStringLiteral("SP2-0552: Bind variable \"%1\" not declared.")
                          .arg(upperName(name.startsWith(u':') ? name.mid(1) : name)));
            continue;
        }
        // The variable is described as if it were the one column of a query, so PRINT follows the
        // same widths, COLUMN settings and headings as a result row.
        ColumnDescription c;
        c.name = v->name;
        if (isNumberType(v->type)) {
            c.oracleType = zelvar::oci::otNumber;
        } else if (v->type.endsWith(QLatin1String("CLOB"))) {
            c.oracleType = zelvar::oci::otClob;
        } else {
            c.oracleType =
                v->type.endsWith(QLatin1String("CHAR")) ? zelvar::oci::otChar : zelvar::oci::otVarchar2;
            c.dataSize = v->size;
        }
        const QueryLayout layout({c}, columns_, layout_);
        for (int i = 0; i < newPage_; ++i)
            writeLine();
        if (heading_)
            for (const QString& h : layout.headingLines())
                writeLine(h);
        QString value = v->value;
        if (c.oracleType == zelvar::oci::otClob && !value.isNull()) value.truncate(layout_.longWidth);
        // The null flag comes from the stored value, so SET NULL text appears for a variable that
        // has none.
        for (const QString& l : layout.rowLines({value}, {v->value.isNull()}))
            writeLine(l);
        writeLine();
    }
}

// --- the run --------------------------------------------------------------------------

int SqlPlusRunner::run(const QString& logon, const QString& script, const QStringList& scriptArguments)
{
    if (!silent) {
        writeLine();
        writeLine(QStringLiteral("SQL*Plus: Release 1.0.0.0.0 - Production on %1")
                      .arg(QLocale::c().toString(QDateTime::currentDateTime(),
                                                 QStringLiteral("ddd MMM d HH:mm:ss yyyy"))));
        writeLine();
    }
    defines_.insert(QStringLiteral("_DATE"),
                    QDate::currentDate().toString(QStringLiteral("dd-MMM-yy")).toUpper());
    // /NOLOG in any case, or no logon at all, starts without a connection; statements then answer
    // that there is none.
    if (!logon.isEmpty() && logon.compare(QLatin1String("/NOLOG"), Qt::CaseInsensitive) != 0) {
        connect(logon, true);
        // A logon given at the start must succeed: the run ends with 1 before any script is
        // opened, so a script doesn't go on without its database.
        if (!db_) {
            writeLine(QStringLiteral("SP2-0751: Unable to connect to the database.  Exiting SQL*Plus"));
            flush();
            return 1;
        }
        if (!silent) {
            writeLine(QStringLiteral("Connected to:"));
            writeLine(banner_);
            writeLine();
        }
        if (exit_.requested) return exit_.code;
    }
    if (!script.isEmpty()) {
        // The path and the arguments are quoted because startScript splits the line into words
        // again; a path with blanks would otherwise fall apart.
        QString call = QStringLiteral("@") + zelvar::components::quoteCommandArgument(script);
        for (const QString& a : scriptArguments)
            call += u' ' + zelvar::components::quoteCommandArgument(a);
        startScript(call, false);
    }
    // Ends on EXIT, on an error that WHENEVER turns into an exit, or when neither a script nor the
    // input has a line left. A script given at the start doesn't end the run by itself: the input
    // is read after it.
    while (!exit_.requested) {
        QString line;
        bool fromScript = false;
        if (!nextLine(&line, &fromScript)) break;
        handleLine(line, fromScript);
        // What a command wrote is shown before the next one runs where someone may watch it come
        // (a terminal, or the pipe of the program's console); a file gets it in blocks.
        if (liveOutput_) flush();
    }
    // exitCommand has already closed the session and the spool. An end of input without EXIT comes
    // here instead, commits and keeps the exit code as it stands; output is switched back from
    // script mode so that TERMOUT OFF doesn't hide the closing message.
    if (!exit_.requested) {
        scriptOutput_ = false;
        endOfRun(true);
    }
    flush();
    return exit_.code;
}

} // namespace zelvar::tools
