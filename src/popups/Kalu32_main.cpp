// Kalu32: the pop-up dialogs library. Its exports live in the popups folder; this
// unit gives them their C names. No exception leaves an export.
#include "popups/Calculate.h"

#include <cstdint>

#define KALU32_EXPORT extern "C" __attribute__((visibility("default")))

KALU32_EXPORT std::int64_t Calculate(const char16_t* expr)
{
    try {
        return expr ? CalculateExpression(QString::fromUtf16(expr)) : kCalculateError;
    } catch (...) {
        return kCalculateError;
    }
}
