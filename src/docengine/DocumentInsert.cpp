// Moving content between documents: inserting a whole document at the caret, copying the
// selected block out, making headers and footers, and assembling a loaded document.

#include "docengine/Document.h"
#include "docengine/DocumentLayout.h"

#include <algorithm>
#include <optional>
#include <set>

// Copies paragraphs of one document into another, giving every object a new id and every
// char shape its index in the target's table.
class CContentCopier {
public:
    CContentCopier(CDocument& target, const CDocument& source, uint16_t defaultShapeTarget, bool keepCharShape)
        : m_target(target), m_source(source), m_defaultShape(defaultShapeTarget), m_keepCharShape(keepCharShape)
    {
    }

    uint16_t MapShape(uint16_t shape)
    {
        if (shape == 0 && !m_keepCharShape)
            return m_defaultShape;
        auto found = m_shapes.find(shape);
        if (found != m_shapes.end())
            return found->second;
        uint16_t mapped = m_target.AddCharShape(m_source.GetCharShape(shape));
        m_shapes.emplace(shape, mapped);
        return mapped;
    }

    uint32_t MapObject(uint32_t id)
    {
        auto found = m_objects.find(id);
        if (found != m_objects.end())
            return found->second;
        uint32_t mapped = m_target.NewObjectId();
        if (const CDocumentObject* object = m_source.FindObject(id))
            m_target.m_objects.emplace(mapped, *object);
        m_objects.emplace(id, mapped);
        return mapped;
    }

    std::vector<CCell> CopyCells(const std::vector<CCell>& cells, size_t begin, size_t end,
                                 const std::set<uint32_t>* dropBoundaries = nullptr)
    {
        std::vector<CCell> out;
        out.reserve(end - begin);
        for (size_t i = begin; i < end; ++i) {
            CCell cell = cells[i];
            bool boundary = cell.kind == InlineKind::FieldBegin || cell.kind == InlineKind::FieldEnd;
            if (boundary && dropBoundaries && dropBoundaries->count(cell.value))
                continue;
            cell.charShape = MapShape(cell.charShape);
            if (boundary || cell.kind == InlineKind::Bookmark || cell.kind == InlineKind::Picture)
                cell.value = MapObject(cell.value);
            out.push_back(cell);
        }
        return out;
    }

    CParagraph CopyParagraph(const CParagraph& paragraph, bool keepSection)
    {
        CParagraph copy;
        copy.cells = CopyCells(paragraph.cells, 0, paragraph.cells.size());
        copy.shape = paragraph.shape;
        copy.endShape = MapShape(paragraph.endShape);
        copy.version = NextParagraphVersion();
        if (keepSection && paragraph.sectionStart)
            copy.sectionStart = CopySection(*paragraph.sectionStart);
        return copy;
    }

    std::shared_ptr<CSection> CopySection(const CSection& section)
    {
        auto copy = std::make_shared<CSection>();
        copy->geometry = section.geometry;
        for (const CPageArea& area : section.areas)
            copy->areas.push_back(CopyArea(area));
        return copy;
    }

    CPageArea CopyArea(const CPageArea& area)
    {
        CPageArea copy;
        copy.kind = area.kind;
        copy.pages = area.pages;
        copy.id = m_target.NewObjectId();
        m_areas.emplace(area.id, copy.id);
        for (const CParagraph& paragraph : area.paragraphs)
            copy.paragraphs.push_back(CopyParagraph(paragraph, false));
        return copy;
    }

    // The target's id of a copied header or footer area.
    std::optional<uint32_t> MappedArea(uint32_t sourceAreaId) const
    {
        auto found = m_areas.find(sourceAreaId);
        return found == m_areas.end() ? std::nullopt : std::optional<uint32_t>(found->second);
    }

private:
    CDocument& m_target;
    const CDocument& m_source;
    uint16_t m_defaultShape;
    bool m_keepCharShape;
    std::map<uint16_t, uint16_t> m_shapes;
    std::map<uint32_t, uint32_t> m_objects;
    std::map<uint32_t, uint32_t> m_areas;
};

// The per-page texts of the inserted document's headers and footers move along with their
// areas. Their pages count from the first page of their section, and the inserted sections
// stay sections of their own, so the numbers hold as they are.
void CDocument::CopyAreaInstanceTexts(const CDocument& source, CContentCopier& copier)
{
    for (const auto& [key, cells] : source.m_areaTexts) {
        const std::optional<uint32_t> area = copier.MappedArea(key.areaId);
        if (!area)
            continue;
        const AreaInstanceKey mapped{*area, copier.MapObject(key.fieldId), key.page};
        m_areaTexts[mapped] = copier.CopyCells(cells, 0, cells.size());
    }
}

