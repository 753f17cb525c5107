// The diff engine over random hash arrays: whatever the input, Execute finds a script,
// its records come in order and applying them to the first array gives the second,
// with and without the cost bound.
#include "texttools/DiffUnit.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool applies(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const TDiff& diff)
{
    std::vector<uint32_t> out;
    size_t i = 0;
    for (const TDiffChange& c : diff.Changes()) {
        if (c.Count < 1 || c.Line1 < 0 || size_t(c.Line1) < i || size_t(c.Line1) > a.size()) return false;
        while (i < size_t(c.Line1))
            out.push_back(a[i++]);
        if (c.Kind != ckDelete) {
            if (c.Line2 < 0 || size_t(c.Line2) + size_t(c.Count) > b.size()) return false;
            for (int t = 0; t < c.Count; ++t)
                out.push_back(b[size_t(c.Line2 + t)]);
        }
        if (c.Kind != ckAdd) i += size_t(c.Count);
        if (i > a.size()) return false;
    }
    while (i < a.size())
        out.push_back(a[i++]);
    return out == b;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // The first byte splits the rest into the two arrays; the second sets the alphabet.
    const size_t split = 2 + (size - 2) * data[0] / 256;
    const uint32_t alphabet = 1 + data[1] % 16;
    std::vector<uint32_t> a, b;
    for (size_t i = 2; i < size; ++i)
        (i < split ? a : b).push_back(data[i] % alphabet);
    static const uint32_t none = 0;
    for (int bound : {0, 1}) {
        TDiff diff;
        diff.UseCostBound = bound != 0;
        diff.MinCostBound = 1;
        if (!diff.Execute(a.empty() ? &none : a.data(), b.empty() ? &none : b.data(), int(a.size()),
                          int(b.size())))
            std::abort();
        if (!applies(a, b, diff)) std::abort();
    }
    return 0;
}
