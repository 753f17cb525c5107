#pragma once
// The end of a program whose saves are done and whose windows are gone.

namespace zelvar::platform {

// Declared first in main, so that it is destroyed last: once main has handed it its exit
// code (leave), its destructor ends the process right after the application object is
// gone, without the destructors of static objects and the finalizers of the loaded
// libraries (image and print plug-ins with their own libraries, font and codec
// tables). They only give memory back to a process that ends anyway and made closing
// the program wait for tens of libraries to be paged in and torn down. Every file is
// saved before main returns; the standard streams are flushed here. Without leave (an
// exception leaving main), the process ends the ordinary way.
class ProcessEnd {
public:
    ProcessEnd() = default;
    ~ProcessEnd();
    ProcessEnd(const ProcessEnd&) = delete;
    ProcessEnd& operator=(const ProcessEnd&) = delete;

    // Records the exit code and returns it, for "return end.leave(code);".
    int leave(int code);

private:
    bool armed_ = false;
    int code_ = 0;
};

} // namespace zelvar::platform
