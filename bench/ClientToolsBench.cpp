// The command-line tools of the program folder's client home against the sqlite3 shell,
// each side a separate process doing the same work, sides taking turns, best of three
// after a warm-up run (plain main printing the ratios):
// - sqlldr loading a CSV of 1,000,000 rows of 8 columns (4 numbers, 4 texts) into an
//   emptied table of those columns, against `.import --csv` of the same file into an
//   emptied sqlite table of the same columns (target: at most 1.5); and sqlldr's peak
//   memory at a tenth and at all of the rows (flat: about 1);
// - sqlplus running a script of 250,000 INSERT statements and a COMMIT, against the sqlite3
//   shell running the same statements in one transaction, best of five turns; judged apart:
//   the statements (each side's run less its own start to exit, target: at most 1.5) and
//   the start to exit (sqlplus logging on and leaving against the shell opening the database
//   and leaving, as many starts a timed part as make a second of the shell's; target: at
//   most 3);
// - tkprof formatting the trace of a sqlplus session of 10,000 statements (SQL_TRACE on),
//   against the time that traced session took to run and write it (target: at most 2).
// `--sqlplus` runs the SQL tool's part alone.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchTiming.h"

using namespace zelvar::bench;

namespace {

struct Run {
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

// Runs the program with its input from a file (or none) and its output dropped.
Run runProgram(const std::vector<std::string>& argv, const std::string& input = std::string())
{
    Run run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.maxRssKb = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    f.write(text);
}

// The values of row i, the texts in the quotes each side writes them in.
QByteArray rowValues(int i, char quote)
{
    const QString q = QString(QLatin1Char(quote));
    return QStringLiteral("%1,%2,%3.5,%4,%7name%1%7,%7city %5%7,%7code%6%7,%7note%7")
        .arg(i)
        .arg(i % 1000)
        .arg(i % 97)
        .arg(i * 3)
        .arg(i % 50)
        .arg(i % 7)
        .arg(q)
        .toLatin1();
}

QByteArray csvRows(int rows)
{
    QByteArray csv;
    csv.reserve(static_cast<qsizetype>(rows) * 60);
    for (int i = 1; i <= rows; ++i)
        csv += rowValues(i, '"') + '\n';
    return csv;
}

struct Pair {
    double tool = 1e30, sqlite = 1e30;
    long rss = 0;
};

// Warm-up of both, then the two sides taking turns `runs` times; the best of each.
template <class A, class B> Pair alternate(A tool, B sqlite, int runs = 3)
{
    Pair p;
    if (smoke) runs = 1;
    if (!smoke) {
        tool();
        sqlite();
    }
    for (int r = 0; r < runs; ++r) {
        const Run a = tool();
        const Run b = sqlite();
        if (a.status != 0 || b.status != 0) {
            std::fprintf(stderr, "a side failed: tool %d, sqlite3 %d\n", a.status, b.status);
            std::exit(1);
        }
        p.tool = std::min(p.tool, a.seconds);
        p.sqlite = std::min(p.sqlite, b.seconds);
        p.rss = std::max(p.rss, a.maxRssKb);
    }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    initSmoke(argc, argv);
    bool sqlplusAlone = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--sqlplus") == 0) sqlplusAlone = true;
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/zelvar-toolbench-XXXXXX"));
    setenv("ZELVAR_SERVER_DATA", QFile::encodeName(work.filePath(QStringLiteral("data"))).constData(), 1);
    setenv("NLS_LANG", "AMERICAN_AMERICA.AL32UTF8", 1);
    QDir().mkpath(work.filePath(QStringLiteral("data")));
    const std::string bin = ZELVAR_BIN_DIR "/client/bin/";
    const std::string sqlplus = bin + "sqlplus", sqlldr = bin + "sqlldr", sqlite = "/usr/bin/sqlite3";
    const std::string w = work.path().toStdString() + "/";
    const std::string logon = "zelvar/zelvar";
    const std::string sqliteDb = w + "side.db";

    const char* columns =
        "(ID NUMBER, K NUMBER, PRICE NUMBER, QTY NUMBER, NAME VARCHAR2(20), CITY VARCHAR2(20), "
        "CODE VARCHAR2(10), NOTE VARCHAR2(10))";
    const char* liteColumns =
        "(ID INTEGER, K INTEGER, PRICE REAL, QTY INTEGER, NAME TEXT, CITY TEXT, CODE TEXT, NOTE TEXT)";
    writeText(work.filePath(QStringLiteral("setup.sql")),
              QStringLiteral("CREATE TABLE BT %1;\nCREATE TABLE BI %1;\nEXIT\n")
                  .arg(QLatin1String(columns))
                  .toLatin1());
    runProgram({sqlplus, "-S", logon, "@" + w + "setup.sql"});
    // The shell's side runs with the server's settings: the file in WAL mode (kept in the file),
    // each connection with synchronous=NORMAL and foreign keys on (as the server opens its own).
    const QByteArray liteSettings = "PRAGMA synchronous=NORMAL;\nPRAGMA foreign_keys=ON;\n";
    writeText(work.filePath(QStringLiteral("setup.lite")),
              QStringLiteral("PRAGMA journal_mode=WAL;\nCREATE TABLE bt %1;\nCREATE TABLE bi %1;\n")
                  .arg(QLatin1String(liteColumns))
                  .toLatin1());
    runProgram({sqlite, sqliteDb}, w + "setup.lite");

    // --- the loader ---
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    const int rows = scaled(1000000, 2000);
    const QByteArray control =
        "LOAD DATA\nTRUNCATE\nINTO TABLE BT\nFIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"'\n"
        "(ID, K, PRICE, QTY, NAME, CITY, CODE, NOTE)\n";
    writeText(work.filePath(QStringLiteral("bt.ctl")), control);
    writeText(work.filePath(QStringLiteral("import.lite")),
              liteSettings + "DELETE FROM bt;\n.import --csv " +
                  work.filePath(QStringLiteral("rows.csv")).toUtf8() + " bt\n");
    auto load = [&](const char* file) {
        return [&, file] {
            return runProgram({sqlldr, "userid=" + logon, "control=" + w + "bt.ctl",
                               std::string("data=") + w + file, "log=" + w + "bt.log", "rows=5000",
                               "silent=ALL"});
        };
    };
    if (!sqlplusAlone) {
        writeText(work.filePath(QStringLiteral("rows.csv")), csvRows(rows));
        writeText(work.filePath(QStringLiteral("tenth.csv")), csvRows(rows / 10));
        const Pair loader = alternate(load("rows.csv"), [&] {
            return runProgram({sqlite, sqliteDb}, w + "import.lite");
        });
        const Pair tenth = alternate(load("tenth.csv"), [&] {
            return runProgram({sqlite, sqliteDb}, w + "import.lite");
        });
        const double loadRatio = loader.tool / loader.sqlite,
                     growth = double(loader.rss) / double(std::max(1L, tenth.rss));
        std::printf("sqlldr %d rows: %.3f s, sqlite3 .import %.3f s, ratio %.2f (target <= 1.5: %s)\n", rows,
                    loader.tool, loader.sqlite, loadRatio, verdict(loadRatio <= 1.5));
        std::printf("sqlldr peak memory: %ld KB at %d rows, %ld KB at %d rows, growth %.2f (target: flat, <= "
                    "1.2: %s)\n",
                    tenth.rss, rows / 10, loader.rss, rows, growth, verdict(growth <= 1.2));
    }

    // --- the SQL tool ---
    const int inserts = scaled(250000, 500);
    QByteArray script = "TRUNCATE TABLE BI;\n", liteScript = liteSettings + "DELETE FROM bi;\nBEGIN;\n";
    for (int i = 1; i <= inserts; ++i) {
        const QByteArray insert = "INSERT INTO BI VALUES (" + rowValues(i, '\'') + ");\n";
        script += insert;
        liteScript += insert;
    }
    script += "COMMIT;\nEXIT\n";
    liteScript += "COMMIT;\n";
    writeText(work.filePath(QStringLiteral("inserts.sql")), script);
    writeText(work.filePath(QStringLiteral("exit.sql")), "EXIT\n");
    writeText(work.filePath(QStringLiteral("inserts.lite")), liteScript);
    writeText(work.filePath(QStringLiteral("exit.lite")), liteSettings);
    const Pair tool = alternate(
        [&] {
            return runProgram({sqlplus, "-S", logon, "@" + w + "inserts.sql"});
        },
        [&] {
            return runProgram({sqlite, sqliteDb}, w + "inserts.lite");
        },
        5);
    // Start to exit: the tool logging on and leaving at once against the shell opening the
    // database and leaving; as many starts a timed part as make a second of the shell's.
    runProgram({sqlite, sqliteDb}, w + "exit.lite");
    const int starts = runsForASecond(runProgram({sqlite, sqliteDb}, w + "exit.lite").seconds * 0.8);
    auto repeatedRun = [starts](auto once) {
        return [starts, once] {
            Run all;
            all.status = 0;
            for (int k = 0; k < starts; ++k) {
                const Run r = once();
                all.seconds += r.seconds;
                if (r.status != 0) all.status = r.status;
            }
            return all;
        };
    };
    const Pair start = alternate(repeatedRun([&] { return runProgram({sqlplus, "-S", logon, "@" + w + "exit.sql"}); }),
                                 repeatedRun([&] { return runProgram({sqlite, sqliteDb}, w + "exit.lite"); }), 5);
    const double toolStart = start.tool / starts, shellStart = start.sqlite / starts;
    // The statements alone: each side's run less its own start to exit.
    const double toolStatements = std::max(1e-9, tool.tool - toolStart),
                 shellStatements = std::max(1e-9, tool.sqlite - shellStart);
    const double toolRatio = toolStatements / shellStatements, startRatio = toolStart / shellStart;
    std::printf("sqlplus %d INSERTs: %.3f s, sqlite3 shell %.3f s (whole runs, ratio %.2f, not judged)\n",
                inserts, tool.tool, tool.sqlite, tool.tool / tool.sqlite);
    std::printf("sqlplus statements (run less start to exit): %.3f s, sqlite3 shell %.3f s, ratio %.2f "
                "(target <= 1.5: %s)\n",
                toolStatements, shellStatements, toolRatio, verdict(toolRatio <= 1.5));
    std::printf("start to exit (%d a timed part): sqlplus %.4f s, sqlite3 shell %.4f s, ratio %.2f (target <= 3: "
                "%s)\n",
                starts, toolStart, shellStart, startRatio, verdict(startRatio <= 3));
    if (sqlplusAlone) return 0;

    // --- the trace formatter ---
    // A traced session of distinct statements (a query and an insert each, none folded into
    // another), then its trace formatted; each trace is removed before the next session.
    const int traced = scaled(10000, 500);
    QByteArray traceScript = "SET FEEDBACK OFF HEADING OFF\nALTER SESSION SET SQL_TRACE = TRUE;\n";
    for (int i = 1; i <= traced; ++i)
        traceScript += (i % 2 ? "SELECT " + QByteArray::number(i) + " FROM DUAL;\n"
                              : "INSERT INTO BI (ID) VALUES (" + QByteArray::number(i) + ");\n");
    traceScript += "ROLLBACK;\nEXIT\n";
    writeText(work.filePath(QStringLiteral("traced.sql")), traceScript);
    const QString dumpFolder = work.filePath(QStringLiteral("data"));
    auto traceFiles = [&] {
        QStringList files;
        QDirIterator it(dumpFolder, {QStringLiteral("*.trc")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    };
    double writeTime = 1e30, formatTime = 1e30;
    for (int r = 0; r < (smoke ? 1 : 3); ++r) {
        for (const QString& f : traceFiles())
            QFile::remove(f);
        const Run session = runProgram({sqlplus, "-S", logon, "@" + w + "traced.sql"});
        const QStringList files = traceFiles();
        if (session.status != 0 || files.size() != 1) {
            std::fprintf(stderr, "the traced session failed: status %d, %lld trace files\n", session.status,
                         (long long)files.size());
            return 1;
        }
        const Run format = runProgram({bin + "tkprof", files.first().toStdString(), w + "traced.prf"});
        if (format.status != 0) {
            std::fprintf(stderr, "tkprof failed: status %d\n", format.status);
            return 1;
        }
        writeTime = std::min(writeTime, session.seconds);
        formatTime = std::min(formatTime, format.seconds);
    }
    const double traceRatio = formatTime / writeTime;
    std::printf(
        "tkprof on a trace of %d statements: %.3f s, the traced session %.3f s, ratio %.2f (target <= 2: "
        "%s)\n",
        traced, formatTime, writeTime, traceRatio, verdict(traceRatio <= 2));
    return 0;
}
