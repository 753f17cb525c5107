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
    // Each format is read once for all the rows; the texts are those of formatDateTime
    // and of a date field's AsString.
    const zelvar::oci::DateTimeFormat dateFormat(zelvar::oci::fieldDateFormat());
    const zelvar::oci::DateTimeFormat dateTimeFormat(zelvar::oci::fieldDateFormat() + QLatin1Char(' ') +
                                                     zelvar::oci::fieldTimeFormat());
    runReader(2, QStringLiteral("SELECT"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT ") + items.join(QStringLiteral(", ")) +
                          QStringLiteral(" FROM ") + QuoteQualifiedName(Owner, TableName),
                      {}, {});
        // The rows are read once, front to back: the data set keeps one rowset, not the
        // whole table next to its script.
        q.SetUniDirectional(true);
        q.Open();
        const int count = q.FieldCount();
        std::vector<TField*> fields;
        std::vector<ValueKind> kinds;
        for (int i = 0; i < count; ++i) {
            fields.push_back(q.Fields(i));
            kinds.push_back(valueKind(fields.back()->DataType()));
        }
        // A line is built in one buffer and kept as a copy of its own length, so that a
        // large table's script holds no spare room in every line.
        QString line;
        line.reserve(512);
        for (; !q.Eof(); q.Next()) {
            line += head;
            for (int i = 0; i < count; ++i) {
                const TField* f = fields[i];
                if (f->IsNull()) {
                    line += QLatin1StringView("null,");
                } else {
                    switch (kinds[i]) {
                    case ValueKind::Number:
                        f->AppendString(line);
                        line += u',';
                        break;
                    case ValueKind::String: {
                        line += u'\'';
                        const qsizetype from = line.size();
                        f->AppendString(line);
                        if (QStringView(line).sliced(from).contains(u'\'')) {
                            QString v = line.sliced(from);
                            v.replace(u'\'', QStringLiteral("''"));
                            line.truncate(from);
                            line += v;
                        }
                        line += QLatin1StringView("',");
                        break;
                    }
                    case ValueKind::Date: {
                        const double value = f->AsDateTime();
                        line += QLatin1StringView("to_date('");
                        if (value == std::floor(value)) {
                            dateFormat.appendTo(line, value);
                            line += dateMask;
                        } else {
                            if (f->StorageKind() == zelvar::oci::Storage::Date)
                                dateTimeFormat.appendTo(line, value);
                            else
                                f->AppendString(line);
                            line += timeMask;
                        }
                        break;
                    }
                    case ValueKind::Other:
                        // Raw bytes and large objects have no literal here; null keeps
                        // the values in line with the columns so that the statement runs.
                        line += QLatin1StringView("null,");
                        break;
                    }
                }
                const bool last = i == count - 1;
                if (last) {
                    line.chop(1);
                    line += u')';
                }
                if (line.size() > 80 || last) {
                    Script.append(QString(line.constData(), line.size()));
                    line.truncate(0);
                }
            }
            Script.append(QStringLiteral("/"));
        }
    });
}
