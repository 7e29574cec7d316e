/*
 * Adapts the control to the host's page source by forwarding page count, size and drawing to it.
 */
#include "converter/TessalyPages.h"

#include "platform/hwpctrl/Hwpctrl.h"

#include <cmath>

int CTessalyPages::GetPageCount()
{
    return m_control.DocumentPageCount();
}

CSize CTessalyPages::GetPageSize(int page)
{
    auto size = m_control.GetPageSize(page);
    // A page whose size the control cannot give becomes an empty CSize; other sizes are rounded to
    // the nearest whole unit.
    if (!size)
        return CSize{};
    return CSize{static_cast<int>(std::lround(size->first)), static_cast<int>(std::lround(size->second))};
}

void CTessalyPages::DrawPage(int page, void* cairoContext)
{
    (void)m_control.DrawPage(page, static_cast<cairo_t*>(cairoContext));
}
