// tkprof: the trace formatter of the embedded server.
//   tkprof tracefile outputfile [explain=user/password@db] [table=schema.table] [sys=yes|no]
//          [sort=option[,option]] [print=n] [aggregate=yes|no] [waits=yes|no] [record=file]
#include "components/ConsoleRunner.h"
#include "tools/TkprofReport.h"
#include "tools/ToolSession.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cstdio>

using namespace zelvar::tools;

namespace {

// The adjacent literals join into one string. It is plain ASCII, so main writes it with fputs and
// needs no conversion to the console's encoding. The text is separate from parseTkprofArguments,
// which decides what is accepted: a change to the options there has to be repeated here by hand.
const char* const kUsage = "Usage: tkprof tracefile outputfile [explain= ] [table= ]\n"
                           "              [print= ] [sys= ] [sort= ] [aggregate= ] [waits= ] [record= ]\n"
                           "  table=schema.tablename   Use 'schema.tablename' with 'explain=' option.\n"
                           "  explain=user/password    Connect to the database and issue EXPLAIN PLAN.\n"
                           "  print=integer    List only the first 'integer' SQL statements.\n"
                           "  aggregate=yes|no\n"
                           "  waits=yes|no     Record summary for any wait events found in the trace file.\n"
                           "  sys=no           TKPROF does not list SQL statements run as user SYS.\n"
                           "  record=filename  Record non-recursive statements found in the trace file.\n"
                           "  sort=option      Set of zero or more of the following sort options:\n"
                           "    prscnt  number of times parse was called\n"
                           "    prscpu  cpu time parsing\n"
                           "    prsela  elapsed time parsing\n"
                           "    prsdsk  number of disk reads during parse\n"
                           "    prsqry  number of buffers for consistent read during parse\n"
                           "    prscu   number of buffers for current read during parse\n"
                           "    prsmis  number of misses in library cache during parse\n"
                           "    execnt  number of execute was called\n"
                           "    execpu  cpu time spent executing\n"
                           "    exeela  elapsed time executing\n"
                           "    exedsk  number of disk reads during execute\n"
                           "    exeqry  number of buffers for consistent read during execute\n"
                           "    execu   number of buffers for current read during execute\n"
                           "    exerow  number of rows processed during execute\n"
                           "    exemis  number of library cache misses during execute\n"
                           "    fchcnt  number of times fetch was called\n"
                           "    fchcpu  cpu time spent fetching\n"
                           "    fchela  elapsed time fetching\n"
                           "    fchdsk  number of disk reads during fetch\n"
                           "    fchqry  number of buffers for consistent read during fetch\n"
                           "    fchcu   number of buffers for current read during fetch\n"
                           "    fchrow  number of rows fetched\n"
                           "    userid  userid of user that parsed the cursor\n";

} // namespace

// Control runs straight down: set up the process, parse the arguments into options, then let
// runTkprof do the work and give the exit status. Status 1 stands for a missing or a refused
// command line.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Needs the application object above, whose folder is the fallback for finding the program
    // folder, and has to come before anything that may log on, as the explain option does.
    initToolProcess();
    const auto encoding = zelvar::components::consoleEncoding(QProcessEnvironment::systemEnvironment());
    // The first argument is the program's own name.
    const QStringList args = app.arguments().mid(1);
    // A call without arguments asks for help: the usage goes to stdout with no error message, but
    // the status is still 1. A wrong command line gets its message and the usage on stderr.
    if (args.isEmpty()) {
        std::fputs(kUsage, stdout);
        return 1;
    }
    // The message may hold text from the command line, such as a file name outside ASCII, so it
    // goes through the console's encoding. The prefix and the line end are added here; callers
    // pass the bare reason.
    auto fail = [&](const QString& message) {
        writeConsole(stderr, QStringLiteral("TKPROF: ") + message + u'\n', encoding);
    };
    TkprofOptions options;
    QString error;
    if (!parseTkprofArguments(args, &options, &error)) {
        fail(error);
        // The reason comes first and the long usage text after it; writeConsole flushes, so the
        // order holds.
        std::fputs(kUsage, stderr);
        return 1;
    }
    const int status = runTkprof(options, &error);
    // error is shared by the parser and the report. It is printed only for a status other than 0,
    // and that status is passed on unchanged as the process's own.
    if (status != 0) fail(error);
    return status;
}
