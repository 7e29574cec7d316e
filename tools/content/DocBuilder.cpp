/*
 * Wraps a CDocument so that content is written in order, each call adding at its end: Paragraph
 * opens a paragraph and the other calls fill it. Two flags carry state between calls: m_started
 * keeps the first Paragraph from splitting off an empty paragraph, and m_pageBreakNext holds a
 * PageBreak until the next Paragraph applies it. Save writes the whole document to a file.
 */
#include "DocBuilder.h"

#include "docengine/DocumentFile.h"

void CDocBuilder::AddArea(AreaKind kind, AreaPages pages, CDocBuilder& content)
{
    m_document.AddPageArea(kind, pages, content.Document());
}

void CDocBuilder::Paragraph(const CParaShape& shape)
{
    // A new document already holds its first paragraph, so only later calls split a new one off
    // the end.
    if (m_started) {
        m_document.MoveDocEnd();
        m_document.BreakParagraph();
    }
    m_started = true;
    CParaShape shaped = shape;
    // A pending PageBreak joins this shape and is then cleared, so it affects one paragraph only.
    shaped.pageBreakBefore = shape.pageBreakBefore || m_pageBreakNext;
    m_pageBreakNext = false;
    m_document.SetParagraphShape(shaped);
}

void CDocBuilder::Text(std::string_view text, const CCharShape& shape)
{
    m_started = true;
    m_document.SetTypingCharShape(shape);
    m_document.InsertText(text);
}

void CDocBuilder::MarkedText(std::string_view text, const CCharShape& shape, const CCharShape& bold)
{
    bool inBold = false;
    size_t start = 0;
    // Splits on each "**" and toggles bold: "a **b** c" gives "a " plain, "b" bold and " c" plain;
    // an unmatched "**" leaves the rest bold, and empty pieces add nothing.
    while (start <= text.size()) {
        size_t mark = text.find("**", start);
        std::string_view piece = text.substr(start, mark == std::string_view::npos ? std::string_view::npos : mark - start);
        if (!piece.empty())
            Text(piece, inBold ? bold : shape);
        if (mark == std::string_view::npos)
            break;
        inBold = !inBold;
        start = mark + 2;
    }
}

void CDocBuilder::Tab(const CCharShape& shape)
{
    Text("\t", shape);
}

void CDocBuilder::LineBreak(const CCharShape& shape)
{
    m_document.SetTypingCharShape(shape);
    m_document.BreakLine();
}

void CDocBuilder::PageBreak()
{
    m_pageBreakNext = true;
}

void CDocBuilder::PageNumber(const CCharShape& shape)
{
    m_document.SetTypingCharShape(shape);
    m_document.InsertPageNumber();
}

void CDocBuilder::Field(std::string_view name, const CCharShape& shape, std::string_view placeholder)
{
    m_started = true;
    m_document.SetTypingCharShape(shape);
    m_document.InsertField(name);
    if (!placeholder.empty())
        m_document.InsertText(placeholder);
    // Step over the field's end so that what follows stands outside the field.
    CPosition caret = m_document.GetCaret();
    m_document.MoveCaretTo({caret.paragraph, caret.offset + 1});
}

void CDocBuilder::Picture(const CPictureBytes& png, double width, double height)
{
    m_started = true;
    m_document.InsertPicture(CPicture{png, "png", width, height, {}});
}

Result<void> CDocBuilder::Save(const std::string& path)
{
    return SaveDocumentFile(m_document, path);
}
