#pragma once

// The section fixture with the run's real build context: its hooks go to the chapter store
// and the QR placing, the encoder is installed in the test's program-files folder, and the
// view control can be "shown" (counted).

#include "SectionFixture.h"

#include "docengine/Document.h"
#include "generate/BuildContext.h"

#include <string>
#include <vector>

class CBookTest : public CSectionTest {
protected:
    CBookTest();

    CBuildContext& Context() { return *m_build; }
    bool Packed(const std::string& fileName) const;
    // The stored-chapter list and the section names, UTF-8.
    std::vector<std::string> StoredChapters() const;
    std::vector<std::string> SectionNames() const;
    // The action log's text, UTF-8 (empty when there is none).
    std::string ActionLog() const;
    // The document's text page by page, as the PDF shows it (pdftotext).
    std::vector<std::string> PdfPageTexts(CHwpctrl& control, const std::string& name);

    // What zbarimg reads from a picture file, and from every picture of the document that
    // holds a QR code, in document order.
    static std::string DecodeQrPicture(const std::string& path);
    std::vector<std::string> DecodeQrPictures(CHwpctrl& control);

    CBuildContext* m_build = nullptr;
    int m_viewShown = 0;
};
