#include "core/InsertDataScript.h"

#include "core/CompletionLists.h"
#include "core/DictionaryReaders.h"
#include "core/FieldKinds.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIFields.h"

#include <cmath>
#include <vector>

using namespace zelvar::core;

namespace {

enum class ValueKind { Number, String, Date, Other };

ValueKind valueKind(TFieldType type)
{
    const QString name = FieldKindName(type);
    if (name == QLatin1String("Number")) return ValueKind::Number;
    if (name == QLatin1String("String")) return ValueKind::String;
    if (name == QLatin1String("DateTime")) return ValueKind::Date;
    return ValueKind::Other;
}

} // namespace

void GetInsertScript(const QString& Owner, const QString& TableName, QStringList& Script)
{
    if (!GetTableDefinition(Owner, TableName)) return;
    QStringList items;
    for (const TTableDefInfo& c : ColumnDefList) {
        QString item;
        TimestampSelectItem(QuoteObjectName(c.ColumnName), c.DataType.toUpper(), item);
        items << item;
    }
    if (items.isEmpty()) return;
    const QString head =
        QStringLiteral("INSERT INTO ") + QualifyObjectName(Owner, TableName) + QStringLiteral(" values(");
    const QString dateMask = QStringLiteral("', '") + OptFormatDate + QStringLiteral("'),");
    const QString timeMask = QStringLiteral("', '") + OptFormatDate + QStringLiteral(" hh24:mi:ss'),");
    const QString dateFormat = zelvar::oci::fieldDateFormat();
    runReader(2, QStringLiteral("SELECT"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT ") + items.join(QStringLiteral(", ")) +
                          QStringLiteral(" FROM ") + QuoteQualifiedName(Owner, TableName),
                      {}, {});
        q.Open();
        const int count = q.FieldCount();
        std::vector<TField*> fields;
        std::vector<ValueKind> kinds;
        for (int i = 0; i < count; ++i) {
            fields.push_back(q.Fields(i));
            kinds.push_back(valueKind(fields.back()->DataType()));
        }
        for (; !q.Eof(); q.Next()) {
            QString text = head;
            for (int i = 0; i < count; ++i) {
                const TField* f = fields[i];
                if (f->IsNull()) {
                    text += QStringLiteral("null,");
                } else {
                    switch (kinds[i]) {
                    case ValueKind::Number:
                        text += f->AsString() + u',';
                        break;
                    case ValueKind::String: {
                        QString v = f->AsString();
                        v.replace(u'\'', QStringLiteral("''"));
                        text += u'\'' + v + QStringLiteral("',");
                        break;
                    }
                    case ValueKind::Date: {
                        const double value = f->AsDateTime();
                        if (value == std::floor(value))
                            text += QStringLiteral("to_date('") +
                                    zelvar::oci::formatDateTime(dateFormat, value) + dateMask;
                        else
                            text += QStringLiteral("to_date('") + f->AsString() + timeMask;
                        break;
                    }
                    case ValueKind::Other:
                        // Raw bytes and large objects have no literal here; null keeps
                        // the values in line with the columns so that the statement runs.
                        text += QStringLiteral("null,");
                        break;
                    }
                }
                if (text.size() > 80 || i == count - 1) {
                    Script << text;
                    text.clear();
                }
            }
            Script.last().chop(1);
            Script.last() += u')';
            Script << QStringLiteral("/");
        }
    });
}
