// The query design file reader: any bytes are read or refused without a fault, and a
// design that reads comes back the same when written and read again.
#include "platform/TextFiles.h"
#include "sqleditor/QueryDesignFiles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvar::sqleditor;
    const QStringList lines = zelvar::platform::splitTextLines(
        zelvar::platform::decodeText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    QueryDesign design;
    QString problem;
    if (readQueryDesign(lines, design, problem) != QueryDesignReadStatus::Ok) return 0;
    const QStringList written = writeQueryDesign(design);
    QueryDesign again;
    if (readQueryDesign(written, again, problem) != QueryDesignReadStatus::Ok) std::abort();
    if (writeQueryDesign(again) != written) std::abort();
    return 0;
}
