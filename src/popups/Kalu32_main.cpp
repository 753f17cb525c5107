// Kalu32: the pop-up dialogs library. Its exports live in the popups folder; this
// unit gives them their C names and keeps the library-wide state: one current
// window of each kind. No exception leaves an export.
#include "popups/CalcForm.h"
#include "popups/Calculate.h"
#include "popups/CalpForm.h"
#include "popups/EditForm.h"

#include <QPointer>
#include <cstdint>
#include <string>

#define KALU32_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The current edit pop-up; a hidden one stays readable until the next ShowEditForm.
QPointer<TEditForm> editForm;
// The text GetRetText last handed out.
std::u16string retText;
// The current calculator; a hidden one stays readable until the next ShowCalcForm.
QPointer<TCalcForm> calcForm;
// The current calendar pop-up; a hidden one stays readable until the next ShowCalpForm.
QPointer<TCalpForm> calpForm;

} // namespace

KALU32_EXPORT void ShowEditForm(void* ownerWnd, const char16_t* text, const TEditInfo* info)
{
    try {
        if (!info) return;
        if (editForm) editForm->deleteLater();
        retText.clear();
        editForm = new TEditForm(zelvar::platform::objectFromHandle(ownerWnd),
                                 text ? QString::fromUtf16(text) : QString(), *info);
        editForm->show();
        editForm->activateWindow();
        editForm->raise();
    } catch (...) {
    }
}

KALU32_EXPORT const char16_t* GetRetText()
{
    try {
        retText = editForm ? editForm->RetText().toStdU16String() : std::u16string();
    } catch (...) {
        retText.clear();
    }
    return retText.c_str();
}

KALU32_EXPORT void CloseEditForm()
{
    if (editForm) editForm->hide();
}

KALU32_EXPORT void ShowCalcForm(void* ownerWnd, std::int32_t decimals, std::int32_t top, double value,
                                std::int32_t left)
{
    try {
        if (calcForm) calcForm->deleteLater();
        calcForm = new TCalcForm(zelvar::platform::objectFromHandle(ownerWnd), decimals, value);
        calcForm->move(left, top);
        calcForm->show();
        calcForm->activateWindow();
        calcForm->raise();
    } catch (...) {
    }
}

// The display's value; the calculator closes. 0 before any ShowCalcForm.
KALU32_EXPORT double GetRetValue()
{
    try {
        if (!calcForm) return 0;
        const double value = calcForm->CalcValue->Value();
        calcForm->hide();
        return value;
    } catch (...) {
        return 0;
    }
}

KALU32_EXPORT void ShowCalpForm(void* ownerWnd, std::int32_t top, std::int32_t left, double date)
{
    try {
        if (calpForm) calpForm->deleteLater();
        calpForm = new TCalpForm(zelvar::platform::objectFromHandle(ownerWnd), date);
        calpForm->move(left, top);
        calpForm->show();
        calpForm->activateWindow();
        calpForm->raise();
    } catch (...) {
    }
}

// The calendar's date; today before any ShowCalpForm.
KALU32_EXPORT double GetRetDate()
{
    try {
        return calpForm ? calpForm->Calendar->Date() : Today();
    } catch (...) {
        return 0;
    }
}

KALU32_EXPORT void CloseCalpForm()
{
    if (calpForm) calpForm->hide();
}

KALU32_EXPORT std::int64_t Calculate(const char16_t* expr)
{
    try {
        return expr ? CalculateExpression(QString::fromUtf16(expr)) : kCalculateError;
    } catch (...) {
        return kCalculateError;
    }
}
