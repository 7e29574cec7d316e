#include "platform/ui/UiBackend.h"

std::unique_ptr<CUiBackend> MakeGtkBackend()
{
    return nullptr;
}
