#include "docengine/DocumentModel.h"

#include "docengine/Utf8.h"

#include <algorithm>
#include <atomic>

uint64_t NextParagraphVersion()
{
    static std::atomic<uint64_t> counter{1};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

const CCharShape& CDocumentModel::GetCharShape(uint16_t index) const
{
    return index < charShapes.size() ? charShapes[index] : charShapes[0];
}

const CDocumentObject* CDocumentModel::FindObject(uint32_t id) const
{
    auto found = objects.find(id);
    return found == objects.end() ? nullptr : &found->second;
}

const CSection& CDocumentModel::GetSectionOf(size_t paragraph) const
{
    paragraph = std::min(paragraph, paragraphs.size() - 1);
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
    if (extension == "jpeg")
        return "jpg";
    if (extension == "png" || extension == "jpg" || extension == "bmp" || extension == "gif")
        return extension;
    return {};
}

uint32_t HighestObjectId(const CDocumentModel& model)
{
    uint32_t highest = model.objects.empty() ? 0 : model.objects.rbegin()->first;
    for (const CParagraph& paragraph : model.paragraphs) {
        if (!paragraph.sectionStart)
            continue;
        for (const CPageArea& area : paragraph.sectionStart->areas)
            highest = std::max(highest, area.id);
    }
    return highest;
}
