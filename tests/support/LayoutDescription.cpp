/*
 * Turns a laid-out document into text lines in three passes, so that two layouts of the same
 * document can be compared. The first pass gives one line per paragraph, with its section and
 * every placement slot. The second gives one line per page, with its section start, its areas,
 * where a hit test at a fixed point lands and each drawn text with its position. The third gives
 * the caret status at every paragraph's start. The third pass moves the caret, so it is saved
 * first and put back at the end.
 */
#include "LayoutDescription.h"

#include "docengine/DocumentLayout.h"
#include "docengine/PageFrame.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <iomanip>
#include <sstream>

std::vector<std::string> DescribeLayout(CDocument& document)
{
    std::vector<std::string> lines;
    const int pages = document.GetPageCount();
    lines.push_back("pages " + std::to_string(pages));
    CDocumentLayout& layout = document.Layout();
    for (size_t p = 0; p < document.GetParagraphCount(); ++p) {
        const auto& placement = layout.GetPlacement(p);
        std::ostringstream line;
        // Twelve significant digits let small differences in positions show up as differing text
        // instead of being rounded away.
        line << std::setprecision(12) << "paragraph " << p << " in section " << placement.section << ":";
        for (const auto& slot : placement.slots)
            line << ' ' << slot.page << '/' << slot.column << '/' << slot.top << '/' << slot.lineInColumn;
        lines.push_back(line.str());
    }
    for (int page = 0; page < pages; ++page) {
        std::ostringstream line;
        line << std::setprecision(12) << "page " << page << " of the section from " << layout.GetSectionFirstPage(page)
             << " areas";
        for (const CPageArea* area : layout.GetAreasOfPage(page))
            line << ' ' << area->id;
        const CPosition top = document.HitTest(page, 60, 90);
        line << " top at " << top.paragraph << ',' << top.offset << " draws";
        auto frame = document.BuildPageFrame(page);
        // A missing frame fails the test but does not stop it, so the line is still added, just
        // without draw entries.
        EXPECT_TRUE(frame);
        if (frame) {
            for (const CFrameText& text : frame->texts)
                line << " [" << text.x << ',' << text.baseline << ' ' << pango_layout_get_text(text.layout.get()) << ']';
        }
        lines.push_back(line.str());
    }
    // The loop below moves the caret through every paragraph. Keeping the old position lets the
    // document be left with its caret where the caller had it.
    const CPosition caret = document.GetCaret();
    for (size_t p = 0; p < document.GetParagraphCount(); ++p) {
        document.MoveCaretTo({p, 0});
        const CCaretStatus status = document.GetCaretStatus();
        lines.push_back("caret at " + std::to_string(p) + ": " + std::to_string(status.sectionCount) + ' ' +
                        std::to_string(status.section) + ' ' + std::to_string(status.page) + ' ' +
                        std::to_string(status.column) + ' ' + std::to_string(status.line));
    }
    document.MoveCaretTo(caret);
    return lines;
}