Result<void> CDocument::InsertDocument(const CDocument& source, const CInsertOptions& options)
{
    if (&source == this)
        return MakeError(ErrorKind::Invalid, "a document cannot be inserted into itself");
    if (m_areaCaret) {
        // Header and footer instances hold one run of text; the document goes in as text.
        std::string text = source.GetPlainText();
        InsertTextIntoArea(text);
        return Ok();
    }
    DeleteSelectionIfAny();
    m_typingShapeSet = false;
    CContentCopier copier(*this, source, ShapeAtCaret(), options.keepCharShape);
    const CParaShape hostShape = [&] {
        CParaShape shape = m_paragraphs[m_caret.paragraph].shape;
        shape.pageBreakBefore = false;
        return shape;
    }();
    std::vector<CParagraph> inserted;
    inserted.reserve(source.m_paragraphs.size());
    for (const CParagraph& paragraph : source.m_paragraphs) {
        CParagraph copy = copier.CopyParagraph(paragraph, options.keepSection);
        if (!options.keepParaShape && copy.shape == CParaShape{})
            copy.shape = hostShape;
        inserted.push_back(std::move(copy));
    }
    size_t first = m_caret.paragraph;

    if (options.keepSection) {
        // The inserted sections stand as whole paragraphs of their own; what follows the
        // caret continues in a copy of the host's section.
        // The continuation's headers are copies with ids of their own, so each section's
        // page texts and fields stay apart.
        const CSection& hostSection = GetSectionOf(m_caret.paragraph);
        auto continuation = CContentCopier(*this, *this, 0, true).CopySection(hostSection);
        if (m_caret.offset > 0)
            SplitParagraphAtCaret();
        size_t at = m_caret.paragraph;
        size_t count = inserted.size();
        if (!inserted.front().sectionStart)
            inserted.front().sectionStart = std::make_shared<CSection>(CSection{hostSection.geometry, {}});
        m_paragraphs.insert(m_paragraphs.begin() + static_cast<ptrdiff_t>(at),
                            std::make_move_iterator(inserted.begin()), std::make_move_iterator(inserted.end()));
        size_t after = at + count;
        bool trailingEmpty = after + 1 == m_paragraphs.size() && m_paragraphs[after].cells.empty() &&
                             !m_paragraphs[after].shape.pageBreakBefore;
        if (trailingEmpty) {
            m_paragraphs.erase(m_paragraphs.begin() + static_cast<ptrdiff_t>(after));
        } else if (!m_paragraphs[after].sectionStart) {
            m_paragraphs[after].sectionStart = continuation;
        }
        m_caret = {after - 1, m_paragraphs[after - 1].cells.size()};
        m_anchor.reset();
        TouchStructure(std::min(first, at));
        for (size_t p = at; p < std::min(after + 1, m_paragraphs.size()); ++p)
            Touch(p);
        CopyAreaInstanceTexts(source, copier);
        return Ok();
    }

    CParagraph& host = m_paragraphs[m_caret.paragraph];
    std::vector<CCell> suffix(host.cells.begin() + static_cast<ptrdiff_t>(m_caret.offset), host.cells.end());
    bool atParagraphStart = m_caret.offset == 0;
    host.cells.resize(m_caret.offset);
    if (inserted.size() == 1) {
        CParagraph& only = inserted.front();
        host.cells.insert(host.cells.end(), only.cells.begin(), only.cells.end());
        size_t caretOffset = host.cells.size();
        host.cells.insert(host.cells.end(), suffix.begin(), suffix.end());
        if (options.keepParaShape && atParagraphStart && suffix.empty()) {
            bool pageBreak = host.shape.pageBreakBefore;
            host.shape = only.shape;
            host.shape.pageBreakBefore = pageBreak || only.shape.pageBreakBefore;
        }
        if (host.cells.empty())
            host.endShape = only.endShape;
        m_caret.offset = caretOffset;
        TouchStructure(m_caret.paragraph);
        return Ok();
    }
    CParagraph& head = inserted.front();
    host.cells.insert(host.cells.end(), head.cells.begin(), head.cells.end());
    if (options.keepParaShape && atParagraphStart) {
        bool pageBreak = host.shape.pageBreakBefore;
        host.shape = head.shape;
        host.shape.pageBreakBefore = pageBreak || head.shape.pageBreakBefore;
    }
    if (atParagraphStart)
        host.endShape = head.endShape;
    CParagraph& tail = inserted.back();
    size_t caretOffset = tail.cells.size();
    tail.cells.insert(tail.cells.end(), suffix.begin(), suffix.end());
    size_t at = m_caret.paragraph + 1;
    m_paragraphs.insert(m_paragraphs.begin() + static_cast<ptrdiff_t>(at),
                        std::make_move_iterator(inserted.begin() + 1), std::make_move_iterator(inserted.end()));
    m_caret = {at + inserted.size() - 2, caretOffset};
    m_anchor.reset();
    TouchStructure(first);
    // The inserted paragraphs are new, up to the last one, which took the host's rest.
    Touch(m_caret.paragraph);
    return Ok();
}

