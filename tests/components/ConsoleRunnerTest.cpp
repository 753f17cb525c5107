/*
 * Runs a helper tool through RunConsoleCommand and through the two thread classes, and checks the
 * text, status and errors that come back. The options on the tool's command line script its
 * behaviour in order: print, sleep, wait for a file, create a file, exit. Output reaches a test
 * through the record callback into a Recorder and is compared with the text expectedLines builds.
 * The thread tests set OnTerminate before Resume and then process events in waitFor until the
 * handler has run. Tests that change the environment do so before the tool starts.
 */
#include "components/ConsoleRunner.h"

#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The macro has to expand to a string literal, because QStringLiteral builds its data at compile
// time. The tests put the path in front of the options unquoted, so a path with a space in it
// would be split into two words.
const QString kTool = QStringLiteral(ZELVAR_STANDIN_TOOL);

// Keeps the chunks apart instead of joining them at once, so that tests can check the size of each
// one and tell empty chunks from text.
struct Recorder {
    QStringList chunks;
    QString text() const { return chunks.join(QString()); }
    // Leaves out empty chunks, which come while the tool is silent and whose number depends on
    // timing.
    int nonEmpty() const
    {
        int n = 0;
        for (const QString& c : chunks)
            n += c.isEmpty() ? 0 : 1;
        return n;
    }
};

// The callback form RunConsoleCommand takes: a plain function and an untyped pointer. The pointer
// must be a Recorder that lives until the call has returned.
void record(void* obj, const QString& chunk)
{
    static_cast<Recorder*>(obj)->chunks << chunk;
}

// The first n characters of the numbered lines that --out prints. A line is 10 characters long, so
// 5000 gives line00000 to line00499, while 1022 gives 102 whole lines and the "li" of the next.
// Numbering restarts at 0 in each call, as it does for each --out.
QString expectedLines(long n)
{
    QString text;
    for (long line = 0; text.size() < n; ++line)
        text += QStringLiteral("line%1\n").arg(line, 5, 10, QLatin1Char('0'));
    return text.left(n);
}

// Waits with events processed until the condition holds or a minute passes.
template <class Cond> bool waitFor(Cond cond)
{
    QElapsedTimer t;
    t.start();
    // Events must be processed here, not slept through: the end handlers of the threads run in
    // this thread and would otherwise never be reached.
    while (!cond() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asks once more, so a condition met during the last pass counts as success even when the
    // minute is over. The condition must therefore bear being called repeatedly.
    return cond();
}

} // namespace

TEST(ConsoleRunner, OutputArrivesInOrderInChunksOfAtMost1023BytesAndIsDrained)
{
    // 5000 bytes while running, then an error text and more output just before the end.
    Recorder rec;
    const ConsoleRunResult r = RunConsoleCommand(
        kTool + " --out 5000 --sleep 100 --err \"last words\" --out 1500 --exit 3", record, &rec);
    // Ending with code 3 is still a normal exit; succeeded() also looks at the code.
    EXPECT_TRUE(r.normalExit);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.succeeded());
    // The text is plain ASCII, so Latin-1 gives one byte per character and the size is the number
    // of bytes read.
    for (const QString& c : rec.chunks)
        EXPECT_LE(c.toLatin1().size(), 1023);
    // 5000 + 10 + 1500 = 6510 bytes, and six chunks of 1023 hold only 6138, so at least seven are
    // needed.
    EXPECT_GE(rec.nonEmpty(), 7);
    // The error text stands between the two outputs, which holds only if both streams arrive
    // through one ordered channel.
    EXPECT_EQ(rec.text(), expectedLines(5000) + "last words" + expectedLines(1500));
}

TEST(ConsoleRunner, SilentToolGivesOnlyEmptyChunks)
{
    Recorder rec;
    const ConsoleRunResult r = RunConsoleCommand(kTool + " --sleep 200", record, &rec);
    EXPECT_TRUE(r.succeeded());
    // The callback is called during the silence too, with empty text, so a caller gets control
    // while the tool prints nothing.
    EXPECT_FALSE(rec.chunks.isEmpty());
    EXPECT_EQ(rec.nonEmpty(), 0);
}

