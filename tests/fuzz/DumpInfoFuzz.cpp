// The export dump reader: any bytes give a header or none without a fault, the scan's
// results do not depend on where the reads cut the lines, and a line never holds more
// than the bytes its first characters need.
#include "actionmodule/DumpInfo.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvar::dumpkit;
    const auto* bytes = reinterpret_cast<const char*>(data);
    TDumpFileInfo header;
    if (IsDumpSignature(bytes, size)) ParseDumpHeader(QByteArray(bytes, qsizetype(size)), header);

    // One piece, then pieces cut by the input's own first byte.
    DumpLineScanner whole(QStringLiteral("SCOTT"));
    whole.feed(bytes, size);
    DumpLineScanner cut(QStringLiteral("SCOTT"));
    const size_t step = size ? size_t(data[0] % 13) + 1 : 1;
    for (size_t pos = 0; pos < size; pos += step) {
        cut.feed(bytes + pos, std::min(step, size - pos));
        if (cut.heldBytes() > DumpLineScanner::kKeptLineBytes) std::abort();
    }
    if (whole.users() != cut.users() || whole.tables() != cut.tables()) std::abort();
    for (const QString& user : whole.users())
        if (user.trimmed().isEmpty()) std::abort();

    // The same through the component over a device, in small blocks.
    QByteArray copy(bytes, qsizetype(size));
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TDumpInfo info;
    info.BlockSize = 257;
    info.ScanDevice(buffer, QStringLiteral("SCOTT"));
    if (info.Users() != whole.users() || info.Tables() != whole.tables()) std::abort();
    return 0;
}
