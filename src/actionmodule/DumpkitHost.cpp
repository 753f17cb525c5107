#include "actionmodule/DumpkitHost.h"

#include <array>

namespace zelvar::dumpkit {

namespace {

constexpr int32_t kHighestId = 200;

std::array<THostCallback, kHighestId + 1>& callbackTable()
{
    static std::array<THostCallback, kHighestId + 1> table{};
    return table;
}

template <typename F> F slotAs(int32_t id)
{
    return reinterpret_cast<F>(callbackSlot(id));
}

QString fromHost(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

const char16_t* toHost(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

bool keepsCallbackSlot(int32_t id)
{
    return (id >= 1 && id <= 6) || (id >= 22 && id <= 30) || (id >= 35 && id <= 40) ||
           (id >= 61 && id <= 72) || (id >= 91 && id <= 96) || (id >= 197 && id <= 200);
}

void registerCallback(int32_t id, THostCallback callback)
{
    if (keepsCallbackSlot(id)) callbackTable()[size_t(id)] = callback;
}

THostCallback callbackSlot(int32_t id)
{
    return keepsCallbackSlot(id) ? callbackTable()[size_t(id)] : nullptr;
}

void clearCallbackSlots()
{
    callbackTable().fill(nullptr);
}

LogonCopy& logon()
{
    static LogonCopy copy;
    return copy;
}

void readLogon()
{
    LogonCopy fresh;
    if (auto f = slotAs<TCbGetLogonInfo>(cbGetLogonInfo)) {
        const char16_t *user = nullptr, *password = nullptr, *server = nullptr, *mode = nullptr;
        f(&user, &password, &server, &mode);
        fresh = {fromHost(user), fromHost(password), fromHost(server), fromHost(mode)};
    }
    logon() = fresh;
}

QString& hostErrorText()
{
    static QString text;
    return text;
}

std::atomic<bool>& escapeRequested()
{
    static std::atomic<bool> flag{false};
    return flag;
}

QString& exportSettingsPath()
{
    static QString path;
    return path;
}

QString& importSettingsPath()
{
    static QString path;
    return path;
}

QString& exportDpSettingsPath()
{
    static QString path;
    return path;
}

QString& importDpSettingsPath()
{
    static QString path;
    return path;
}

void resetModuleState()
{
    logon() = LogonCopy();
    exportSettingsPath().clear();
    importSettingsPath().clear();
    exportDpSettingsPath().clear();
    importDpSettingsPath().clear();
    hostErrorText().clear();
}

QString hostAppDir()
{
    auto f = slotAs<TCbGetText>(cbGetAppDir);
    return f ? fromHost(f()) : QString();
}

QString hostConfigFile()
{
    auto f = slotAs<TCbGetText>(cbGetConfigFile);
    return f ? fromHost(f()) : QString();
}

intptr_t hostAppHandle()
{
    auto f = slotAs<TCbGetHandle>(cbGetAppHandle);
    return f ? f() : 0;
}

void hostShowMessage(const QString& text, int kind)
{
    if (auto f = slotAs<TCbShowMessage>(cbShowMessage)) f(toHost(text), kind);
}

bool hostConfirm(const QString& text)
{
    auto f = slotAs<TCbConfirm>(cbConfirm);
    return f && f(toHost(text)) == 6;
}

void hostWriteEventLog(int kind, const QString& tag, const QString& text)
{
    if (auto f = slotAs<TCbWriteEventLog>(cbWriteEventLog)) f(kind, toHost(tag), toHost(text));
}

void hostPrintPreview(const QString& title, const QString& text)
{
    if (auto f = slotAs<TCbPrintPreview>(cbPrintPreview)) f(toHost(title), toHost(text), 0);
}

void hostShowHelp(int context)
{
    auto f = slotAs<TCbShowHelp>(cbShowHelp);
    if (!f) return;
    const intptr_t handle = hostAppHandle();
    f(handle, 15, context);
}

int hostExecuteSql(const QString& sql, QString& errorText)
{
    auto f = slotAs<TCbExecuteSql>(cbExecuteSql);
    if (!f) return -1;
    const char16_t* message = nullptr;
    const int32_t result = f(toHost(sql), &message);
    if (result != 0) errorText = fromHost(message);
    return result;
}

bool hostIsEof()
{
    auto f = slotAs<TCbGetInt>(cbIsEof);
    return !f || f() != 0;
}

int hostNext()
{
    auto f = slotAs<TCbGetInt>(cbNext);
    return f ? f() : -1;
}

QString hostFieldText(int index)
{
    auto f = slotAs<TCbGetFieldText>(cbGetFieldText);
    return f ? fromHost(f(index)) : QString();
}

QString hostOracleHome()
{
    auto f = slotAs<TCbGetText>(cbGetOracleHome);
    return f ? fromHost(f()) : QString();
}

namespace {

bool runClassic(int32_t id, const QString& commandLine, const QString& parameterFile, const QString& logFile,
                bool keepParameterFile, bool keepLogFile)
{
    auto f = slotAs<TCbRunClassic>(id);
    if (!f) return false;
    f(DumpkitActionId, toHost(commandLine), toHost(parameterFile), toHost(logFile),
      keepParameterFile ? -1 : 0, keepLogFile ? -1 : 0);
    return true;
}

} // namespace

bool hostRunExport(const QString& commandLine, const QString& parameterFile, const QString& logFile,
                   bool keepParameterFile, bool keepLogFile)
{
    return runClassic(cbRunExport, commandLine, parameterFile, logFile, keepParameterFile, keepLogFile);
}

bool hostRunImport(const QString& commandLine, const QString& parameterFile, const QString& logFile,
                   bool keepParameterFile, bool keepLogFile)
{
    return runClassic(cbRunImport, commandLine, parameterFile, logFile, keepParameterFile, keepLogFile);
}

namespace {

bool runDataPump(int32_t id, const QString& commandLine, const QString& parameterFile, bool keepParameterFile)
{
    auto f = slotAs<TCbRunDataPump>(id);
    if (!f) return false;
    f(DumpkitActionId, toHost(commandLine), toHost(parameterFile), keepParameterFile ? -1 : 0);
    return true;
}

} // namespace

bool hostRunExportDp(const QString& commandLine, const QString& parameterFile, bool keepParameterFile)
{
    return runDataPump(cbRunExportDp, commandLine, parameterFile, keepParameterFile);
}

bool hostRunImportDp(const QString& commandLine, const QString& parameterFile, bool keepParameterFile)
{
    return runDataPump(cbRunImportDp, commandLine, parameterFile, keepParameterFile);
}

} // namespace zelvar::dumpkit
