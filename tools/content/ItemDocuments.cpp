/*
 * Turns parsed item and passage sources into small documents, one paragraph per source line with
 * **bold** spans. Question, choice, answer and explanation documents use default shapes through
 * PlainParagraphs, except that a question's "|" lines become a <보기> box that AddBox draws between
 * two rules. A passage document draws its own heading, rules and indents, and takes its
 * instruction, verse form and source line from the passage.
 */
#include "ItemDocuments.h"

#include "Artwork.h"
#include "Styles.h"

namespace {

// Where the question text starts in the item frame, after "01. ".
constexpr double kQuestionIndent = 19;

// The width a box inside a question may take: the column less the item number.
double QuestionWidth()
{
    // Takes kQuestionIndent off the column width, so a box indented by kQuestionIndent still ends
    // at the column's edge.
    return StyleColumnWidth(StylePage(2)) - kQuestionIndent;
}

// An empty list adds no paragraph, and an empty line adds a paragraph with no text.
void PlainParagraphs(CDocBuilder& document, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        document.Paragraph(CParaShape{});
        document.MarkedText(line, CCharShape{}, StyleBodyBold());
    }
}

Result<void> AddBox(CDocBuilder& document, const std::vector<std::string>& lines)
{
    const double width = QuestionWidth();
    auto rule = DrawRule(width, 0.7, kGray);
    if (!rule)
        return rule.GetError();
    // The box stands under the question text, which starts after the item number.
    CParaShape title = StylePara(Alignment::Center, 120, 3, 0);
    // Centered within the indented width, so the title sits over the box rather than over the
    // whole column.
    title.leftIndent = kQuestionIndent;
    document.Paragraph(title);
    document.Text("<보기>", StyleLabel(kInk));
    CParaShape ruleShape = StyleIndented(kQuestionIndent, 0, 100, 2);
    document.Paragraph(ruleShape);
    document.Picture(*rule, width, 0.7);
    for (const std::string& line : lines) {
        // Box lines sit 8 further in than the rules on the left and 8 in from the right, so they
        // stay within the rules' span.
        CParaShape shape = StyleIndented(kQuestionIndent + 8, 0, 155, 0);
        shape.rightIndent = 8;
        document.Paragraph(shape);
        document.MarkedText(line, StylePassage(), StyleChar(kSerif, 9, kInk, true));
    }
    ruleShape.spaceBefore = 2;
    ruleShape.spaceAfter = 3;
    document.Paragraph(ruleShape);
    document.Picture(*rule, width, 0.7);
    return Ok();
}

} // namespace

Result<CDocBuilder> BuildQuestionDocument(const CItemSource& item)
{
    CDocBuilder document;
    std::vector<std::string> plain;
    std::vector<std::string> box;
    auto flushPlain = [&] {
        PlainParagraphs(document, plain);
        plain.clear();
    };
    // Runs of "|" lines gather into one box and other lines into plain paragraphs; each group is
    // written when the other kind starts, so order is kept: ["A", "| x", "| y", "B"] gives
    // paragraph A, a box of x and y, then paragraph B.
    for (const std::string& line : item.question) {
        if (line.rfind("| ", 0) == 0 || line == "|") {
            flushPlain();
            // Strips the two-character "| " prefix; a bare "|" or "| " gives an empty box line.
            box.push_back(line.size() > 2 ? line.substr(2) : std::string());
            continue;
        }
        if (!box.empty()) {
            if (auto added = AddBox(document, box); !added)
                return added.GetError();
            box.clear();
        }
        plain.push_back(line);
    }
    flushPlain();
    if (!box.empty()) {
        if (auto added = AddBox(document, box); !added)
            return added.GetError();
    }
    return document;
}

Result<CDocBuilder> BuildChoicesDocument(const CItemSource& item)
{
    CDocBuilder document;
    for (size_t i = 0; i < item.choices.size(); ++i) {
        document.Paragraph(CParaShape{});
        // Choice i is numbered i + 1, so the first choice starts with "① ".
        document.MarkedText(CircledDigit(static_cast<int>(i) + 1) + " " + item.choices[i], CCharShape{},
                            StyleBodyBold());
    }
    return document;
}

Result<CDocBuilder> BuildAnswerDocument(const CItemSource& item)
{
    CDocBuilder document;
    if (item.type == "obj") {
        document.Paragraph(CParaShape{});
        document.Text(CircledDigit(std::stoi(item.answer)), CCharShape{});
    } else {
        std::vector<std::string> lines;
        size_t start = 0;
        // Splits the written answer into paragraphs at each newline: "a\nb" gives two, a trailing
        // newline adds an empty last one, and an empty answer gives one empty paragraph.
        while (start <= item.answer.size()) {
            size_t end = item.answer.find('\n', start);
            lines.push_back(item.answer.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        PlainParagraphs(document, lines);
    }
    return document;
}

Result<CDocBuilder> BuildExplanationDocument(const CItemSource& item)
{
    CDocBuilder document;
    PlainParagraphs(document, item.explain);
    return document;
}

Result<CDocBuilder> BuildPassageDocument(const CPassageSource& passage)
{
    CDocBuilder document;
    const double width = StyleColumnWidth(StylePage(2));
    auto rule = DrawRule(width, 1.0, kNavy);
    if (!rule)
        return rule.GetError();
    // The passage goes in at the end of the section, where its first paragraph joins the
    // one the caret is in; an empty first paragraph takes that join.
    document.Paragraph(StyleSpacer(1));
    document.Paragraph(StylePara(Alignment::Left, 150, 0, 2));
    document.Text("▣ ", StyleLabel(kAccent));
    document.Text(passage.intro.empty() ? "다음 글을 읽고 물음에 답하시오." : passage.intro, StyleLabel(kInk));
    document.Paragraph(StylePara(Alignment::Left, 100, 0, 4));
    document.Picture(*rule, width, 1.0);
    bool stanzaGap = false;
    for (const std::string& line : passage.lines) {
        // An empty line only marks a gap: the next non-empty line gets 6 of space before it, a run
        // of empty lines still gives one gap, and empty lines at the end add nothing.
        if (line.empty()) {
            stanzaGap = true;
            continue;
        }
        CParaShape shape = StyleIndented(6, passage.verse ? 0 : 9, 165, 0);
        shape.rightIndent = 4;
        shape.spaceBefore = stanzaGap ? 6 : 0;
        stanzaGap = false;
        document.Paragraph(shape);
        document.MarkedText(line, StylePassage(), StyleChar(kSerif, 9, kInk, true));
    }
    if (!passage.source.empty()) {
        document.Paragraph(StylePara(Alignment::Right, 150, 2, 0));
        document.Text("- " + passage.source + " -", StyleSmall());
    }
    document.Paragraph(StylePara(Alignment::Left, 100, 3, 0));
    document.Picture(*rule, width, 1.0);
    return document;
}
