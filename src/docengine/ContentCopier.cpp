#include "docengine/ContentCopier.h"

uint16_t FindOrAddCharShape(CDocumentModel& model, const CCharShape& shape)
{
    auto& charShapes = model.charShapes;
    for (size_t i = 0; i < charShapes.size(); ++i) {
        if (charShapes[i] == shape)
            return static_cast<uint16_t>(i);
    }
    if (charShapes.size() >= 0xFFFF)
        return 0;
    charShapes.push_back(shape);
    return static_cast<uint16_t>(charShapes.size() - 1);
}
