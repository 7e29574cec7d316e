/*
 * Runs a private Xvfb for GTK tests and inspects its screen through outside tools: xdotool for
 * geometry and windows, xprop for transient parents, and ImageMagick's import for screenshots read
 * back with Cairo. CXvfb::Start probes displays :90 to :139, spawns the server, and once xdotool
 * reports the requested size it redirects this process's stderr into a temporary file. The
 * destructor stops the server, then StopErrorCapture restores stderr, replays the captured text
 * and fails the test on GLib critical lines. Every query runs through ReadCommand, so it uses
 * whatever DISPLAY the environment holds.
 */
#include "XvfbServer.h"

#include "platform/shell/Shell.h"

#include "WaitUntil.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

std::string ReadCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        // Reading stops once the text reaches 1 MiB (1u << 20), so it can pass that by less than
        // one 4096-byte chunk.
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0 && output.size() < (1u << 20))
            output.append(buffer, read);
        pclose(pipe);
    }
    return output;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Up to 200 polls 20 ms apart give the process about 4 seconds to end on SIGTERM before it is
    // killed.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

CXvfb::~CXvfb()
{
    // Each step does nothing when Start never succeeded: Stop skips a pid of -1, and
    // StopErrorCapture skips a missing saved stderr.
    Stop(m_pid);
    StopErrorCapture();
}

void CXvfb::StartErrorCapture()
{
    char path[] = "/tmp/kestrin-stderr-XXXXXX";
    // mkstemp fills in the X's and opens the file. If it fails, no capture starts and
    // StopErrorCapture later returns at once.
    const int file = mkstemp(path);
    if (file < 0)
        return;
    // Flushing first sends anything stdio still buffers to the real stderr before fd 2 is
    // switched.
    std::fflush(stderr);
    // The real stderr is kept on a close-on-exec duplicate so programs started later do not
    // inherit it. fd 2, now the file, is what they inherit.
    m_savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    dup2(file, STDERR_FILENO);
    // The file stays open through fd 2, so this descriptor can be closed; later reads go by path.
    close(file);
    m_capturePath = path;
}

