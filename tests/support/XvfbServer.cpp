#include "XvfbServer.h"

#include "platform/shell/Shell.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::string ReadCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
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
    Stop(m_pid);
}

bool CXvfb::Start(int width, int height)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    for (int display = 90; display < 140; ++display) {
        const std::string number = std::to_string(display);
        if (std::filesystem::exists("/tmp/.X11-unix/X" + number) || std::filesystem::exists("/tmp/.X" + number + "-lock"))
            continue;
        auto server = SpawnProgram({"/usr/bin/Xvfb", ":" + number, "-screen", "0", size + "x24", "-nolisten", "tcp",
                                    "-noreset"},
                                   SpawnWindow::Normal);
        if (!server)
            return false;
        m_pid = *server;
        m_display = ":" + number;
        const std::string expected = std::to_string(width) + " " + std::to_string(height) + "\n";
        for (int i = 0; i < 100; ++i) {
            if (ReadCommand("DISPLAY=" + m_display + " xdotool getdisplaygeometry 2>/dev/null") == expected)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        Stop(m_pid);
        m_pid = -1;
    }
    return false;
}

std::optional<CWindowGeometry> FindWindowByName(const std::string& name)
{
    const std::string output =
        ReadCommand("xdotool search --onlyvisible --name '^" + name + "$' getwindowgeometry --shell 2>/dev/null");
    CWindowGeometry geometry;
    bool found = false;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        found = true;
        std::sscanf(line.c_str(), "X=%d", &geometry.x);
        std::sscanf(line.c_str(), "Y=%d", &geometry.y);
        std::sscanf(line.c_str(), "WIDTH=%d", &geometry.width);
        std::sscanf(line.c_str(), "HEIGHT=%d", &geometry.height);
    }
    if (!found || geometry.width == 0)
        return std::nullopt;
    return geometry;
}

CScreenshot::CScreenshot(const std::string& path)
{
    ReadCommand("import -window root '" + path + "' 2>/dev/null");
    m_surface = cairo_image_surface_create_from_png(path.c_str());
}

CScreenshot::~CScreenshot()
{
    cairo_surface_destroy(m_surface);
}

bool CScreenshot::IsValid() const
{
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
    if (!IsValid() || x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
}
