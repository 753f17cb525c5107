#include "platform/ExplainPlanFile.h"

#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

using namespace zelvar::platform;

namespace {

const QString kSqlMark = QStringLiteral("[SQL]");
const QString kPlanMark = QStringLiteral("[EXPLAN]");
const QString kEndMark = QStringLiteral("[END]");

// A text field of a plan row as written: as stored, unless a "," inside it (or a
// leading double quote) would shift the fields after it; such a text is written in
// double quotes with its quotes doubled. Line breaks would split the row and become
// blanks.
QString planTextField(const QString& text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!s.contains(QLatin1Char(',')) && !s.startsWith(QLatin1Char('"'))) return s;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

int32_t planNumber(const QString& text, int line)
{
    bool ok = false;
    const int32_t value = text.toInt(&ok, 10);
    if (!ok) throw EConvertError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(text), line);
    return value;
}

} // namespace

int PlanOperationKind(const QString& Operation)
{
    struct Kind {
        const char* operation;
        int kind;
    };
    static const Kind kinds[] = {
        {"FILTER", 1}, {"SORT", 2},         {"VIEW", 3},      {"TABLE ACCESS", 4}, {"FIXED TABLE", 4},
        {"INDEX", 5},  {"NESTED LOOPS", 6}, {"UNION-ALL", 7}, {"MERGE JOIN", 8},   {"HASH JOIN", 9}};
    for (const Kind& k : kinds)
        if (Operation == QLatin1String(k.operation)) return k.kind;
    return 0;
}

void SaveExplainPlanFile(const QString& FileName, const QStringList& Lines, const QList<TExplainRow>& Rows)
{
    QStringList out;
    out.reserve(Lines.size() + Rows.size() + 3);
    out << kSqlMark;
    out += Lines;
    out << kPlanMark;
    for (const TExplainRow& r : Rows)
        out << planRowLine(r);
    out << kEndMark;
    saveSjisLines(FileName, out);
}

namespace zelvar::platform {

EPlanFileError::EPlanFileError(const QString& message, int line)
    : std::runtime_error(message.toStdString()), line_(line)
{
}

QString planRowLine(const TExplainRow& r)
{
    QString line;
    for (const QString* text :
         {&r.StatementId, &r.Operation, &r.Options, &r.ObjectOwner, &r.ObjectName, &r.Optimizer})
        line += planTextField(*text) + QLatin1Char(',');
    for (int32_t number : {r.Id, r.ParentId, r.Position, r.Cost, r.Bytes, r.Cardinality})
        line += QString::number(number) + QLatin1Char(',');
    line += planTextField(r.PartitionStart) + QLatin1Char(',');
    line += planTextField(r.PartitionStop) + QLatin1Char(',');
    return line;
}

QString nextPlanField(QString& line)
{
    if (line.startsWith(QLatin1Char('"'))) {
        QString field;
        for (qsizetype i = 1; i < line.size(); ++i) {
            if (line[i] != QLatin1Char('"')) {
                field += line[i];
                continue;
            }
            if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += QLatin1Char('"');
                ++i;
                continue;
            }
            // The closing quote: a separator (or the end) must follow.
            if (i + 1 == line.size()) {
                line.clear();
                return field;
            }
            if (line[i + 1] == QLatin1Char(',') || line[i + 1] == QLatin1Char(';')) {
                line.remove(0, i + 2);
                return field;
            }
            break;
        }
    }
    qsizetype sep = line.indexOf(QLatin1Char(','));
    if (sep < 0) sep = line.indexOf(QLatin1Char(';'));
    if (sep < 0) return {};
    const QString field = line.left(sep);
    line.remove(0, sep + 1);
    return field;
}

bool ReadExplainPlanFile(const QString& FileName, QStringList& SqlLines, QList<TExplainRow>& Rows)
{
    return ReadExplainPlanLines(loadTextLines(FileName), SqlLines, Rows);
}

bool ReadExplainPlanLines(const QStringList& lines, QStringList& SqlLines, QList<TExplainRow>& Rows)
{
    if (lines.isEmpty() || lines.first() != kSqlMark) return false;
    // Plan rows always end with ",", so the last "[EXPLAN]" line is the separator even
    // when the statement itself holds such a line.
    const qsizetype planMark = lines.lastIndexOf(kPlanMark);
    const qsizetype sqlEnd = planMark < 0 ? lines.size() : planMark;
    QList<TExplainRow> rows;
    for (qsizetype i = planMark < 0 ? lines.size() : planMark + 1; i < lines.size(); ++i) {
        if (lines[i] == kEndMark) break;
        const int lineNo = int(i + 1);
        QString line = lines[i];
        TExplainRow r;
        r.StatementId = cutToSjisBytes(nextPlanField(line), 30);
        r.Operation = cutToSjisBytes(nextPlanField(line), 30);
        r.Options = cutToSjisBytes(nextPlanField(line), 255);
        r.ObjectOwner = cutToSjisBytes(nextPlanField(line), 30);
        r.ObjectName = cutToSjisBytes(nextPlanField(line), 30);
        r.Optimizer = cutToSjisBytes(nextPlanField(line), 255);
        r.Id = planNumber(nextPlanField(line), lineNo);
        r.ParentId = planNumber(nextPlanField(line), lineNo);
        r.Position = planNumber(nextPlanField(line), lineNo);
        r.Cost = planNumber(nextPlanField(line), lineNo);
        r.Bytes = planNumber(nextPlanField(line), lineNo);
        r.Cardinality = planNumber(nextPlanField(line), lineNo);
        r.PartitionStart = cutToSjisBytes(nextPlanField(line), 255);
        r.PartitionStop = cutToSjisBytes(nextPlanField(line), 255);
        // A row hangs under the row at the list position its parent id names, which
        // must already be there; the first row of a tree has id 0 and no parent.
        if (r.Id != 0 && (r.ParentId < 0 || r.ParentId >= rows.size()))
            throw EPlanFileError(QStringLiteral("親 ID %1 の行がありません。").arg(r.ParentId), lineNo);
        rows.append(r);
    }
    SqlLines = lines.mid(1, sqlEnd - 1);
    Rows = rows;
    return true;
}

} // namespace zelvar::platform
