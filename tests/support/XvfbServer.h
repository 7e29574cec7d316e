#pragma once

// A private X server for tests of the gtk backend, and screenshots of its screen.

#include "TestSupport.h"

#include <cairo.h>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Everything this process and the programs it starts write to stderr while the server runs
// is kept and passed on to the real stderr when the server stops; a GLib or GTK critical
// warning among it ("-CRITICAL **") fails the running test, since it means a toolkit object
// was used wrongly even when the window looked right.
class CXvfb {
public:
    CXvfb() = default;
    ~CXvfb();
    CXvfb(const CXvfb&) = delete;
    CXvfb& operator=(const CXvfb&) = delete;

    // Starts Xvfb on the first free display from :90 on with a screen of that size and waits
    // until it answers. Started with -noreset, so a probe that disconnects cannot make it
    // reset and refuse the program under test meanwhile.
    bool Start(int width, int height);
    const std::string& Display() const { return m_display; }

private:
    void StartErrorCapture();
    // What was written to stderr since the server started.
    std::string CapturedErrors() const;
    void StopErrorCapture();

    pid_t m_pid = -1;
    std::string m_display;
    int m_savedStderr = -1;
    std::string m_capturePath;
};

// A private Xvfb that is this process's display while it lives: DISPLAY names it and
// WAYLAND_DISPLAY is unset, so GTK here and the programs a test starts draw on it.
class CXvfbDisplay {
public:
    bool Start(int width, int height)
    {
        if (!m_server.Start(width, height))
            return false;
        m_display.emplace("DISPLAY", m_server.Display());
        m_wayland.emplace("WAYLAND_DISPLAY", std::nullopt);
        return true;
    }
    const std::string& Display() const { return m_server.Display(); }

private:
    CXvfb m_server;
    std::optional<CScopedEnvironment> m_display;
    std::optional<CScopedEnvironment> m_wayland;
};

// The first visible window with that exact name on the DISPLAY of the environment, as
// xdotool sees it: position and size of its client area (there is no window manager).
struct CWindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<CWindowGeometry> FindWindowByName(const std::string& name);

// Every visible top-level window on the DISPLAY of the environment: its X id, name (as
// UTF-8; empty for an untitled dialog) and client area.
struct CVisibleWindow {
    unsigned long id = 0;
    std::string name;
    CWindowGeometry geometry;
};
std::vector<CVisibleWindow> ListVisibleWindows();
// The window a dialog is transient for (WM_TRANSIENT_FOR, read with xprop), 0 for none.
unsigned long GetTransientFor(unsigned long window);

// A screenshot of the whole screen of the DISPLAY of the environment (ImageMagick's import),
// kept as a PNG file and read back with Cairo.
class CScreenshot {
public:
    explicit CScreenshot(const std::string& path);
    ~CScreenshot();
    CScreenshot(const CScreenshot&) = delete;
    CScreenshot& operator=(const CScreenshot&) = delete;

    bool IsValid() const;
    int Width() const;
    int Height() const;
    // 0xRRGGBB; 0 outside the screen.
    uint32_t Pixel(int x, int y) const;
    // Share of the pixels in the rectangle for which the test holds.
    template <typename Test>
    double Share(int left, int top, int width, int height, Test test) const
    {
        int hits = 0;
        int total = 0;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                ++total;
                hits += test(Pixel(x, y)) ? 1 : 0;
            }
        }
        return total ? static_cast<double>(hits) / total : 0.0;
    }

private:
    cairo_surface_t* m_surface = nullptr;
};

// Pixel classes of the programs' windows in a screenshot: text and lines, and the grey
// around the view's pages.
inline bool IsDarkOnScreen(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r + g + b < 3 * 110;
}

inline bool IsViewBackground(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return std::abs(r - 128) < 8 && std::abs(g - 128) < 8 && std::abs(b - 133) < 8;
}

// Takes screenshots into that file until one satisfies the test or the watchdog expires, and
// keeps the last one (a single shot for a watchdog of zero).
std::unique_ptr<CScreenshot> WaitForScreen(const std::string& path,
                                           const std::function<bool(const CScreenshot&)>& test,
                                           std::chrono::milliseconds watchdog);