// The tool's text is read in the encoding of the environment it runs in: the client's
// NLS_LANG character set first, then the locale's code set.
TEST(ConsoleRunner, EncodingFollowsTheToolsEnvironment)
{
    using zelvar::components::ConsoleEncoding;
    // An empty string means the variable is not set. LC_ALL wins over LANG, as in the row with
    // ja_JP.PCK. An NLS_LANG without a character set after a dot, as in the last row, leaves the
    // choice to the locale, whose "@euro" suffix does not matter.
    const struct {
        const char* nlsLang;
        const char* lcAll;
        const char* lang;
        ConsoleEncoding expected;
    } cases[] = {
        {"", "", "", ConsoleEncoding::Utf8},
        {"", "", "C", ConsoleEncoding::Utf8},
        {"", "", "ja_JP.UTF-8", ConsoleEncoding::Utf8},
        {"", "", "ja_JP.SJIS", ConsoleEncoding::ShiftJis},
        {"", "ja_JP.PCK", "ja_JP.UTF-8", ConsoleEncoding::ShiftJis},
        {"", "C.UTF-8", "ja_JP.SJIS", ConsoleEncoding::Utf8},
        {"JAPANESE_JAPAN.JA16SJISTILDE", "", "ja_JP.UTF-8", ConsoleEncoding::ShiftJis},
        {"AMERICAN_AMERICA.AL32UTF8", "", "ja_JP.SJIS", ConsoleEncoding::Utf8},
        {"JAPANESE_JAPAN", "", "ja_JP.shift_jis@euro", ConsoleEncoding::ShiftJis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.nlsLang) + "|" + c.lcAll + "|" + c.lang);
        // Starts empty, so the variables of the machine running the test have no say.
        QProcessEnvironment env;
        if (*c.nlsLang) env.insert(QStringLiteral("NLS_LANG"), QString::fromLatin1(c.nlsLang));
        if (*c.lcAll) env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(c.lcAll));
        if (*c.lang) env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
        EXPECT_EQ(zelvar::components::consoleEncoding(env), c.expected);
    }
}

// A character cut between two chunks of output survives in either encoding, and a
// UTF-8 tool's text is no longer read as Shift-JIS.
TEST(ConsoleRunner, CharacterCutBetweenChunksSurvivesInTheToolsEncoding)
{
    const QByteArray savedNls = qgetenv("NLS_LANG");
    const QByteArray savedLcAll = qgetenv("LC_ALL");
    const struct {
        const char* nlsLang;
        QByteArray bytes;
    } cases[] = {
        {"JAPANESE_JAPAN.JA16SJIS", zelvar::platform::toSjis(QStringLiteral("日本"))},
        {"JAPANESE_JAPAN.AL32UTF8", QStringLiteral("日本").toUtf8()},
    };
    qunsetenv("LC_ALL");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nlsLang);
        // The tool inherits this process's environment, so the variable must be set before the
        // start.
        qputenv("NLS_LANG", c.nlsLang);
        // With 1022 the first chunk has room for one byte more, with 1021 for two. One byte cuts
        // the first character in both encodings; two cut the three-byte UTF-8 character but end
        // exactly between the two Shift-JIS ones.
        for (int lead : {1022, 1021}) { // the chunk ends after 1 or 2 of the bytes
            Recorder rec;
            RunConsoleCommand(kTool + QStringLiteral(" --out %1 --hex ").arg(lead) +
                                  QString::fromLatin1(c.bytes.toHex()),
                              record, &rec);
            EXPECT_EQ(rec.text(), expectedLines(lead) + QStringLiteral("日本"));
            // U+FFFD is what a decoder puts in place of an incomplete character, as one that
            // started afresh with each chunk would.
            for (const QString& chunk : rec.chunks)
                EXPECT_FALSE(chunk.contains(QChar(0xFFFD)));
        }
    }
    // A null array means the variable was not set, an empty one that it was set to nothing; the
    // two are restored differently.
    if (savedNls.isNull())
        qunsetenv("NLS_LANG");
    else
        qputenv("NLS_LANG", savedNls);
    if (!savedLcAll.isNull()) qputenv("LC_ALL", savedLcAll);
}

