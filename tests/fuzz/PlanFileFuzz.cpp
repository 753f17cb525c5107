// The .EXP plan reader: any bytes are read or refused without a fault, and the rows of
// a file that reads come back the same when written as plan lines and read again.
#include "platform/ExplainPlanFile.h"
#include "platform/TextFiles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvar::platform;
    const QStringList lines =
        splitTextLines(decodeText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    QStringList sql;
    QList<TExplainRow> rows;
    try {
        if (!ReadExplainPlanLines(lines, sql, rows)) return 0;
    } catch (const EPlanFileError&) {
        return 0;
    }
    QStringList again = {QStringLiteral("[SQL]"), QStringLiteral("[EXPLAN]")};
    for (const TExplainRow& r : rows)
        again << planRowLine(r);
    QStringList sql2;
    QList<TExplainRow> rows2;
    if (!ReadExplainPlanLines(again, sql2, rows2) || rows2.size() != rows.size()) std::abort();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (planRowLine(rows[i]) != planRowLine(rows2[i])) std::abort();
    return 0;
}
