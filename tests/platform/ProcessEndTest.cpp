#include "platform/ProcessEnd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct Witness {
    ~Witness()
    {
        // Shows up on the error output only when static objects are torn down.
        std::fputs("static teardown", stderr);
    }
};

// The exit code handed over is the process's, output still buffered reaches its stream
// and no static object is torn down; without an exit code (an exception leaving main)
// the process ends the ordinary way.
TEST(ProcessEnd, EndsWithTheHandedCodeAndFlushedOutput)
{
    EXPECT_EXIT(
        {
            static Witness witness;
            std::setvbuf(stderr, nullptr, _IOFBF, 4096); // held back until flushed
            zelvar::platform::ProcessEnd end;
            std::fputs("saved before the end", stderr);
            end.leave(3);
        },
        testing::ExitedWithCode(3), "^saved before the end$");
    EXPECT_EXIT(
        {
            {
                zelvar::platform::ProcessEnd notHanded;
            }
            static Witness witness;
            std::exit(4);
        },
        testing::ExitedWithCode(4), "static teardown");
}

} // namespace
