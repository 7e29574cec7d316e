// The GTK window behind a window of the layer, for dialogs that other libraries run
// themselves (the GTK print dialog) and that must be modal to the program's window.

#include "platform/ui/Dialogs.h"
#include "platform/ui/GtkPeers.h"
#include "platform/ui/UiBackend.h"

void* GetNativeTopLevel(const CWindow& window)
{
    if (GetUiBackendName() != "gtk")
        return nullptr;
    const CWindow* top = &window;
    while (top->GetParent())
        top = top->GetParent();
    const CGtkPeer* peer = PeerOf(*top);
    return peer && peer->widget && GTK_IS_WINDOW(peer->widget) ? peer->widget : nullptr;
}
