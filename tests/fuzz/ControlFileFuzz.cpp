// The loader's control file: any text parses or gives the tool's message, and every
// record of the inline data splits or gives a reason, without a fault.
#include "tools/ControlFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvar::tools;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray controlBytes, inlineData;
    splitControlBytes(bytes, &controlBytes, &inlineData);
    (void)characterSetOf(controlBytes);
    ControlFile control;
    QString error;
    if (!parseControlFile(QString::fromUtf8(controlBytes), &control, &error)) {
        if (error.isEmpty()) __builtin_trap();
        return 0;
    }
    const QList<QByteArray> records = inlineData.split('\n');
    for (const QByteArray& record : records) {
        QStringList fields;
        QString reason;
        if (!splitRecord(QString::fromUtf8(record), control, &fields, &reason) && reason.isEmpty())
            __builtin_trap();
    }
    return 0;
}
