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

// For a test body that opens windows: skips it without a display (fails it in CI), and sets the
// error handler below.
#define KELVANE_REQUIRE_DISPLAY()           \
    do                                      \
    {                                       \
        if (! bxtest::hasDisplay())         \
        {                                   \
            if (bxtest::displayRequired())  \
                FAIL() << "no X display";   \
            GTEST_SKIP() << "no X display"; \
        }                                   \
        bxtest::ignoreXErrors();            \
    } while (false)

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

namespace bxtest
{
// A plain top-level window on a display connection of its own, as a host makes one to embed a
// plug-in's editor in. id is 0 when there is no display.
struct HostWindow
{
    HostWindow (unsigned width, unsigned height)
    {
        auto open = x11Function<void* (*) (const char*)> ("XOpenDisplay");
        auto root = x11Function<unsigned long (*) (void*)> ("XDefaultRootWindow");
        auto create = x11Function<unsigned long (*) (void*, unsigned long, int, int, unsigned, unsigned, unsigned, unsigned long,
                                                     unsigned long)> ("XCreateSimpleWindow");
        auto map = x11Function<int (*) (void*, unsigned long)> ("XMapWindow");
        if (open == nullptr || root == nullptr || create == nullptr || map == nullptr || (display = open (nullptr)) == nullptr)
            return;
        id = create (display, root (display), 0, 0, width, height, 0, 0, 0);
        map (display, id);
        flush();
    }

    ~HostWindow()
    {
        auto destroyWindow = x11Function<int (*) (void*, unsigned long)> ("XDestroyWindow");
        auto close = x11Function<int (*) (void*)> ("XCloseDisplay");
        if (display != nullptr && id != 0 && destroyWindow != nullptr)
            destroyWindow (display, id);
        if (display != nullptr && close != nullptr)
            close (display);
    }

    void flush() const
    {
        if (auto f = x11Function<int (*) (void*)> ("XFlush"); f != nullptr && display != nullptr)
            f (display);
    }

    // The windows directly inside this one.
    int childCount() const
    {
        using Query = int (*) (void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*);
        auto query = x11Function<Query> ("XQueryTree");
        auto release = x11Function<int (*) (void*)> ("XFree");
        if (query == nullptr || display == nullptr || id == 0)
            return -1;
        unsigned long rootId = 0, parentId = 0, *children = nullptr;
        unsigned count = 0;
        if (query (display, id, &rootId, &parentId, &children, &count) == 0)
            return -1;
        if (children != nullptr && release != nullptr)
            release (children);
        return (int) count;
    }

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    void* display = nullptr;
    unsigned long id = 0;
};
} // namespace bxtest