TEST(ConsoleRunner, CommandLineIsSplitWithQuotingAndNeverGivenToAShell)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("args.txt");
    qputenv("ZELVAR_STANDIN_VAR", "seen");
    RunConsoleCommand(kTool + " --record " + log + " \"two words\" 'a;b' $HOME `x` --exit 0",
                      IgnoreConsoleOutput, nullptr);
    qunsetenv("ZELVAR_STANDIN_VAR");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // Double quotes group words and are removed. Single quotes, the dollar sign and backquotes
    // have no meaning and reach the tool as typed, where a shell would have replaced them.
    EXPECT_EQ(lines.mid(0, 8),
              (QStringList{"--record", log, "two words", "'a;b'", "$HOME", "`x`", "--exit", "0"}));
    EXPECT_EQ(lines.value(8), "env=seen");
}

TEST(ConsoleRunner, QuotedArgumentsAreSplitBackAsTheyStand)
{
    using zelvar::components::quoteCommandArgument;
    using zelvar::components::splitCommandLine;
    const QStringList arguments = {QStringLiteral("/tools/my tool"), QStringLiteral("sort=(prsela,exeela)"),
                                   QStringLiteral("a \"quoted\" word"), QStringLiteral("back\\slash\\"),
                                   QStringLiteral("\""), QStringLiteral("PARFILE=/work/表 1/LOAD.PAR")};
    QStringList line;
    for (const QString& a : arguments)
        line << quoteCommandArgument(a);
    // Only the round trip is checked, not the quoted form, so the quoting may change as long as
    // the splitter changes with it.
    EXPECT_EQ(splitCommandLine(line.join(QLatin1Char(' '))), arguments);
}

TEST(ConsoleRunner, StartFailureNamesTheProgramOnly)
{
    struct Case {
        QString commandLine;
        QString message;
    };
    // Only the first word may appear in the message, since the words after it can hold a logon. A
    // blank command line has no first word and fails with an empty name.
    const Case cases[] = {
        {"/no/such/exp scott/tiger@orcl file=x.dmp", "実行エラー[/no/such/exp]"},
        {"", "実行エラー[]"},
        {"   ", "実行エラー[]"},
    };
    for (const Case& c : cases) {
        Recorder rec;
        try {
            RunConsoleCommand(c.commandLine, record, &rec);
            ADD_FAILURE() << "no error for " << c.commandLine.toStdString();
        } catch (const EConsoleStartError& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_FALSE(e.Message().contains("tiger"));
        }
        EXPECT_TRUE(rec.chunks.isEmpty());
    }
}