CDocument CDocument::CopySelection() const
{
    CDocument block;
    auto selection = GetSelection();
    *block.m_paragraphs[0].sectionStart = GetSectionOf(m_caret.paragraph);
    block.m_paragraphs[0].sectionStart->areas.clear();
    if (!selection)
        return block;
    auto [from, to] = *selection;
    // Boundaries of fields that are only partly selected are left out of the copy.
    std::map<uint32_t, int> boundaries;
    for (size_t p = from.paragraph; p <= to.paragraph; ++p) {
        const auto& cells = m_paragraphs[p].cells;
        size_t begin = p == from.paragraph ? from.offset : 0;
        size_t end = p == to.paragraph ? to.offset : cells.size();
        for (size_t i = begin; i < end; ++i) {
            if (cells[i].kind == InlineKind::FieldBegin || cells[i].kind == InlineKind::FieldEnd)
                ++boundaries[cells[i].value];
        }
    }
    std::set<uint32_t> drop;
    for (auto [id, count] : boundaries) {
        if (count < 2)
            drop.insert(id);
    }
    CContentCopier copier(block, *this, 0, true);
    std::vector<CParagraph> paragraphs;
    for (size_t p = from.paragraph; p <= to.paragraph; ++p) {
        const CParagraph& source = m_paragraphs[p];
        size_t begin = p == from.paragraph ? from.offset : 0;
        size_t end = p == to.paragraph ? to.offset : source.cells.size();
        CParagraph copy;
        copy.cells = copier.CopyCells(source.cells, begin, end, &drop);
        copy.shape = source.shape;
        if (p == from.paragraph)
            copy.shape.pageBreakBefore = false;
        copy.endShape = copier.MapShape(source.endShape);
        copy.version = NextParagraphVersion();
        paragraphs.push_back(std::move(copy));
    }
    paragraphs[0].sectionStart = block.m_paragraphs[0].sectionStart;
    block.m_paragraphs = std::move(paragraphs);
    block.m_modified = false;
    return block;
}

uint32_t CDocument::AddPageArea(AreaKind kind, AreaPages pages, const CDocument& content)
{
    CContentCopier copier(*this, content, 0, true);
    CPageArea area;
    area.kind = kind;
    area.pages = pages;
    area.id = NewObjectId();
    for (const CParagraph& paragraph : content.m_paragraphs)
        area.paragraphs.push_back(copier.CopyParagraph(paragraph, false));
    size_t start = m_caret.paragraph;
    while (start > 0 && !m_paragraphs[start].sectionStart)
        --start;
    CSection& section = *m_paragraphs[start].sectionStart;
    std::erase_if(section.areas, [&](const CPageArea& old) { return old.kind == kind && old.pages == pages; });
    uint32_t id = area.id;
    section.areas.push_back(std::move(area));
    Touch(start);
    return id;
}

namespace {

// Checks that every object cell names an object of the right kind, that each field has
// one begin followed by one end in the same story, and that every shape index exists.
Result<void> CheckStory(const std::vector<CParagraph>& paragraphs, size_t shapeCount,
                        const std::map<uint32_t, CDocumentObject>& objects, std::set<uint32_t>& usedIds)
{
    std::set<uint32_t> open;
    for (const CParagraph& paragraph : paragraphs) {
        if (paragraph.endShape >= shapeCount)
            return MakeError(ErrorKind::Invalid, "a paragraph names a char shape that does not exist");
        for (const CCell& cell : paragraph.cells) {
            if (cell.charShape >= shapeCount)
                return MakeError(ErrorKind::Invalid, "a cell names a char shape that does not exist");
            if (cell.kind == InlineKind::Text && (cell.value > 0x10FFFF || (cell.value >= 0xD800 && cell.value <= 0xDFFF)))
                return MakeError(ErrorKind::Invalid, "a character is not a Unicode scalar value");
            if (cell.kind == InlineKind::Text || cell.kind == InlineKind::Tab || cell.kind == InlineKind::LineBreak ||
                cell.kind == InlineKind::PageNumber)
                continue;
            auto found = objects.find(cell.value);
            if (found == objects.end())
                return MakeError(ErrorKind::Invalid, "a cell names an object that does not exist");
            bool rightKind = (cell.kind == InlineKind::Bookmark && std::holds_alternative<CBookmark>(found->second)) ||
                             (cell.kind == InlineKind::Picture && std::holds_alternative<CPicture>(found->second)) ||
                             ((cell.kind == InlineKind::FieldBegin || cell.kind == InlineKind::FieldEnd) &&
                              std::holds_alternative<CField>(found->second));
            if (!rightKind)
                return MakeError(ErrorKind::Invalid, "a cell names an object of another kind");
            if (cell.kind == InlineKind::FieldBegin) {
                if (!usedIds.insert(cell.value).second)
                    return MakeError(ErrorKind::Invalid, "a field begins twice");
                open.insert(cell.value);
            } else if (cell.kind == InlineKind::FieldEnd) {
                if (open.erase(cell.value) == 0)
                    return MakeError(ErrorKind::Invalid, "a field ends without a begin");
            } else if (!usedIds.insert(cell.value).second) {
                return MakeError(ErrorKind::Invalid, "an object is placed twice");
            }
        }
    }
    if (!open.empty())
        return MakeError(ErrorKind::Invalid, "a field has no end");
    return Ok();
}

} // namespace

