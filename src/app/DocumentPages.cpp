#include "app/DocumentPages.h"

#include "docengine/PageFrame.h"

#include <cmath>

int CDocumentPages::GetPageCount()
{
    return m_document.GetPageCount();
}

CSize CDocumentPages::GetPageSize(int page)
{
    auto frame = m_document.BuildPageFrame(page);
    if (!frame)
        return CSize{595, 842};
    return CSize{static_cast<int>(std::lround(frame->width)), static_cast<int>(std::lround(frame->height))};
}

void CDocumentPages::DrawPage(int page, void* cairoContext)
{
    auto frame = m_document.BuildPageFrame(page);
    if (frame)
        DrawPageFrame(static_cast<cairo_t*>(cairoContext), *frame);
}

int CDocumentPages::GetFocusPage()
{
    return m_document.GetCaretStatus().page - 1;
}
