/*
 * Chooses the process's one backend on first use and keeps it: gtk when the session isn't headless
 * and a display opens, otherwise headless, with a note on stderr when gtk failed.
 */
#include "platform/ui/UiBackend.h"

#include "platform/shell/Shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::unique_ptr<CUiBackend> ChooseBackend()
{
    if (!IsHeadlessSession()) {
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
