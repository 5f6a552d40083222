#pragma once

// The X display for tests that open windows (run them under Xvfb). libX11 is reached through
// dlopen so that no X header is included: Xlib.h defines macros (KeyPress, None) that break
// JUCE's and our own names.

#include <dlfcn.h>

#include <cstdlib>

namespace bxtest
{
inline bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

// CI runs the window tests under Xvfb: there a missing display is a failure, elsewhere a skip.
inline bool displayRequired() { return std::getenv ("CI") != nullptr; }

inline void* x11()
{
    static void* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    return library;
}

template <typename Function>
Function x11Function (const char* name)
{
    return x11() != nullptr ? reinterpret_cast<Function> (dlsym (x11(), name)) : nullptr;
}

// Without a window manager the first window of a process draws X errors (a BadAtom among them)
// that Xlib's default handler turns into an exit. JUCE installs a lenient handler only inside a
// JUCEApplication; a test process installs this one.
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto set = x11Function<SetHandler> ("XSetErrorHandler"))
        set ([] (void*, void*) { return 0; });
}
} // namespace bxtest
