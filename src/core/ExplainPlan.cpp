#include "core/ExplainPlan.h"

#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ObjectTypes.h"
#include "core/StrUtils.h"
#include "core/TextFiles.h"
#include "oci/OCIDataSet.h"

using namespace zelvar::core;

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
    return DoubleQuoteStr(s);
}

int32_t planNumber(const QString& text)
{
    bool ok = false;
    const int32_t value = text.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(text).toStdString());
    return value;
}

} // namespace

bool GetExplainPlan(const QStringList& Lines, const QString& PlanTable, const QString& StatementId,
                    QList<TExplainRow>& Rows)
{
    // Names from the settings go into the text only as a table name and as the body of
    // a string literal, so they cannot change what the statements do.
    const QString table = safeTableName(PlanTable);
    const QString id = literalBody(StatementId);
    bool refused = false;
    const bool read = runReader(2, QStringLiteral("実行計画取得(EXPLAIN PLAN)"), [&](TOCIQuery& q) {
        q.SQL.SetText(QStringLiteral("DELETE FROM %1 WHERE STATEMENT_ID='%2'").arg(table, id));
        q.ExecSQL();

        q.Close();
        QStringList explain = {QStringLiteral("EXPLAIN PLAN"),
                               QStringLiteral("SET STATEMENT_ID='%1'").arg(id),
                               QStringLiteral("INTO ") + table + QStringLiteral(" FOR")};
        explain += Lines;
        q.SQL.Assign(explain);
        if (q.ParamCount() > 0) {
            ShowMsg(
                QStringLiteral("実行計画の取得に失敗しました！\r\nSQL文に、バインド変数が含まれています。"),
                1);
            refused = true;
            return;
        }
        q.ExecSQL();

        q.Close();
        q.SQL.Assign({QStringLiteral("/* Zelvar */ SELECT STATEMENT_ID,OPERATION,OPTIONS,OBJECT_OWNER,"),
                      QStringLiteral("OBJECT_NAME,OBJECT_TYPE,OPTIMIZER,ID,PARENT_ID,POSITION,COST,BYTES,"
                                     "CARDINALITY,PARTITION_START,PARTITION_STOP"),
                      QStringLiteral("FROM %1 WHERE STATEMENT_ID='%2'").arg(table, id),
                      QStringLiteral("ORDER BY ID,PARENT_ID,POSITION")});
        q.Open();
        Rows.clear();
        for (; !q.Eof(); q.Next()) {
            TExplainRow r;
            r.StatementId = fixedText(fieldText(q, QStringLiteral("STATEMENT_ID")), 30);
            r.Operation = fixedText(fieldText(q, QStringLiteral("OPERATION")), 30);
            r.Options = fixedText(fieldText(q, QStringLiteral("OPTIONS")), 255);
            r.ObjectOwner = fixedText(fieldText(q, QStringLiteral("OBJECT_OWNER")), 30);
            r.ObjectName = fixedText(fieldText(q, QStringLiteral("OBJECT_NAME")), 30);
            r.ObjectType = fixedText(fieldText(q, QStringLiteral("OBJECT_TYPE")), 30);
            r.Optimizer = fixedText(fieldText(q, QStringLiteral("OPTIMIZER")), 255);
            r.Id = fieldInt(q, QStringLiteral("ID"));
            r.ParentId = fieldInt(q, QStringLiteral("PARENT_ID"));
            r.Position = fieldInt(q, QStringLiteral("POSITION"));
            r.Cost = fieldInt(q, QStringLiteral("COST"));
            r.Bytes = fieldInt(q, QStringLiteral("BYTES"));
            r.Cardinality = fieldInt(q, QStringLiteral("CARDINALITY"));
            r.PartitionStart = fixedText(fieldText(q, QStringLiteral("PARTITION_START")), 255);
            r.PartitionStop = fixedText(fieldText(q, QStringLiteral("PARTITION_STOP")), 255);
            Rows.append(r);
        }
    });
    return read && !refused;
}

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

namespace zelvar::core {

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
    const QStringList lines = loadTextLines(FileName);
    if (lines.isEmpty() || lines.first() != kSqlMark) return false;
    // Plan rows always end with ",", so the last "[EXPLAN]" line is the separator even
    // when the statement itself holds such a line.
    const qsizetype planMark = lines.lastIndexOf(kPlanMark);
    const qsizetype sqlEnd = planMark < 0 ? lines.size() : planMark;
    QList<TExplainRow> rows;
    for (qsizetype i = planMark < 0 ? lines.size() : planMark + 1; i < lines.size(); ++i) {
        if (lines[i] == kEndMark) break;
        QString line = lines[i];
        TExplainRow r;
        r.StatementId = fixedText(nextPlanField(line), 30);
        r.Operation = fixedText(nextPlanField(line), 30);
        r.Options = fixedText(nextPlanField(line), 255);
        r.ObjectOwner = fixedText(nextPlanField(line), 30);
        r.ObjectName = fixedText(nextPlanField(line), 30);
        r.Optimizer = fixedText(nextPlanField(line), 255);
        r.Id = planNumber(nextPlanField(line));
        r.ParentId = planNumber(nextPlanField(line));
        r.Position = planNumber(nextPlanField(line));
        r.Cost = planNumber(nextPlanField(line));
        r.Bytes = planNumber(nextPlanField(line));
        r.Cardinality = planNumber(nextPlanField(line));
        r.PartitionStart = fixedText(nextPlanField(line), 255);
        r.PartitionStop = fixedText(nextPlanField(line), 255);
        rows.append(r);
    }
    SqlLines = lines.mid(1, sqlEnd - 1);
    Rows = rows;
    return true;
}

} // namespace zelvar::core