Result<CDocument> CDocument::CreateFromParts(std::vector<CCharShape> charShapes, std::vector<CParagraph> paragraphs,
                                             std::map<uint32_t, CDocumentObject> objects,
                                             std::map<AreaInstanceKey, std::vector<CCell>> areaTexts,
                                             AreaTextPages areaTextPages)
{
    if (charShapes.empty() || charShapes.size() > 0xFFFF)
        return MakeError(ErrorKind::Invalid, "the char shape table is empty or too large");
    if (paragraphs.empty())
        return MakeError(ErrorKind::Invalid, "the document has no paragraph");
    if (!paragraphs[0].sectionStart)
        return MakeError(ErrorKind::Invalid, "the document does not start a section");
    std::set<uint32_t> usedIds;
    if (auto checked = CheckStory(paragraphs, charShapes.size(), objects, usedIds); !checked)
        return checked.GetError();
    uint32_t maxId = 0;
    std::set<uint32_t> areaIds;
    for (const CParagraph& paragraph : paragraphs) {
        if (!paragraph.sectionStart)
            continue;
        for (const CPageArea& area : paragraph.sectionStart->areas) {
            if (auto checked = CheckStory(area.paragraphs, charShapes.size(), objects, usedIds); !checked)
                return checked.GetError();
            if (objects.count(area.id) || !areaIds.insert(area.id).second)
                return MakeError(ErrorKind::Invalid, "two page areas share an id");
            maxId = std::max(maxId, area.id);
        }
    }
    for (const auto& [key, cells] : areaTexts) {
        if (!areaIds.count(key.areaId) || key.page < 0)
            return MakeError(ErrorKind::Invalid, "a page field text names no page area");
        for (const CCell& cell : cells) {
            if (cell.charShape >= charShapes.size() || cell.kind == InlineKind::FieldBegin ||
                cell.kind == InlineKind::FieldEnd || cell.kind == InlineKind::Bookmark || cell.kind == InlineKind::Picture)
                return MakeError(ErrorKind::Invalid, "a page field text holds something other than text");
        }
    }
    if (!objects.empty())
        maxId = std::max(maxId, objects.rbegin()->first);
    if (maxId == UINT32_MAX)
        return MakeError(ErrorKind::Invalid, "object ids are exhausted");
    CDocument document;
    document.m_charShapes = std::move(charShapes);
    document.m_paragraphs = std::move(paragraphs);
    for (CParagraph& paragraph : document.m_paragraphs)
        paragraph.version = NextParagraphVersion();
    document.m_objects = std::move(objects);
    document.m_areaTexts = std::move(areaTexts);
    document.m_nextObjectId = maxId + 1;
    document.m_modified = false;
    if (areaTextPages == AreaTextPages::FromDocumentStart)
        document.CountAreaTextPagesFromSections();
    return document;
}

void CDocument::CountAreaTextPagesFromSections()
{
    if (m_areaTexts.empty() || GetSectionCount() == 1)
        return;
    std::map<uint32_t, int> firstPageOfArea;
    for (size_t p = 0; p < m_paragraphs.size(); ++p) {
        if (!m_paragraphs[p].sectionStart)
            continue;
        const auto& slots = Layout().GetPlacement(p).slots;
        const int firstPage = slots.empty() ? 0 : slots.front().page;
        for (const CPageArea& area : m_paragraphs[p].sectionStart->areas)
            firstPageOfArea[area.id] = firstPage;
    }
    std::map<AreaInstanceKey, std::vector<CCell>> recounted;
    for (auto& [key, cells] : m_areaTexts) {
        auto firstPage = firstPageOfArea.find(key.areaId);
        // A text for a page before its own section could never show.
        if (firstPage == firstPageOfArea.end() || key.page < firstPage->second)
            continue;
        recounted.emplace(AreaInstanceKey{key.areaId, key.fieldId, key.page - firstPage->second}, std::move(cells));
    }
    m_areaTexts = std::move(recounted);
}