TEST(ConsoleRunner, CallbackExceptionEndsTheProgramAndPassesOn)
{
    QTemporaryDir dir;
    // The tool goes on only once it is told to, which happens after the call has ended: a
    // program left running would then write the marker at once.
    const QString go = dir.filePath("go"), marker = dir.filePath("late");
    // Throws only on real text, so the tool is known to be running when the exception leaves the
    // callback.
    auto thrower = [](void*, const QString& chunk) {
        if (!chunk.isEmpty()) throw std::runtime_error("stop");
    };
    EXPECT_THROW(RunConsoleCommand(kTool + " --out 10 --wait " + go + " --touch " + marker, thrower, nullptr),
                 std::runtime_error);
    // Creating the file is the signal that --wait looks for; its content does not matter.
    QFile goFile(go);
    ASSERT_TRUE(goFile.open(QIODevice::WriteOnly));
    goFile.close();
    // Gives a tool that had survived the time to write the marker; without this pause the check
    // below would pass too early.
    QThread::msleep(500);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(ConsoleRunner, AbortQuestionEndsTheProgramOnYesAndClearsTheRequestOnNo)
{
    std::atomic<bool> abortFlag{true}; // cleared at the start
    int asked = 0;
    bool answer = false;
    // Both the flag and the lambda's variables are held by reference, so the same option serves
    // both runs and follows the later change of answer.
    ConsoleAbortOption opt{&abortFlag, [&] {
                               ++asked;
                               return answer;
                           }};
    // Raises the request from within the run, at the first text, so the question comes while the
    // tool sleeps.
    auto setAbort = [](void* obj, const QString& chunk) {
        if (!chunk.isEmpty()) static_cast<std::atomic<bool>*>(obj)->store(true);
    };
    // No: the request is cleared and the program runs to its end.
    ConsoleRunResult r =
        RunConsoleCommand(kTool + " --out 5 --sleep 300 --exit 0", setAbort, &abortFlag, &opt);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(abortFlag.load());
    // Yes: the program is ended, asked once.
    asked = 0;
    answer = true;
    QElapsedTimer t;
    t.start();
    r = RunConsoleCommand(kTool + " --out 5 --sleep 120000 --exit 0", setAbort, &abortFlag, &opt);
    // The tool would sleep for two minutes, so returning within one shows that it was ended and
    // not waited for.
    EXPECT_LT(t.elapsed(), 60000);
    EXPECT_FALSE(r.normalExit);
    EXPECT_EQ(asked, 1);
}

TEST(ToolThreads, DosThreadReportsStatusAndStartFailureToItsEndHandler)
{
    struct Case {
        QString commandLine;
        bool started;
        bool succeeded;
        int exitCode;
    };
    const Case cases[] = {
        {kTool + " --out 3000 --exit 0", true, true, 0},
        {kTool + " --err failed --exit 2", true, false, 2},
        {"/no/such/imp", false, false, -1},
    };
    for (const Case& c : cases) {
        // Not deleted here: the thread object destroys itself after its end handler, and the
        // pointer must not be used after that.
        auto* t = new TDosThread(c.commandLine, IgnoreConsoleOutput, nullptr);
        bool ended = false;
        t->OnTerminate = [&](TToolThreadBase* th) {
            auto* d = static_cast<TDosThread*>(th);
            ended = true;
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            EXPECT_EQ(d->Started(), c.started);
            EXPECT_EQ(d->Result().succeeded(), c.succeeded);
            EXPECT_EQ(d->Result().exitCode, c.exitCode);
            if (!c.started) EXPECT_EQ(d->ErrorMessage(), "実行エラー[/no/such/imp]");
        };
        bool destroyed = false;
        // The lambdas refer to locals of this loop pass, so the pass may end only when the object
        // is gone.
        QObject::connect(t, &QObject::destroyed, [&] { destroyed = true; });
        t->Resume();
        ASSERT_TRUE(waitFor([&] { return ended && destroyed; })) << c.commandLine.toStdString();
    }
}

TEST(ToolThreads, ToolThreadWaitsForTheProgramAndKeepsItsStatus)
{
    auto* t = new TToolThread(kTool + " --out 100 --sleep 100 --exit 4");
    bool ended = false;
    t->OnTerminate = [&](TToolThreadBase* th) {
        auto* tt = static_cast<TToolThread*>(th);
        ended = true;
        EXPECT_TRUE(tt->Started());
        EXPECT_TRUE(tt->Result().normalExit);
        EXPECT_EQ(tt->Result().exitCode, 4);
    };
    t->Resume();
    ASSERT_TRUE(waitFor([&] { return ended; }));
}

TEST(ToolThreads, ToolThreadWithNoProgramEndsAtOnceNotStarted)
{
    for (const QString& cmd : {QString(), QStringLiteral("/no/such/tkprof a b")}) {
        auto* t = new TToolThread(cmd);
        // Starts as true, so the check below fails unless the handler really reported false.
        bool ended = false, started = true;
        t->OnTerminate = [&](TToolThreadBase* th) {
            ended = true;
            started = static_cast<TToolThread*>(th)->Started();
        };
        t->Resume();
        ASSERT_TRUE(waitFor([&] { return ended; }));
        EXPECT_FALSE(started);
    }
}

TEST(ToolThreads, TerminateRequestEndsTheWaitAndTheProgramKeepsRunning)
{
    QTemporaryDir dir;
    // The program runs on until it is told to go on, after the wait has ended.
    const QString started = dir.filePath("started"), go = dir.filePath("go"), marker = dir.filePath("done");
    auto* t = new TToolThread(kTool + " --touch " + started + " --wait " + go + " --touch " + marker);
    bool ended = false;
    t->OnTerminate = [&](TToolThreadBase*) { ended = true; };
    t->Resume();
    // Terminate must come after the program has started, or the test would not show a running
    // program being left alone.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(started); }));
    t->Terminate();
    ASSERT_TRUE(waitFor([&] { return ended; }));
    // The program cannot have got this far, as the file it waits for does not exist yet.
    EXPECT_FALSE(QFile::exists(marker));
    QFile goFile(go);
    ASSERT_TRUE(goFile.open(QIODevice::WriteOnly));
    goFile.close();
    // The marker can only come from the program itself, so its appearance proves that it outlived
    // the wait.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(marker); }));
}