std::string CXvfb::CapturedErrors() const
{
    if (m_capturePath.empty())
        return "";
    std::ifstream file(m_capturePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void CXvfb::StopErrorCapture()
{
    if (m_savedStderr < 0)
        return;
    std::fflush(stderr);
    // stderr is restored before the file is read and removed, so the replay below reaches the real
    // stderr instead of the file.
    dup2(m_savedStderr, STDERR_FILENO);
    close(m_savedStderr);
    m_savedStderr = -1;
    const std::string captured = CapturedErrors();
    std::remove(m_capturePath.c_str());
    m_capturePath.clear();
    // The whole text is replayed before the check, so it stays visible even when the test fails.
    std::fwrite(captured.data(), 1, captured.size(), stderr);
    std::string criticals;
    std::istringstream lines(captured);
    for (std::string line; std::getline(lines, line);) {
        // GLib prints criticals as a domain followed by this marker, e.g. "Gtk-CRITICAL **: ...",
        // and only those lines are collected.
        if (line.find("-CRITICAL **") != std::string::npos)
            criticals += line + "\n";
    }
    if (!criticals.empty())
        ADD_FAILURE() << "critical warnings on stderr while the display ran:\n" << criticals;
}

bool CXvfb::Start(int width, int height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // A display number whose X socket or lock file already exists in /tmp is taken, and the loop
    // moves on to the next.
    for (int display = 90; display < 140; ++display) {
        const std::string number = std::to_string(display);
        if (std::filesystem::exists("/tmp/.X11-unix/X" + number) || std::filesystem::exists("/tmp/.X" + number + "-lock"))
            continue;
        // A depth of 24 is appended to the size, so 800 by 600 gives "800x600x24"; -nolisten tcp
        // leaves only the local socket.
        auto server = SpawnProgram({"/usr/bin/Xvfb", ":" + number, "-screen", "0", size + "x24", "-nolisten", "tcp",
                                    "-noreset"},
                                   SpawnWindow::Normal);
        // A spawn failure ends the search at once instead of trying the next display.
        if (!server)
            return false;
        m_pid = *server;
        m_display = ":" + number;
        // xdotool prints "W H", so 800 by 600 expects exactly "800 600\n". Any other answer,
        // including empty output while the server starts, keeps waiting.
        const std::string expected = std::to_string(width) + " " + std::to_string(height) + "\n";
        // Up to 100 probes 50 ms apart, about 5 seconds, before this display is given up.
        for (int i = 0; i < 100; ++i) {
            if (ReadCommand("DISPLAY=" + m_display + " xdotool getdisplaygeometry 2>/dev/null") == expected) {
                StartErrorCapture();
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        // The pid is reset after stopping so the destructor does not stop this server again.
        Stop(m_pid);
        m_pid = -1;
    }
    return false;
}

std::optional<CWindowGeometry> FindWindowByName(const std::string& name)
{
    // The name goes into an anchored pattern, so it must match the whole window name.
    const std::string output =
        ReadCommand("xdotool search --onlyvisible --name '^" + name + "$' getwindowgeometry --shell 2>/dev/null");
    CWindowGeometry geometry;
    bool found = false;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        found = true;
        // Each line sets only the field whose prefix it starts with, e.g. "WIDTH=640" sets width
        // to 640; lines with other prefixes set nothing.
        std::sscanf(line.c_str(), "X=%d", &geometry.x);
        std::sscanf(line.c_str(), "Y=%d", &geometry.y);
        std::sscanf(line.c_str(), "WIDTH=%d", &geometry.width);
        std::sscanf(line.c_str(), "HEIGHT=%d", &geometry.height);
    }
    // No output at all, or a reported width of zero, counts as not found.
    if (!found || geometry.width == 0)
        return std::nullopt;
    return geometry;
}

std::vector<CVisibleWindow> ListVisibleWindows()
{
    std::vector<CVisibleWindow> windows;
    std::istringstream ids(ReadCommand("xdotool search --onlyvisible --name '.*' 2>/dev/null"));
    for (std::string line; std::getline(ids, line);) {
        CVisibleWindow window;
        // A line that does not parse as a number gives id 0 and is skipped.
        window.id = std::strtoul(line.c_str(), nullptr, 10);
        if (window.id == 0)
            continue;
        const std::string id = std::to_string(window.id);
        window.name = ReadCommand("xdotool getwindowname " + id + " 2>/dev/null");
        // getwindowname ends its output with a newline, which is dropped so names compare exactly.
        if (!window.name.empty() && window.name.back() == '\n')
            window.name.pop_back();
        // Each window costs two further xdotool runs, one for its name and one for its geometry.
        std::istringstream geometry(ReadCommand("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
        for (std::string field; std::getline(geometry, field);) {
            std::sscanf(field.c_str(), "X=%d", &window.geometry.x);
            std::sscanf(field.c_str(), "Y=%d", &window.geometry.y);
            std::sscanf(field.c_str(), "WIDTH=%d", &window.geometry.width);
            std::sscanf(field.c_str(), "HEIGHT=%d", &window.geometry.height);
        }
        windows.push_back(window);
    }
    return windows;
}

unsigned long GetTransientFor(unsigned long window)
{
    const std::string output = ReadCommand("xprop -id " + std::to_string(window) + " WM_TRANSIENT_FOR 2>/dev/null");
    const size_t hash = output.find("# ");
    // xprop prints the parent in hex after "# ", so "# 0x1a00004" gives 0x1a00004. Output without
    // "# ", as when the property is unset, gives 0.
    return hash == std::string::npos ? 0 : std::strtoul(output.c_str() + hash + 2, nullptr, 16);
}

CScreenshot::CScreenshot(const std::string& path)
{
    // import writes the root window as a PNG at path, and Cairo reads it back. An unreadable file
    // leaves an error surface that IsValid rejects.
    ReadCommand("import -window root '" + path + "' 2>/dev/null");
    m_surface = cairo_image_surface_create_from_png(path.c_str());
}

CScreenshot::~CScreenshot()
{
    cairo_surface_destroy(m_surface);
}

bool CScreenshot::IsValid() const
{
    // An error surface reports width 0, so a missing or unreadable PNG fails both checks.
    return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS && Width() > 0;
}

int CScreenshot::Width() const
{
    return cairo_image_surface_get_width(m_surface);
}

int CScreenshot::Height() const
{
    return cairo_image_surface_get_height(m_surface);
}

uint32_t CScreenshot::Pixel(int x, int y) const
{
    // Invalid shots and out-of-range coordinates return 0, which is the same value as black.
    if (!IsValid() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    // Cairo stores each pixel as a native-endian 32-bit word with red in bits 16 to 23, so masking
    // off the top byte leaves 0xRRGGBB. Rows are stride bytes apart, which can exceed width times
    // 4.
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
}

std::unique_ptr<CScreenshot> WaitForScreen(const std::string& path,
                                           const std::function<bool(const CScreenshot&)>& test,
                                           std::chrono::milliseconds watchdog)
{
    std::unique_ptr<CScreenshot> shot;
    WaitUntil(
        [&] {
            // A new shot replaces the previous one on each poll, so the returned shot is the last
            // one taken even when the watchdog expires.
            shot = std::make_unique<CScreenshot>(path);
            return shot->IsValid() && test(*shot);
        },
        watchdog, std::chrono::milliseconds(100));
    return shot;
}
