// A stand-in for the pop-up dialogs library in the grid's tests: the calculator's and
// the calendar's exports, recording every call and answering what the test set.
#include <QByteArray>
#include <QString>
#include <cstdint>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
void* owner = nullptr;
double retValue = 0;
double retDate = 0;
QByteArray calls; // "name args;" per call

void record(const QString& call)
{
    calls += call.toUtf8() + ';';
}
} // namespace

STANDIN_EXPORT void ShowCalcForm(void* ownerWnd, std::int32_t decimals, std::int32_t top, double value,
                                 std::int32_t left)
{
    owner = ownerWnd;
    record(QStringLiteral("ShowCalcForm %1 %2").arg(decimals).arg(value));
}

STANDIN_EXPORT double GetRetValue()
{
    record(QStringLiteral("GetRetValue"));
    return retValue;
}

STANDIN_EXPORT void ShowCalpForm(void* ownerWnd, std::int32_t top, std::int32_t left, double date)
{
    owner = ownerWnd;
    record(QStringLiteral("ShowCalpForm %1").arg(date));
}

STANDIN_EXPORT double GetRetDate()
{
    record(QStringLiteral("GetRetDate"));
    return retDate;
}

STANDIN_EXPORT void CloseCalpForm()
{
    record(QStringLiteral("CloseCalpForm"));
}

// --- the test's side ---
STANDIN_EXPORT const char* StandInCalls()
{
    return calls.constData();
}
STANDIN_EXPORT void StandInReset()
{
    calls.clear();
    owner = nullptr;
}
STANDIN_EXPORT void* StandInOwner()
{
    return owner;
}
STANDIN_EXPORT void StandInAnswer(double value, double date)
{
    retValue = value;
    retDate = date;
}
