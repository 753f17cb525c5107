#pragma once
// Timing for the side-by-side benchmarks: every side runs once untimed first (caches,
// page cache and allocator warm), then the fastest of several timed runs counts.
//
// Smoke mode (`--smoke` among the arguments, or ZELVAR_BENCH_SMOKE set and not "0"): a
// few thousand rows and one run of each side, so that the test run finds a benchmark
// that no longer starts or finishes. Its figures mean nothing.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sched.h>
#include <vector>

namespace zelvar::bench {

inline bool smoke = false;

// Sets `smoke` from the environment and the arguments and takes `--smoke` out of them,
// so that the benchmark's own arguments keep their places.
inline void initSmoke(int& argc, char** argv)
{
    const char* env = std::getenv("ZELVAR_BENCH_SMOKE");
    smoke = env && *env && std::strcmp(env, "0") != 0;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else
            argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
}

// Keeps the process, and every thread it starts later (they inherit it), on one core: the
// first of those it may use. For programs whose sides run on different threads: left free,
// a thread starts on whichever core is idle, and the cores of a virtual machine are not
// equally fast or equally busy, so the two sides would not run on the same processor.
inline void pinToFirstCore()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &cores)) {
            CPU_ZERO(&cores);
            CPU_SET(c, &cores);
            sched_setaffinity(0, sizeof cores, &cores);
            return;
        }
}

// What a judged figure's line ends with: "met" or "MISSED".
inline const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// `full` normally, `small` in smoke mode.
template <class T> T scaled(T full, T small)
{
    return smoke ? small : full;
}

// Seconds of one timed run of f.
template <class F> double timeOnce(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// How many runs of a part that took `oneRun` seconds make at least a second of work: a
// judged timed part rests on at least a second, so that the timer's and the scheduler's
// milliseconds do not decide it. The margin covers a later run being faster than the
// one measured. One in smoke mode.
inline int runsForASecond(double oneRun)
{
    if (smoke) return 1;
    const double runs = 1.6 / std::max(oneRun, 1e-6);
    return runs < 1 ? 1 : runs > 1e6 ? 1000000 : int(runs) + 1;
}

// Seconds of `runs` runs of f, timed as one part.
template <class F> double timeRuns(int runs, F&& f)
{
    return timeOnce([&] {
        for (int i = 0; i < runs; ++i)
            f();
    });
}

// Seconds of the fastest of `runs` timed runs of f, after one untimed warm-up run; in
// smoke mode one timed run alone.
template <class F> double bestOfWarm(int runs, F&& f)
{
    if (smoke) return timeOnce(f);
    f();
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, timeOnce(f));
    return best;
}

// Seconds of the fastest of `runs` timed runs of each side, the sides taking turns round by
// round after one untimed round; in smoke mode one timed round alone.
inline std::vector<double> bestInTurns(int runs, const std::vector<std::function<void()>>& sides)
{
    std::vector<double> best(sides.size(), 1e30);
    const int rounds = smoke ? 1 : runs + 1;
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < sides.size(); ++i) {
            const double t = timeOnce(sides[i]);
            if (smoke || round > 0) best[i] = std::min(best[i], t);
        }
    return best;
}

} // namespace zelvar::bench
