/*
 * Prepares script statements for execution and turns a list of script files into one merged script
 * or a shell command file. A statement passes through scriptStatementLines, which strips trailing
 * blanks and a terminator; whether a closing semicolon goes depends on isPlSqlText, which judges
 * the statement by its first words alone. The merged script and the command file are first built
 * as lists of lines and then written by separate save functions. The command file's logon and
 * program path come from the global settings at the moment its lines are built.
 */
#include "shell/ScriptRunnerFiles.h"

#include "core/Settings.h"
#include "core/SettingsTools.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace zelvar::shell {

namespace {

// The first `count` words of a text, words being separated by white space (as the text's
// simplified form split at its blanks has them), without looking at the rest of it.
QStringList firstWords(QStringView text, int count)
{
    QStringList words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (words.size() < count) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i == n) break;
        const qsizetype start = i;
        while (i < n && !text[i].isSpace())
            ++i;
        words << text.mid(start, i - start).toString();
    }
    return words;
}

// The statement's first words, upper-cased, with leading comments and blank lines left out.
QStringList leadingWords(const QStringList& lines, int count)
{
    // Collects text only until enough words are found, so a long statement costs no more than its
    // head. The inComment flag outlives the line loop because a block comment may span lines.
    QString text;
    bool inComment = false;
    for (const QString& line : lines) {
        QString rest = line;
        while (!rest.isEmpty()) {
            if (inComment) {
                const qsizetype end = rest.indexOf(QLatin1String("*/"));
                if (end < 0) {
                    rest.clear();
                    break;
                }
                rest = rest.mid(end + 2);
                inComment = false;
                continue;
            }
            const QString trimmed = rest.trimmed();
            if (trimmed.startsWith(QLatin1String("--"))) {
                rest.clear();
            } else if (trimmed.startsWith(QLatin1String("/*"))) {
                rest = trimmed.mid(2);
                inComment = true;
            } else {
                break;
            }
        }
        // The added blank keeps the last word of one line from running into the first word of the
        // next.
        text += rest + QLatin1Char(' ');
        const QStringList words = firstWords(text, count);
        if (words.size() >= count) return words;
    }
    return firstWords(text, count);
}

QString upperWord(const QStringList& words, int i)
{
    // An index past the end gives an empty string, so callers may probe positions without checking
    // the count.
    if (i >= words.size()) return {};
    const QString w = words[i].toUpper();
    // "BEGIN" may be followed directly by a statement or a comment without a blank: the
    // word is its leading run of letters A to Z and underscores.
    qsizetype n = 0;
    while (n < w.size() && ((w[n] >= u'A' && w[n] <= u'Z') || w[n] == u'_'))
        ++n;
    return w.left(n);
}

} // namespace

bool isPlSqlText(const QStringList& lines)
{
    // Five words cover the longest prefix examined: CREATE OR REPLACE EDITIONABLE PROCEDURE puts
    // the unit at index 4.
    const QStringList words = leadingWords(lines, 5);
    const QString first = upperWord(words, 0);
    if (first == QLatin1String("BEGIN") || first == QLatin1String("DECLARE")) return true;
    if (first != QLatin1String("CREATE")) return false;
    int i = 1;
    if (upperWord(words, i) == QLatin1String("OR") && upperWord(words, i + 1) == QLatin1String("REPLACE"))
        i += 2;
    const QString edition = upperWord(words, i);
    if (edition == QLatin1String("EDITIONABLE") || edition == QLatin1String("NONEDITIONABLE")) ++i;
    static const QStringList units = {QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"),
                                      QStringLiteral("PACKAGE"),   QStringLiteral("TYPE"),
                                      QStringLiteral("TRIGGER"),   QStringLiteral("LIBRARY")};
    return units.contains(upperWord(words, i));
}

