// The definition file (.DEF) reader of the table definition workbook output: any bytes
// as a definition file give a whole layout, every key of every section with a value
// from -1 to the layout limit, and a template name, without a fault.
#include "objecteditors/DefOutputLayout.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <unistd.h>

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

void checkSection(const zelvar::objecteditors::DefOutputSection& section, size_t keys)
{
    check(section.values.size() == keys);
    check(section.values.count(QStringLiteral("StartRow")) == 1);
    for (const auto& [key, value] : section.values)
        check(value >= -1 && value <= zelvar::objecteditors::kMaxLayoutValue);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvar::objecteditors;
    static const QString file = QDir::tempPath() + QStringLiteral("/zelvar-def-fuzz-%1.DEF").arg(getpid());
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    for (const bool details : {true, false}) {
        const DefOutputLayout layout = readDefOutputLayout(file, details);
        checkSection(layout.list, details ? 10 : 13);
        checkSection(layout.header, 8);
        checkSection(layout.primaryKey, 9);
        checkSection(layout.index, 10);
        checkSection(layout.column, 15);
        checkSection(layout.foreignKey, 7);
        checkSection(layout.trigger, 3);
    }
    (void)definitionTemplateName(file);
    return 0;
}
