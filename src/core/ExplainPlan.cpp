/*
 * Fetches Oracle's execution plan for a statement by sending SQL through one query object inside
 * runReader. The order is fixed: old rows under the id are deleted, EXPLAIN PLAN writes new ones
 * to the plan table, and a SELECT reads them back into the caller's list. All three statements
 * share the same table name and id, which is what ties the rows read to the statement explained.
 */
#include "core/ExplainPlan.h"

#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ObjectTypes.h"
#include "core/StrUtils.h"
#include "oci/OCIDataSet.h"

using namespace zelvar::core;

bool GetExplainPlan(const QStringList& Lines, const QString& PlanTable, const QString& StatementId,
                    QList<TExplainRow>& Rows)
{
    // Names from the settings go into the text only as a table name and as the body of
    // a string literal, so they cannot change what the statements do.
    const QString table = safeTableName(PlanTable);
    const QString id = literalBody(StatementId);
    // The reader lambda returns nothing, so a refusal is carried out through this flag and joined
    // with runReader's own result at the end.
    bool refused = false;
    const bool read = runReader(2, QStringLiteral("実行計画取得(EXPLAIN PLAN)"), [&](TOCIQuery& q) {
        // Rows left by an earlier run under the same id would otherwise come back mixed with the
        // new plan.
        q.SQL.SetText(QStringLiteral("DELETE FROM %1 WHERE STATEMENT_ID='%2'").arg(table, id));
        q.ExecSQL();

        q.Close();
        QStringList explain = {QStringLiteral("EXPLAIN PLAN"),
                               QStringLiteral("SET STATEMENT_ID='%1'").arg(id),
                               QStringLiteral("INTO ") + table + QStringLiteral(" FOR")};
        // The caller's lines follow FOR, so they must hold one explainable statement. Oracle plans
        // it here without running it.
        explain += Lines;
        q.SQL.Assign(explain);
        // Parameters can be counted only once the full text is assigned, and the check must come
        // before ExecSQL. By now the old plan rows are already deleted, but Rows is still
        // untouched.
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
        // Cleared only after the SELECT has opened, so a refused statement leaves the caller's
        // previous rows in place.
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
