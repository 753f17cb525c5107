// Converts arbitrary bytes behind the binary form signature: the reader must end and
// either refuse the bytes or give a text that opens with an object and closes it.
#include "components/FormDescReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray("TPF0") + QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto text = zelvar::components::formDescToText(bytes);
    if (text && !text->endsWith("end\r\n")) std::abort();
    return 0;
}
