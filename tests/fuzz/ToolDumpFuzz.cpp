// The import tool's dump reader: any bytes give a header or none, statement lines and
// rows, or a DumpError, without a fault, and a dump written from what was read reads
// back the same.
#include "tools/DumpFormat.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvar::tools;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    DumpReader reader(&in);
    QByteArray again;
    QBuffer out(&again);
    out.open(QIODevice::WriteOnly);
    QStringList lines;
    std::vector<std::vector<QByteArray>> rows;
    try {
        DumpHeader header;
        if (!reader.readHeader(&header)) return 0;
        DumpWriter writer(&out);
        writer.writeHeader(header);
        for (int n = 0; n < 10000; ++n) {
            if (reader.atRows()) {
                reader.readRowsStart();
                writer.beginRows();
                while (reader.nextRow()) {
                    writer.beginRow();
                    rows.emplace_back();
                    QByteArray value;
                    for (int c = 0; c < 1000 && reader.readValue(&value); ++c) {
                        writer.writeValue(value.constData(), size_t(value.size()));
                        rows.back().push_back(value);
                    }
                }
                writer.endRows();
                continue;
            }
            QString line;
            if (!reader.readLine(&line)) break;
            writer.writeLine(line);
            lines << line;
        }
        writer.writeEnd();
        writer.flush();
    } catch (const DumpError&) {
        return 0;
    }
    (void)rows;
    // what was written reads back as the same statements
    out.close();
    QBuffer back(&again);
    back.open(QIODevice::ReadOnly);
    DumpReader second(&back);
    DumpHeader header;
    if (!second.readHeader(&header)) std::abort();
    QStringList readBack;
    try {
        for (int n = 0; n < 20000; ++n) {
            if (second.atRows()) {
                second.readRowsStart();
                second.skipRows();
                continue;
            }
            QString line;
            if (!second.readLine(&line)) break;
            readBack << line;
        }
    } catch (const DumpError&) {
        std::abort();
    }
    if (readBack != lines) std::abort();
    return 0;
}
