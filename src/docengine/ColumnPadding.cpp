/*
 * Adds line breaks at the document end until the caret starts a column or the cap is reached.
 */
#include "docengine/ColumnPadding.h"

void PadToColumnTop(const CColumnPaddingSteps& steps)
{
    for (int added = 0;; ++added) {
        steps.moveToDocumentEnd();
        if (added == kMaxColumnPaddingLineBreaks || steps.caretLineInColumn() == 1)
            break;
        steps.addLineBreak();
    }
    steps.moveToDocumentEnd();
}
