#include "components/ConsoleRunner.h"

#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {
constexpr qsizetype kChunkBytes = 1023;
// Longest wait for output between two passes; events are processed during it.
constexpr int kWaitMs = 50;
} // namespace

namespace zelvar::components {

QStringList splitCommandLine(const QString& commandLine)
{
    return QProcess::splitCommand(commandLine);
}

QString quoteCommandArgument(const QString& argument)
{
    QString a = argument;
    a.replace(QLatin1Char('"'), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + a + QLatin1Char('"');
}

QStringList splitToolCommandLine(const QString& commandLine)
{
    return splitQuotedWords(commandLine, [](QChar c) { return c == u' ' || c == u'\t'; });
}

QStringList splitQuotedWords(const QString& text, bool (*isSeparator)(QChar))
{
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            inWord = true;
        } else if (isSeparator(c)) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

QString startErrorText(const QString& commandLine)
{
    const QStringList parts = splitCommandLine(commandLine);
    return QStringLiteral("実行エラー[") + (parts.isEmpty() ? QString() : parts.first()) +
           QStringLiteral("]");
}

QString SjisStreamDecoder::decode(const QByteArray& chunk)
{
    QByteArray data = pending_ + chunk;
    pending_.clear();
    qsizetype pos = 0;
    while (pos < data.size()) {
        if (pos + 1 == data.size() && platform::isLeadByte(static_cast<unsigned char>(data[pos]))) {
            pending_ = data.right(1);
            data.chop(1);
            break;
        }
        pos += platform::sjisCharLength(data, pos);
    }
    return platform::fromSjis(data);
}

ConsoleStreamDecoder::ConsoleStreamDecoder(ConsoleEncoding encoding) : encoding_(encoding) {}

QString ConsoleStreamDecoder::decode(const QByteArray& chunk)
{
    if (encoding_ == ConsoleEncoding::ShiftJis) return sjis_.decode(chunk);
    QByteArray data = pending_ + chunk;
    pending_.clear();
    // Keeps an incomplete UTF-8 sequence at the end for the next chunk.
    qsizetype start = data.size();
    int back = 0;
    while (start > 0 && back < 4 && (static_cast<unsigned char>(data[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++back;
    }
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(data[start - 1]);
        const int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (need > 1 && back + 1 < need) {
            pending_ = data.mid(start - 1);
            data.truncate(start - 1);
        }
    }
    return QString::fromUtf8(data);
}

QString ConsoleStreamDecoder::flush()
{
    if (encoding_ == ConsoleEncoding::ShiftJis) return sjis_.flush();
    const QString rest = QString::fromUtf8(pending_);
    pending_.clear();
    return rest;
}

QString SjisStreamDecoder::flush()
{
    const QString rest = platform::fromSjis(pending_);
    pending_.clear();
    return rest;
}

} // namespace zelvar::components

using zelvar::components::consoleEncoding;
using zelvar::components::ConsoleStreamDecoder;
using zelvar::components::splitCommandLine;
using zelvar::components::startErrorText;

EConsoleStartError::EConsoleStartError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

void IgnoreConsoleOutput(void*, const QString&) {}

QByteArray ReadPipeText(QProcess& pipe)
{
    if (pipe.bytesAvailable() <= 0) return {};
    QByteArray text = pipe.read(kChunkBytes);
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0) text.truncate(zero);
    return text;
}

namespace {

// Waits until output arrives, the program ends or a short time has passed, with the
// thread's events processed meanwhile (no busy polling).
void waitForOutput(QProcess& process)
{
    if (process.bytesAvailable() > 0 || process.state() == QProcess::NotRunning) return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&process, &QProcess::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(kWaitMs);
    loop.exec();
}

} // namespace

namespace {

// Reads the started process's output until it has ended and nothing is left.
ConsoleRunResult drainConsole(QProcess& process, ConsoleOutputProc proc, void* obj,
                              const ConsoleAbortOption* abortOption)
{

    std::atomic<bool>* abortFlag = abortOption ? abortOption->abortRequested : nullptr;
    if (abortFlag) abortFlag->store(false);

    ConsoleStreamDecoder decoder(consoleEncoding(process.processEnvironment().isEmpty()
                                                     ? QProcessEnvironment::systemEnvironment()
                                                     : process.processEnvironment()));
    bool killed = false;
    auto deliver = [&](const QByteArray& bytes) {
        const QString text = decoder.decode(bytes);
        if (proc) proc(obj, text);
    };
    try {
        for (;;) {
            const QByteArray chunk = ReadPipeText(process);
            deliver(chunk);
            QCoreApplication::processEvents();
            if (abortFlag && abortFlag->load() && !killed && process.state() != QProcess::NotRunning) {
                if (abortOption->askAbort && abortOption->askAbort()) {
                    process.kill();
                    killed = true;
                } else {
                    abortFlag->store(false);
                }
            }
            if (process.state() == QProcess::NotRunning && chunk.isEmpty()) break;
            if (chunk.isEmpty()) waitForOutput(process);
        }
        // Drain what the program wrote just before it ended.
        for (;;) {
            const QByteArray chunk = ReadPipeText(process);
            deliver(chunk);
            if (chunk.isEmpty()) break;
        }
        const QString rest = decoder.flush();
        if (!rest.isEmpty() && proc) proc(obj, rest);
    } catch (...) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
        throw;
    }
    ConsoleRunResult result;
    result.normalExit = !killed && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = result.normalExit ? process.exitCode() : -1;
    result.aborted = killed;
    return result;
}

} // namespace

QString runFailureReason(const ConsoleRunResult& result)
{
    if (result.aborted) return QStringLiteral("処理を中止しました。");
    if (result.normalExit) return QStringLiteral("終了ステータス: %1").arg(result.exitCode);
    return QStringLiteral("プログラムが異常終了しました。");
}

ConsoleRunResult RunConsoleCommand(const QString& commandLine, ConsoleOutputProc proc, void* obj,
                                   const ConsoleAbortOption* abortOption)
{
    QStringList args = splitCommandLine(commandLine);
    if (args.isEmpty()) throw EConsoleStartError(startErrorText(commandLine));
    const QString program = args.takeFirst();

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, args, QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) throw EConsoleStartError(startErrorText(commandLine));
    return drainConsole(process, proc, obj, abortOption);
}

