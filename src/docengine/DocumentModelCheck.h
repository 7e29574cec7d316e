#pragma once

// Whether a model holds together, as docs/document-model.md requires: a char shape table
// that every index points into, a body that starts a section, every object cell naming an
// object of its kind, every field begun once and ended after its begin in the same story,
// every object placed once, page area ids of their own, and header and footer texts that
// name an area and hold only text, tables whose paragraphs follow one another in their
// cells' reading order and whose cells lie in their grid. A reader checks what it filled
// before a document is made of it.

#include "docengine/DocumentModel.h"
#include "platform/Result.h"

Result<void> CheckDocumentModel(const CDocumentModel& model);
