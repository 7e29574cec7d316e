#pragma once

// The view control's pages: a document of the engine, laid out once and drawn page by page
// into the control host.

#include "docengine/Document.h"
#include "platform/ui/Window.h"

class CDocumentPages : public CPageSource {
public:
    explicit CDocumentPages(CDocument& document) : m_document(document) {}

    int GetPageCount() override;
    CSize GetPageSize(int page) override;
    void DrawPage(int page, void* cairoContext) override;
    int GetFocusPage() override;

private:
    CDocument& m_document;
};