namespace {

bool isBlank(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

QStringList scriptStatementLines(const TScriptStatement& statement)
{
    // Looked at through views: a statement whose last line needs no cut shares the split's
    // lines (the runner asks for every statement of a script).
    const QStringList& all = statement.Lines;
    qsizetype count = all.size();
    while (count > 0 && isBlank(all[count - 1]))
        --count;
    if (count == 0) return {};
    const QStringList lines = all.mid(0, count);
    const QString& lastLine = lines.last();
    QStringView last(lastLine);
    while (!last.isEmpty() && last.back().isSpace())
        last.chop(1);
    if (last.endsWith(u'/') && !last.endsWith(u"*/"))
        last.chop(1);
    else if (last.endsWith(u';') && !isPlSqlText(lines))
        last.chop(1);
    if (isBlank(last)) return lines.mid(0, count - 1);
    if (last.size() == lastLine.size()) return lines;
    // The view still points into the string held by lines, so the edit is made on a copy.
    QStringList cut = lines;
    cut.last() = last.toString();
    return cut;
}

QStringList mergedScriptLines(const QStringList& scripts)
{
    QStringList merged;
    for (const QString& script : scripts) {
        for (const QString& line : platform::loadTextLines(script))
            if (line != QLatin1String("/")) merged << line;
        // Added after an empty script too, so each script contributes one closing slash.
        merged << QStringLiteral("/");
    }
    return merged;
}

void saveMergedScripts(const QString& fileName, const QStringList& scripts)
{
    platform::saveSjisLines(fileName, mergedScriptLines(scripts));
}

QString shellQuote(const QString& word)
{
    QString quoted = word;
    // A single quote cannot appear inside a single-quoted shell word, so the word is closed, an
    // escaped quote added and the word reopened: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString commandFileLogon()
{
    QString logon = CurrentUser;
    const QString server = ServerNameOf(CurrentServer);
    if (!server.isEmpty()) logon += QLatin1Char('@') + server;
    const QString mode = CurrentConnectMode;
    // The default mode needs no suffix; sysdba gives user@server AS SYSDBA, which the caller
    // quotes as a single argument.
    if (!mode.isEmpty() && mode.compare(QLatin1String("Normal"), Qt::CaseInsensitive) != 0)
        logon += QStringLiteral(" AS ") + mode.toUpper();
    return logon;
}

QStringList commandFileLines(const QStringList& scripts, const CommandFileOptions& options)
{
    QStringList lines;
    lines << QStringLiteral("#!/bin/sh")
          << QStringLiteral("# Runs each script with the SQL tool; the tool asks for the password.")
          << QStringLiteral("pause() { printf '%s\\n' \"$1\"; read -r _ || true; }")
          << QStringLiteral("pause ") + shellQuote(QStringLiteral("コマンドを実行します。"));
    const QString program = shellQuote(OptSqlPlusPath.isEmpty() ? QStringLiteral("sqlplus") : OptSqlPlusPath);
    const QString logon = options.addLogon ? QLatin1Char(' ') + shellQuote(commandFileLogon()) : QString();
    // The generated lines do not test the tool's exit status, so a failing script does not keep
    // the following ones from running.
    for (const QString& script : scripts) {
        const QString name = QFileInfo(script).fileName();
        // The script's own directory is dropped. pathName is joined without a separator and must
        // therefore end with one: "/sql/" and "a.sql" give "/sql/a.sql". Without addPath the bare
        // name is resolved by the tool when the file is run.
        const QString path = options.addPath ? options.pathName + name : name;
        lines << program + logon + QLatin1Char(' ') + shellQuote(QLatin1Char('@') + path);
    }
    lines << QStringLiteral("pause ") + shellQuote(QStringLiteral("コマンドを実行しました。"));
    return lines;
}

void saveCommandFile(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    platform::saveFileBytes(fileName, bytes);
    // Executable for whoever may read it.
    QFileDevice::Permissions permissions = QFile::permissions(fileName) | QFileDevice::ExeOwner;
    // Read after the file is written, since the bits come from the file itself: 0644 becomes 0755,
    // while 0600 becomes 0700.
    if (permissions & QFileDevice::ReadGroup) permissions |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther) permissions |= QFileDevice::ExeOther;
    QFile::setPermissions(fileName, permissions);
}

} // namespace zelvar::shell
