/*
 * Ends the process from a destructor, with an exit code stored earlier through leave.
 */
#include "ProcessEnd.h"

#include <cstdio>
#include <unistd.h>

namespace zelvar::platform {

int ProcessEnd::leave(int code)
{
    armed_ = true;
    code_ = code;
    return code;
}

ProcessEnd::~ProcessEnd()
{
    if (!armed_) return;
    std::fflush(nullptr);
    ::_exit(code_);
}

} // namespace zelvar::platform
