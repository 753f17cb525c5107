#pragma once
// Timing for the side-by-side benchmarks: every side runs once untimed first (caches,
// page cache and allocator warm), then the fastest of several timed runs counts.
#include <algorithm>
#include <chrono>

namespace zelvar::bench {

// Seconds of the fastest of `runs` timed runs of f, after one untimed warm-up run.
template <class F> double bestOfWarm(int runs, F&& f)
{
    f();
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

} // namespace zelvar::bench
