#pragma once
// Runners for the database's command-line tools.
//
// RunConsoleCommand starts a console program (never through a shell), merges its
// standard output and error into one channel and hands the text to a callback in
// chunks of at most 1023 bytes until the program has ended and nothing is left to
// read. TDosThread does the same on a thread of its own for the background export
// and import runs; TToolThread starts a program without reading its output and waits
// for it on its own thread.
#include "platform/ClientCharset.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <stdexcept>

// The callback: called on the running thread with the callback object and one
// decoded chunk (empty chunks too).
using ConsoleOutputProc = void (*)(void* obj, const QString& chunk);

// Output handler that drops the text (the background runs).
void IgnoreConsoleOutput(void* obj, const QString& chunk);

// What a run of RunConsoleCommand ended with.
struct ConsoleRunResult {
    bool normalExit = false; // the program ended by itself (not killed or crashed)
    int exitCode = -1;       // its exit status when normalExit
    bool aborted = false;    // ended on the user's abort request
    bool succeeded() const { return normalExit && exitCode == 0; }
};

// Why a run that started did not succeed, as the user is told after
// "<tool>が失敗しました！": its exit status, the abort or the abnormal end.
QString runFailureReason(const ConsoleRunResult& result);

// The abort question of a run in the action module: at the start abortRequested is
// cleared; after each pass, while it is set and the program still runs, askAbort is
// asked once per request: true ends the program, false clears the request.
struct ConsoleAbortOption {
    std::atomic<bool>* abortRequested = nullptr;
    std::function<bool()> askAbort;
};

// Start failure of a command line: the message names the program only, as a command
// line may carry a logon.
class EConsoleStartError : public std::runtime_error {
public:
    explicit EConsoleStartError(const QString& message);
    QString Message() const { return message_; }

private:
    QString message_;
};

// Runs the command line and returns once the program has ended and its output is
// drained. Raises EConsoleStartError when the program cannot be started; an exception
// of the callback ends the program and passes on.
ConsoleRunResult RunConsoleCommand(const QString& commandLine, ConsoleOutputProc proc, void* obj,
                                   const ConsoleAbortOption* abortOption = nullptr);

// The same for a program given with its arguments apart (no command line to split),
// whose standard input receives the given bytes and is then closed: a program that
// reads more input sees its end and never waits for it. The start error names the program.
ConsoleRunResult RunConsoleProgram(const QString& program, const QStringList& arguments,
                                   const QByteArray& input, ConsoleOutputProc proc, void* obj,
                                   const ConsoleAbortOption* abortOption = nullptr);

// The text waiting in the process's merged channel, read without blocking: empty when
// nothing waits, else at most 1023 bytes, cut at the first zero byte.
QByteArray ReadPipeText(QProcess& pipe);

namespace zelvar::components {
// Splits a command line with the usual quoting into program and arguments.
QStringList splitCommandLine(const QString& commandLine);
// One argument of a command line that splitCommandLine reads back as it stands: in
// double quotes, a double quote inside written as three.
QString quoteCommandArgument(const QString& argument);
// Splits the command line of a module's tool run: blanks separate the words, and a part
// between double or between single quotes is taken as it stands, without its quotes
// ("prog" PARFILE='/a b/x.par' gives prog and PARFILE=/a b/x.par).
QStringList splitToolCommandLine(const QString& commandLine);
// The words of a text cut where isSeparator says; a part in single or double quotes
// belongs to its word without its quotes.
QStringList splitQuotedWords(const QString& text, bool (*isSeparator)(QChar));
// "実行エラー[program]".
QString startErrorText(const QString& commandLine);

// The encoding a console tool writes and reads its text in: the client character set
// (platform/ClientCharset).
using ConsoleEncoding = platform::ClientCharset;
inline ConsoleEncoding consoleEncoding(const QProcessEnvironment& environment)
{
    return platform::clientCharset(environment);
}
inline QByteArray encodeConsoleText(const QString& text, ConsoleEncoding encoding)
{
    return platform::encodeClientText(text, encoding);
}

// CP932 decoder that keeps a lead byte cut off at the end of one chunk for the next.
class SjisStreamDecoder {
public:
    QString decode(const QByteArray& chunk);
    // What is left at the end of the stream (a lone lead byte).
    QString flush();

private:
    QByteArray pending_;
};

// Decoder of a tool's output in its encoding; a character cut at the end of one chunk
// is kept for the next.
class ConsoleStreamDecoder {
public:
    explicit ConsoleStreamDecoder(ConsoleEncoding encoding);
    QString decode(const QByteArray& chunk);
    // What is left at the end of the stream (an incomplete character).
    QString flush();

private:
    ConsoleEncoding encoding_;
    SjisStreamDecoder sjis_;
    QByteArray pending_;
};
} // namespace zelvar::components

// Base of the tool threads: created suspended, started by Resume; the end handler
// OnTerminate runs on the thread that created the object after Execute has returned,
// and the object deletes itself afterwards when FreeOnTerminate is set.
class TToolThreadBase : public QThread {
public:
    explicit TToolThreadBase(QObject* parent = nullptr);
    void Resume() { start(); }
    // The terminate request: sets the terminated flag that Execute watches.
    void Terminate() { requestInterruption(); }
    bool Terminated() const { return isInterruptionRequested(); }

    bool FreeOnTerminate = true;
    std::function<void(TToolThreadBase*)> OnTerminate;

protected:
    virtual void Execute() = 0;
    void run() override { Execute(); }

private:
    void endHandler();
};

// Background run of a console tool with its output handed to a callback.
class TDosThread : public TToolThreadBase {
public:
    TDosThread(const QString& commandLine, ConsoleOutputProc proc, void* obj, QObject* parent = nullptr);
    // The program with its arguments apart (no command line to split).
    TDosThread(const QString& program, const QStringList& arguments, ConsoleOutputProc proc, void* obj,
               QObject* parent = nullptr);

    QString CommandLine() const { return commandLine_; }
    // Read by the end handler: whether the program started, how it ended, and the
    // start error's text.
    bool Started() const { return started_; }
    ConsoleRunResult Result() const { return result_; }
    QString ErrorMessage() const { return error_; }

protected:
    void Execute() override;

private:
    QString commandLine_;
    QString program_;
    QStringList arguments_;
    bool split_ = false;
    ConsoleOutputProc proc_;
    void* obj_;
    bool started_ = false;
    ConsoleRunResult result_;
    QString error_;
};

// Starts one program without reading its output and waits until it has ended or a
// terminate request comes; the program goes on after such a request.
class TToolThread : public TToolThreadBase {
public:
    explicit TToolThread(const QString& commandLine, QObject* parent = nullptr);

    QString CommandLine() const { return commandLine_; }
    bool Started() const { return started_; }
    // How the program ended; unknown (normalExit false) when the wait was cut short.
    ConsoleRunResult Result() const { return result_; }
    // Set before Resume: what the program reads on its standard input (else nothing), and a
    // file that takes its standard error (else it is dropped).
    QByteArray Input;
    QString ErrorFile;

protected:
    void Execute() override;

private:
    QString commandLine_;
    bool started_ = false;
    ConsoleRunResult result_;
};
