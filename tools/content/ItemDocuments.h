#pragma once

// The documents inside the item and passage archives. Question, choice, answer and
// explanation documents are written in the engine's default shapes, so that they take the
// look of the frame area they are inserted into; only emphasis and <보기> boxes carry
// shapes of their own. Passages stand before an item at the section's end and carry their
// whole look themselves.

#include "ContentSources.h"
#include "DocBuilder.h"

Result<CDocBuilder> BuildQuestionDocument(const CItemSource& item);
Result<CDocBuilder> BuildChoicesDocument(const CItemSource& item);
Result<CDocBuilder> BuildAnswerDocument(const CItemSource& item);
Result<CDocBuilder> BuildExplanationDocument(const CItemSource& item);
Result<CDocBuilder> BuildPassageDocument(const CPassageSource& passage);
