#pragma once
// Pieces the side-by-side benchmarks share: finding the SQLite file and table that
// hold one of the embedded server's tables (so the sqlite3 tool can read the same
// data), and timing the best of three runs.
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace zelvar::bench {

// Runs the sqlite3 command-line tool with the given arguments, its standard output
// written to `output`, started directly (no shell in between). False when it failed.
// Started with posix_spawn, not fork: a fork marks every page of this process
// copy-on-write, and the side that runs after the tool then pays a page fault for each
// page it writes first (tens of microseconds each on a virtual machine); the tool's
// start is also the cheaper one this way.
inline bool runSqliteTool(const std::vector<std::string>& args, const std::string& output)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("sqlite3"));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The SQLite file and table whose name ends in `suffix` (e.g. "BENCH_FETCH"), found by
// looking into the server's data folder. The files are asked by the sqlite3 tool, in a
// process of its own: the server library carries its own SQLite, and a second SQLite in
// this process opening and closing the server's files would release the file locks the
// server's SQLite holds on them (POSIX locks belong to the process, not to the descriptor).
inline bool findSqliteTable(const std::filesystem::path& folder, const std::string& suffix, std::string& file,
                            std::string& table)
{
    const std::string answer =
        (std::filesystem::temp_directory_path() / ("find-table-" + std::to_string(getpid()) + ".txt"))
            .string();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        char header[16] = {};
        if (std::FILE* f = std::fopen(entry.path().c_str(), "rb")) {
            const size_t got = std::fread(header, 1, sizeof header, f);
            std::fclose(f);
            if (got != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0) continue;
        } else {
            continue;
        }
        const std::string query =
            "SELECT name FROM sqlite_master WHERE type = 'table' AND upper(name) LIKE '%" + suffix +
            "' ORDER BY length(name) LIMIT 1";
        if (!runSqliteTool({"-readonly", entry.path().string(), query}, answer)) continue;
        std::string name;
        if (std::FILE* f = std::fopen(answer.c_str(), "rb")) {
            char line[512];
            if (std::fgets(line, sizeof line, f)) name = line;
            std::fclose(f);
        }
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        if (!name.empty()) {
            file = entry.path().string();
            table = name;
            break;
        }
    }
    std::filesystem::remove(answer);
    return !file.empty();
}

// Seconds of the fastest of three runs of f.
template <class F> double bestOf3(F&& f)
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

} // namespace zelvar::bench
