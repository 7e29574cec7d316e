#include "platform/ui/UiBackend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

bool IsHeadlessRequested()
{
    const char* headless = std::getenv("KESTRIN_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0)
        return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (!display || !*display) && (!wayland || !*wayland);
}

std::unique_ptr<CUiBackend> ChooseBackend()
{
    if (!IsHeadlessRequested()) {
        if (auto gtk = MakeGtkBackend())
            return gtk;
        std::fprintf(stderr, "no display could be opened; running without windows\n");
    }
    return MakeHeadlessBackend();
}

} // namespace

CUiBackend& GetUiBackend()
{
    static std::once_flag once;
    static std::unique_ptr<CUiBackend> backend;
    std::call_once(once, [] { backend = ChooseBackend(); });
    return *backend;
}

std::string_view GetUiBackendName()
{
    return GetUiBackend().GetName();
}
