#include "InstalledDocuments.h"

#include "Artwork.h"
#include "Styles.h"

#include <filesystem>

namespace {

CCharShape ItemNumberShape() { return StyleChar(kDisplay, 11, kNavy, true); }

// The line under the question and choices: the lecture number, the difficulty and the
// hidden item key. The hidden key comes first, followed by a hidden space, so the key that
// a builder types there takes the hidden shape; the visible areas follow visible text.
void AddInfoLine(CDocBuilder& frame)
{
    CParaShape info = StylePara(Alignment::Right, 130, 2, 0);
    frame.Paragraph(info);
    frame.Field("HIDDEN_AREA", StyleHidden());
    frame.Text(" ", StyleHidden());
    frame.Text(" ", StyleSmall());
    frame.Field("EXAM_KEY_AREA", StyleSmall());
    frame.Text("   ", StyleSmall(kAccent));
    frame.Field("QR_CODE_AREA", StyleSmall(kAccent));
}

// Frames and blocks go in at the end of the document, where their first paragraph joins
// the paragraph the caret is in and takes its shape. An empty first paragraph takes that
// join, so the frame's own paragraphs keep their shapes.
void StartWithJoint(CDocBuilder& document)
{
    document.Paragraph(StyleSpacer(1));
}

} // namespace

Result<CDocBuilder> BuildItemFrame(const std::string& type)
{
    CDocBuilder frame;
    const double columnWidth = StyleColumnWidth(StylePage(2));
    StartWithJoint(frame);

    // "01. " and the question: the number takes the shape of the "." after it, the question
    // the shape of the space before it.
    frame.Paragraph(StyleIndented(0, -19, 165, 3));
    frame.Field("EXAM_NO_AREA", ItemNumberShape());
    frame.Text(".", ItemNumberShape());
    frame.Text(" ", StyleBody());
    frame.Field("EXAM_AREA", StyleBody());

    if (type == "obj") {
        frame.Paragraph(StyleIndented(19, -12, 160, 1));
        frame.Field("OBJ_AREA", StyleBody());
    } else {
        // Room for the written answer: two dotted lines across the column.
        CParaShape lines = StyleWithTab(StyleIndented(19, 0, 230, 0), columnWidth - 19,
                                        TabAlign::Right, TabLeader::Dot);
        frame.Paragraph(lines);
        frame.Text("답", StyleLabel(kTeal));
        frame.Tab(StyleSmall(kLightGray));
        frame.LineBreak(StyleSmall(kLightGray));
        frame.Tab(StyleSmall(kLightGray));
    }
    AddInfoLine(frame);
    return frame;
}

Result<CDocBuilder> BuildAnswerHeading()
{
    CDocBuilder heading;
    const double columnWidth = StyleColumnWidth(StylePage(2));
    StartWithJoint(heading);
    heading.Paragraph(StylePara(Alignment::Left, 150, 2, 2));
    heading.Text("■", StyleChar(kDisplay, 12, kAccent, true));
    heading.Text(" ", StyleChar(kDisplay, 12, kNavy, true));
    heading.Field("section_name", StyleChar(kDisplay, 12, kNavy, true));
    heading.Paragraph(StylePara(Alignment::Left, 100, 0, 4));
    auto rule = DrawRule(columnWidth, 1.2, kNavy);
    if (!rule)
        return rule.GetError();
    heading.Picture(*rule, columnWidth, 1.2);
    return heading;
}

Result<CDocBuilder> BuildAnswerBlock(AnswerBlockKind kind)
{
    CDocBuilder block;
    StartWithJoint(block);
    // "01  정답 ③": the number takes the shape of the space after it (it starts the
    // paragraph), the answer the shape of the space before it.
    block.Paragraph(StylePara(Alignment::Left, 160, 5, 0));
    block.Field("NO_AREA", ItemNumberShape());
    block.Text("  ", ItemNumberShape());
    block.Text("정답", StyleLabel(kAccent));
    block.Text(" ", StyleBody());
    block.Field("ANSWER_AREA", StyleBody());

    block.Paragraph(StylePara(Alignment::Left, 140, 0, 1));
    block.Field("EXAM_KEY_AREA", StyleSmall());
    block.Text("  ", StyleSmall());
    block.Field("QR_CODE_AREA", StyleSmall());
    // Areas are found by their number among the areas of that name in the whole sheet, so
    // every block holds an explanation area, even the one that never gets an explanation;
    // otherwise every explanation after such a block would look for the wrong area.
    if (kind == AnswerBlockKind::AnswerOnly)
        block.Field("EXPLAIN_AREA", StyleSmall());

    if (kind == AnswerBlockKind::WithExplanation) {
        // Not the engine's default shape: an explanation inserted here takes this one.
        block.Paragraph(StyleIndented(0, 0, 165, 0));
        block.Text("해설", StyleLabel(kTeal));
        block.Text(" ", StyleBody());
        block.Field("EXPLAIN_AREA", StyleBody());
        // The builder deletes one character after the explanation once it is in: this
        // space.
        block.Text(" ", StyleBody());
    }
    return block;
}

Result<void> WriteInstalledDocuments(const std::string& hwpFileFolder)
{
    std::error_code error;
    std::filesystem::create_directories(hwpFileFolder, error);
    if (error)
        return MakeError(ErrorKind::Io, "cannot make " + hwpFileFolder);
    for (const char* type : {"obj", "sub"}) {
        auto frame = BuildItemFrame(type);
        if (!frame)
            return frame.GetError();
        if (auto saved = frame->Save(hwpFileFolder + "/" + type + "_format.hwp"); !saved)
            return saved;
    }
    auto heading = BuildAnswerHeading();
    if (!heading)
        return heading.GetError();
    if (auto saved = heading->Save(hwpFileFolder + "/section_name_format.hwp"); !saved)
        return saved;
    struct Block {
        AnswerBlockKind kind;
        const char* name;
    };
    for (Block b : {Block{AnswerBlockKind::WithExplanation, "all_answer_line.hwp"},
                    Block{AnswerBlockKind::AnswerOnly, "all_answer_line1.hwp"}}) {
        auto block = BuildAnswerBlock(b.kind);
        if (!block)
            return block.GetError();
        if (auto saved = block->Save(hwpFileFolder + "/" + b.name); !saved)
            return saved;
    }
    return Ok();
}
