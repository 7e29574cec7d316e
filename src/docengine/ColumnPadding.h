#pragma once

// The rule that starts the next exam item at the top of a column: line breaks go at the end of
// the document until the caret stands on the first line of a column, and at most
// kMaxColumnPaddingLineBreaks of them, so an item that ends low in a column does not push the
// next one far down. The item layout, the layout benchmark and the content tool's book
// preview all follow it through their own editing calls.

#include <cstdint>
#include <functional>

constexpr int kMaxColumnPaddingLineBreaks = 6;

struct CColumnPaddingSteps {
    std::function<void()> moveToDocumentEnd;
    std::function<int32_t()> caretLineInColumn; // 1 on the first line of a column
    std::function<void()> addLineBreak;
};

// Ends with the caret at the end of the document.
void PadToColumnTop(const CColumnPaddingSteps& steps);
