/*
 * Walks an export dump record by record and writes a script from it: table definitions,
 * constraints and row counts as REM lines, index statements as lines that can be run.
 * writeIndexFile works as a small state machine. A CONNECT record sets the target schema, a TABLE
 * record decides whether the table is wanted, and a tag record announces that the next line is a
 * statement of that kind. ScriptWriter encodes each line for the console and turns a short write
 * into a DumpError.
 */
#include "tools/IndexFile.h"

#include "components/ConsoleRunner.h"
#include "tools/DumpFormat.h"
#include "tools/ImportRunner.h"
#include "tools/ToolQueries.h"

#include <QIODevice>
#include <QProcessEnvironment>

namespace zelvar::tools {

namespace {

// The width of a REM line's text.
constexpr qsizetype kRemarkWidth = 72;

class ScriptWriter {
public:
    explicit ScriptWriter(QIODevice& out)
        : out_(out), encoding_(components::consoleEncoding(QProcessEnvironment::systemEnvironment()))
    {
    }
    void line(const QString& text)
    {
        // The line end is encoded with the text, and the byte count is compared so that a partly
        // written line ends the run.
        const QByteArray bytes = components::encodeConsoleText(text + u'\n', encoding_);
        if (out_.write(bytes) != bytes.size()) throw DumpError("error in writing to the index file");
    }
    // The statement as comments, cut into lines at blanks where it can be.
    void remark(const QString& statement)
    {
        QString rest = statement + QStringLiteral(" ;");
        while (rest.size() > kRemarkWidth) {
            // The search starts at index 72, so a blank there still gives a line of exactly 72
            // characters.
            qsizetype cut = rest.lastIndexOf(u' ', kRemarkWidth);
            if (cut <= 0) cut = kRemarkWidth;
            line(QStringLiteral("REM  ") + rest.left(cut));
            rest = rest.mid(cut).trimmed();
        }
        line(QStringLiteral("REM  ") + rest);
    }

private:
    QIODevice& out_;
    components::ConsoleEncoding encoding_;
};

QString unquoted(const QString& text)
{
    QString t = text.trimmed();
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"')) t = t.mid(1, t.size() - 2);
    t.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return t;
}

// The schema a dump's schema goes to, as the import would take it; empty when it is passed over.
QString targetSchema(const ImportJob& job, const QString& self, const QString& source)
{
    // fromUsers and toUsers pair up by position: with A, B against X alone, A goes to X and B
    // keeps its own name.
    if (!job.fromUsers.isEmpty()) {
        const qsizetype at = job.fromUsers.indexOf(source);
        if (at < 0) return {};
        return at < job.toUsers.size() ? job.toUsers[at] : source;
    }
    return job.full || source == self ? source : QString();
}

} // namespace

void writeIndexFile(const ImportJob& job, const QString& self, DumpReader& in, QIODevice& out)
{
    ScriptWriter script(out);
    QString target, connected, line, pendingTag, pendingName, table;
    bool wanted = false, rowsFollow = false;
    qsizetype width = 0;
    while (true) {
        // Row data has to be taken through the row calls before readLine is used again, so this
        // test comes first.
        if (rowsFollow && pendingTag.isEmpty() && in.atRows()) {
            rowsFollow = false;
            in.readRowsStart();
            if (!wanted) {
                in.skipRows();
                continue;
            }
            qint64 rows = 0;
            QByteArray value;
            // The values are read to move past them; the count is what reaches the script.
            for (; in.nextRow(); ++rows)
                for (qsizetype c = 0; c < width; ++c)
                    in.readValue(&value);
            script.line(QStringLiteral("REM  ... %1 rows").arg(rows));
            continue;
        }
        if (!in.readLine(&line)) break;
        if (!pendingTag.isEmpty()) {
            const QString tag = pendingTag;
            pendingTag.clear();
            if (target.isEmpty() || !tableWanted(job.tables, pendingName)) continue;
            if (tag == QLatin1String("INDEX") && job.indexes) {
                // CONNECT is written just before a schema's first index, so a schema without
                // wanted indexes leaves no such line.
                if (connected != target) {
                    script.line(QStringLiteral("CONNECT %1;").arg(target));
                    connected = target;
                }
                script.line(line + QStringLiteral(" ;"));
            } else if ((tag == QLatin1String("CONSTRAINT") || tag == QLatin1String("REFCONSTRAINT")) &&
                       job.constraints) {
                script.remark(line);
            }
            continue;
        }
        if (line.startsWith(QLatin1String("CONNECT "))) {
            target = targetSchema(job, self, line.mid(8));
            wanted = false;
            continue;
        }
        if (line.startsWith(QLatin1String("TABLE \""))) {
            table = unquoted(line.mid(6));
            wanted = !target.isEmpty() && tableWanted(job.tables, table);
            continue;
        }
        if (line.startsWith(QLatin1String("COLUMNS "))) {
            // One character per column follows the keyword and its blank, so "COLUMNS NNC" would
            // give a width of 3.
            width = line.size() - 8;
            continue;
        }
        if (line.startsWith(QLatin1String("INSERT INTO "))) {
            rowsFollow = true;
            continue;
        }
        if (line.startsWith(QLatin1String("CREATE TABLE ")) ||
            line.startsWith(QLatin1String("CREATE GLOBAL TEMPORARY TABLE "))) {
            if (wanted) script.remark(line);
            continue;
        }
        if (line.startsWith(QLatin1String("GRANTOR \""))) continue; // who made the next grant
        // a tag: its kind and the quoted name of what the next line's statement makes
        const qsizetype space = line.indexOf(u' ');
        // A tag is an upper-case word, one blank and a quote, as in INDEX "EMP"; whatever does not
        // fit ends the run as damage.
        if (space > 0 && line.size() > space + 1 && line.at(space + 1) == u'"' &&
            line.left(space).toUpper() == line.left(space)) {
            pendingTag = line.left(space);
            pendingName = unquoted(line.mid(space + 1));
            // only statements that belong to a table name one
            if (pendingTag != QLatin1String("INDEX") && pendingTag != QLatin1String("CONSTRAINT") &&
                pendingTag != QLatin1String("REFCONSTRAINT"))
                pendingName.clear();
            continue;
        }
        throw DumpError("export file damaged: unknown record");
    }
    // A tag promises one more line, so a dump that ends right after it was cut off.
    if (!pendingTag.isEmpty()) throw DumpError("abnormal end of export file");
}

} // namespace zelvar::tools
