#pragma once

// Shaping, on a second thread, the paragraphs that a long layout pass is about to place.
//
// A pass that places many paragraphs whose lines are not known yet (a document opened, a
// chapter joined to a book) spends most of its time in Pango. The layout hands the list to
// the preshaper before it starts; a worker thread shapes the paragraphs from the last one
// backwards while the layout goes on shaping from the first one forwards as it places them.
// Each paragraph is shaped by whichever side comes to it first, so the two meet in the
// middle and neither waits for the other longer than one paragraph.
//
// The worker shares nothing with the document or the thread that lays it out. It shapes
// copies of the paragraphs with a copy of the char shapes and objects they use, and it
// hands back line metrics only, as lines whose shaped text was let go (see
// CDocumentLayout::ReleaseShapedTextOfPage): every Pango layout that the document draws or
// measures is made by the thread that uses it. So neither side ever waits for the other: a
// paragraph the worker is still shaping when the layout comes to it is shaped by the layout
// as well, and a pass that ends leaves the worker to drop what it has not handed over.

#include "docengine/DocumentModel.h"
#include "docengine/TextShaper.h"

#include <memory>
#include <string>
#include <vector>

struct CPreshapeJob {
    size_t paragraph = 0;
    double width = 0;      // the width the layout is expected to set the lines at
    std::u32string number; // the text the paragraph's heading puts before it
};

class CParagraphPreshaper {
public:
    CParagraphPreshaper() = default;
    // Shaping ahead belongs to one pass of one layout: a copy starts idle, and a layout is
    // only ever copied or moved between its passes.
    CParagraphPreshaper(const CParagraphPreshaper&) {}
    CParagraphPreshaper& operator=(const CParagraphPreshaper&)
    {
        Finish();
        return *this;
    }
    ~CParagraphPreshaper();

    // Has the worker shape the body paragraphs of `jobs` (in body order) of the model as it
    // is now, from the last one backwards.
    void Start(const CDocumentModel& model, std::vector<CPreshapeJob> jobs);
    // The lines of body paragraph `paragraph` when the worker has shaped them at `width`
    // with `number`; none when the caller is to shape the paragraph itself, which the worker
    // then leaves alone.
    std::shared_ptr<const CParagraphLines> Take(size_t paragraph, double width, const std::u32string& number);
    // Tells the worker to stop; what it has not handed over is dropped.
    void Finish();

    struct CBatch;

private:
    std::shared_ptr<CBatch> m_batch;
};
