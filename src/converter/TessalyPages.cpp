#include "converter/TessalyPages.h"

#include "docengine/render/DocumentRender.h"
#include "platform/hwpctrl/Hwpctrl.h"

#include <cmath>

int CTessalyPages::GetPageCount()
{
    return m_control.DocumentPageCount();
}

CSize CTessalyPages::GetPageSize(int page)
{
    auto size = GetDocumentPageSize(m_control.GetDocument(), page);
    if (!size)
        return CSize{};
    return CSize{static_cast<int>(std::lround(size->width)), static_cast<int>(std::lround(size->height))};
}

void CTessalyPages::DrawPage(int page, void* cairoContext)
{
    (void)DrawDocumentPage(static_cast<cairo_t*>(cairoContext), m_control.GetDocument(), page);
}
