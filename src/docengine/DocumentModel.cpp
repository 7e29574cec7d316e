/*
 * Implements the model's lookups and free helpers. Change stamps come from a process-wide counter.
 * Char shapes and objects are looked up with fallbacks, and a paragraph's section is found by
 * walking back to the nearest section start. The file also exports the body as plain text, builds
 * an empty document, finds the highest id in use and compares shapes deeply. The stamp counter is
 * the only state kept; every other function reads the model it is given.
 */
#include "docengine/DocumentModel.h"

#include "docengine/Utf8.h"

#include <algorithm>
#include <atomic>
#include <tuple>

uint64_t NextParagraphVersion()
{
    // Starts at 1 so that 0 keeps meaning "not stamped yet"; relaxed order is enough because
    // fetch_add never hands out one value twice.
    static std::atomic<uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

const CCharShape& CDocumentModel::GetCharShape(uint16_t index) const
{
    // Relies on index 0 existing, as the default member initializer of charShapes provides.
    return index < charShapes.size() ? charShapes[index] : charShapes[0];
}

const CDocumentObject* CDocumentModel::FindObject(uint32_t id) const
{
    auto found = objects.find(id);
    return found == objects.end() ? nullptr : &found->second;
}

const CSection& CDocumentModel::GetSectionOf(size_t paragraph) const
{
    // A past-the-end paragraph is clamped to the last one; the body must hold at least one
    // paragraph.
    paragraph = std::min(paragraph, paragraphs.size() - 1);
    // Tests before decrementing, so paragraph 2 visits 2, 1, 0 and the loop stops without wrapping
    // below 0.
    for (size_t i = paragraph + 1; i-- > 0;) {
        if (paragraphs[i].sectionStart)
            return *paragraphs[i].sectionStart;
    }
    return *paragraphs[0].sectionStart;
}

int CDocumentModel::GetSectionCount() const
{
    int count = 0;
    for (const auto& paragraph : paragraphs)
        count += paragraph.sectionStart ? 1 : 0;
    // A body with no section start still counts as one section.
    return std::max(count, 1);
}

std::string CDocumentModel::GetPlainText() const
{
    std::string text;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            text += '\n';
        for (const CCell& cell : paragraphs[p].cells) {
            switch (cell.kind) {
            case InlineKind::Text: AppendUtf8(text, cell.value); break;
            case InlineKind::Tab: text += '\t'; break;
            case InlineKind::LineBreak: text += '\n'; break;
            case InlineKind::Picture: AppendUtf8(text, 0xFFFC); break;
            case InlineKind::Equation:
                // An id naming no object, or one of another kind, adds nothing: get_if on a null
                // pointer yields null.
                if (const auto* equation = std::get_if<CEquation>(FindObject(cell.value)))
                    text += equation->script;
                break;
            default: break;
            }
        }
    }
    return text;
}

CDocumentModel MakeEmptyDocumentModel()
{
    CDocumentModel model;
    CParagraph paragraph;
    paragraph.version = NextParagraphVersion();
    paragraph.sectionStart = std::make_shared<CSection>();
    model.paragraphs.push_back(std::move(paragraph));
    return model;
}

std::string PictureFormatOfExtension(const std::string& extension)
{
    // "jpeg" is folded to "jpg"; any extension outside the list gives an empty string.
    if (extension == "jpeg")
        return "jpg";
    if (extension == "png" || extension == "jpg" || extension == "bmp" || extension == "gif")
        return extension;
    return {};
}

uint32_t HighestObjectId(const CDocumentModel& model)
{
    // std::map orders by id, so its last entry holds the largest object id.
    uint32_t highest = model.objects.empty() ? 0 : model.objects.rbegin()->first;
    for (const CParagraph& paragraph : model.paragraphs) {
        // Page areas draw ids from the same range but live in sections, so each section start is
        // checked too.
        if (!paragraph.sectionStart)
            continue;
        for (const CPageArea& area : paragraph.sectionStart->areas)
            highest = std::max(highest, area.id);
    }
    return highest;
}

bool SameShape(const CShape& a, const CShape& b)
{
    auto bytesOf = [](const CShape& shape) {
        // A missing picture compares as empty bytes, so null and an empty vector count as equal.
        return shape.pictureBytes ? *shape.pictureBytes : std::vector<uint8_t>();
    };
    if (std::tie(a.kind, a.width, a.height, a.placement, a.x, a.y, a.line, a.fill, a.cornerRadius, a.points, a.closure,
                 a.caption, a.captionShape, a.pictureFormat) !=
            std::tie(b.kind, b.width, b.height, b.placement, b.x, b.y, b.line, b.fill, b.cornerRadius, b.points, b.closure,
                     b.caption, b.captionShape, b.pictureFormat) ||
        bytesOf(a) != bytesOf(b) || a.children.size() != b.children.size())
        return false;
    // Children are compared pairwise in order, recursing into nested groups.
    for (size_t i = 0; i < a.children.size(); ++i) {
        if (!SameShape(a.children[i], b.children[i]))
            return false;
    }
    return true;
}