ConsoleRunResult RunConsoleProgram(const QString& program, const QStringList& arguments,
                                   const QByteArray& input, ConsoleOutputProc proc, void* obj,
                                   const ConsoleAbortOption* abortOption)
{
    const QString error = QStringLiteral("実行エラー[") + program + QStringLiteral("]");
    if (program.isEmpty()) throw EConsoleStartError(error);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) throw EConsoleStartError(error);
    // The input is small (a logon and a script call): it goes through the pipe at once.
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    return drainConsole(process, proc, obj, abortOption);
}

TToolThreadBase::TToolThreadBase(QObject* parent) : QThread(parent)
{
    // finished is emitted on the worker; the handler runs on this object's thread.
    connect(this, &QThread::finished, this, &TToolThreadBase::endHandler, Qt::QueuedConnection);
}

void TToolThreadBase::endHandler()
{
    if (OnTerminate) OnTerminate(this);
    if (FreeOnTerminate) deleteLater();
}

TDosThread::TDosThread(const QString& commandLine, ConsoleOutputProc proc, void* obj, QObject* parent)
    : TToolThreadBase(parent), commandLine_(commandLine), proc_(proc), obj_(obj)
{
}

TDosThread::TDosThread(const QString& program, const QStringList& arguments, ConsoleOutputProc proc,
                       void* obj, QObject* parent)
    : TToolThreadBase(parent), commandLine_(QStringList(QStringList{program} + arguments).join(u' ')),
      program_(program), arguments_(arguments), split_(true), proc_(proc), obj_(obj)
{
}

void TDosThread::Execute()
{
    try {
        started_ = true;
        result_ = split_ ? RunConsoleProgram(program_, arguments_, QByteArray(), proc_, obj_)
                         : RunConsoleCommand(commandLine_, proc_, obj_);
    } catch (const EConsoleStartError& e) {
        started_ = false;
        error_ = e.Message();
    } catch (...) {
        // An exception of the callback ends the run without a message.
    }
}

TToolThread::TToolThread(const QString& commandLine, QObject* parent)
    : TToolThreadBase(parent), commandLine_(commandLine)
{
}

void TToolThread::Execute()
{
    QStringList args = splitCommandLine(commandLine_);
    if (args.isEmpty()) return;
    const QString program = args.takeFirst();
    auto* process = new QProcess;
    if (Input.isEmpty()) process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(ErrorFile.isEmpty() ? QProcess::nullDevice() : ErrorFile);
    process->start(program, args);
    started_ = process->waitForStarted(-1);
    if (!started_) {
        delete process;
        return;
    }
    if (!Input.isEmpty()) {
        process->write(Input);
        process->waitForBytesWritten(-1);
        process->closeWriteChannel();
    }
    while (!isInterruptionRequested()) {
        if (process->state() == QProcess::NotRunning || process->waitForFinished(kWaitMs)) break;
    }
    if (process->state() == QProcess::NotRunning) {
        result_.normalExit = process->exitStatus() == QProcess::NormalExit;
        result_.exitCode = result_.normalExit ? process->exitCode() : -1;
        delete process;
        return;
    }
    // Cut short: a QProcess destroyed while its program runs would kill it, so the
    // object moves to the application's thread and goes once the program has ended.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->moveToThread(app->thread());
    }
}
