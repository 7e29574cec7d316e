// Action objects and document control objects: thin handles on the control's state.

#include "platform/hwpctrl/HwpEngine.h"

#include "platform/text/Text.h"

namespace {

// The set each action reads, by action id.
constexpr std::pair<std::string_view, std::string_view> kActionSets[] = {
    {"InsertText", "InsertText"},   {"InsertFile", "InsertFile"},
    {"Bookmark", "BookMark"},       {"ParagraphShape", "ParaShape"},
    {"SaveBlockAction", "FileSaveBlock"},
};

// The control's engine while the control lives, with a document still to be opened opened.
std::shared_ptr<CHwpEngine> LockEngine(const std::weak_ptr<CHwpEngine>& weak)
{
    // A handle whose control has gone gets null, and each caller then returns its failure value. A
    // deferred document opens here, before any handle method reads the engine, so actions and
    // walks see the document the control was given.
    std::shared_ptr<CHwpEngine> engine = weak.lock();
    if (engine)
        engine->OpenDeferredDocument();
    return engine;
}

} // namespace

bool IsKnownAction(std::string_view actionId)
{
    // Matches on the action id only; the set name beside it is used by MakeParameterSet.
    for (auto [action, set] : kActionSets) {
        if (action == actionId)
            return true;
    }
    return false;
}

CHwpAction::CHwpAction(std::weak_ptr<CHwpEngine> engine, std::string actionId)
    : m_engine(std::move(engine)), m_actionId(std::move(actionId))
{
}

CHwpSetPtr CHwpAction::MakeParameterSet() const
{
    // The set is named by the second column, which differs from the id for three actions: Bookmark
    // makes BookMark, ParagraphShape makes ParaShape, SaveBlockAction makes FileSaveBlock. An
    // unknown id gives null.
    for (auto [action, set] : kActionSets) {
        if (action == m_actionId)
            return std::make_shared<CHwpParameterSet>(std::string(set));
    }
    return nullptr;
}

int32_t CHwpAction::FillDefaults(const CHwpSetPtr& set) const
{
    auto engine = LockEngine(m_engine);
    if (!engine || !set)
        return 0;
    // These defaults are the items the matching Apply method reads, such as HWP format with every
    // Keep flag off, or bookmark Command 0.
    if (m_actionId == "InsertText") {
        set->PutItemValue("Text", std::string());
    } else if (m_actionId == "InsertFile") {
        set->PutItemValue("FileFormat", "HWP");
        set->PutItemValue("KeepSection", 0);
        set->PutItemValue("KeepCharshape", 0);
        set->PutItemValue("KeepParashape", 0);
    } else if (m_actionId == "Bookmark") {
        set->PutItemValue("Name", std::string());
        set->PutItemValue("Type", 0);
        set->PutItemValue("Command", 0);
    } else if (m_actionId == "ParagraphShape") {
        CParaShape shape = engine->document.GetParagraphShape();
        set->PutItemValue("LineSpacingType", static_cast<int32_t>(shape.lineSpacingType));
        // The spacing is cast to an integer, so 150.5 comes back as 150. Applying that set
        // unchanged then sets 150.
        set->PutItemValue("LineSpacing", static_cast<int32_t>(shape.lineSpacing));
    } else if (m_actionId == "SaveBlockAction") {
        set->PutItemValue("Format", "HWP");
    } else {
        return 0;
    }
    return 1;
}

int32_t CHwpAction::ApplyParameters(const CHwpSetPtr& set)
{
    auto engine = LockEngine(m_engine);
    if (!engine || !set)
        return 0;
    // The set's own name is never checked; only its items are read, so any set carrying the right
    // items works.
    if (m_actionId == "InsertText")
        return engine->ApplyInsertText(*set);
    if (m_actionId == "InsertFile")
        return engine->ApplyInsertFile(*set);
    if (m_actionId == "Bookmark")
        return engine->ApplyBookmark(*set);
    if (m_actionId == "ParagraphShape")
        return engine->ApplyParagraphShape(*set);
    if (m_actionId == "SaveBlockAction")
        return engine->ApplySaveBlock(*set);
    return 0;
}

CHwpDocumentControl::CHwpDocumentControl(std::weak_ptr<CHwpEngine> engine, CControlWalk walk, size_t index)
    : m_engine(std::move(engine)), m_walk(std::move(walk)), m_index(index)
{
    // Takes the object id and kind once, so the control keeps naming the same object as the
    // document changes. An out-of-range index leaves both at their defaults.
    if (m_walk && m_index < m_walk->size()) {
        m_objectId = (*m_walk)[m_index].objectId;
        m_kind = (*m_walk)[m_index].kind;
    }
}

std::shared_ptr<CHwpDocumentControl> CHwpDocumentControl::NextControl() const
{
    auto engine = LockEngine(m_engine);
    if (!engine || !m_walk)
        return nullptr;
    // Passes over walk entries whose object is no longer in the document, such as a removed
    // bookmark; the walk list itself is not refreshed here.
    for (size_t i = m_index + 1; i < m_walk->size(); ++i) {
        if (engine->document.FindObject((*m_walk)[i].objectId))
            return engine->MakeControl(m_walk, i);
    }
    return nullptr;
}

std::shared_ptr<CHwpDocumentControl> CHwpDocumentControl::PrevControl() const
{
    auto engine = LockEngine(m_engine);
    if (!engine || !m_walk)
        return nullptr;
    // i-- > 0 tests before decrementing, so i runs from m_index-1 down to 0 and stops without
    // wrapping.
    for (size_t i = m_index; i-- > 0;) {
        if (engine->document.FindObject((*m_walk)[i].objectId))
            return engine->MakeControl(m_walk, i);
    }
    return nullptr;
}

CHwpSetPtr CHwpDocumentControl::ControlProperties() const
{
    auto engine = LockEngine(m_engine);
    if (!engine)
        return nullptr;
    const CDocumentObject* object = engine->document.FindObject(m_objectId);
    if (!object)
        return nullptr;
    // Pictures, drawing objects and equations are all shape objects ("gso").
    if (!std::holds_alternative<CBookmark>(*object) && !std::holds_alternative<CField>(*object)) {
        auto found = engine->pictureProperties.find(m_objectId);
        auto set = std::make_shared<CHwpParameterSet>("ShapeObject");
        if (found != engine->pictureProperties.end())
            *set = *found->second;
        return set;
    }
    // A bookmark or field name is converted with Utf8ToAnsiText, put in a BookMark or FieldCtrl
    // set, and nested under CtrlData of a CtrlProperties set.
    auto data = std::make_shared<CHwpParameterSet>(std::holds_alternative<CBookmark>(*object) ? "BookMark" : "FieldCtrl");
    std::string name = std::holds_alternative<CBookmark>(*object) ? std::get<CBookmark>(*object).name
                                                                  : std::get<CField>(*object).name;
    data->PutItemValue("Name", Utf8ToAnsiText(name));
    auto set = std::make_shared<CHwpParameterSet>("CtrlProperties");
    set->PutItemValue("CtrlData", data);
    return set;
}

bool CHwpDocumentControl::SetControlProperties(const CHwpSetPtr& set)
{
    auto engine = LockEngine(m_engine);
    if (!engine || !set)
        return false;
    const CDocumentObject* object = engine->document.FindObject(m_objectId);
    // Only pictures accept properties; bookmarks, fields and other shape objects return false. The
    // given items are written one by one into the stored set, which is made on first use.
    if (!object || !std::holds_alternative<CPicture>(*object))
        return false;
    auto& stored = engine->pictureProperties[m_objectId];
    if (!stored)
        stored = std::make_shared<CHwpParameterSet>("ShapeObject");
    for (const auto& [item, value] : set->GetItems())
        stored->PutItemValue(item, value);
    engine->NotifyChanged();
    return true;
}

CHwpPosition CHwpDocumentControl::AnchorPosition(int32_t type) const
{
    auto engine = LockEngine(m_engine);
    // Only anchor type 0 is answered. Another type, a gone control or an object without a position
    // all give paragraph -1.
    if (!engine || type != 0)
        return CHwpPosition{0, -1, 0};
    auto position = engine->document.GetControlPosition(m_objectId);
    if (!position)
        return CHwpPosition{0, -1, 0};
    // The first member is always 0. Paragraph and offset are narrowed to int32_t.
    return CHwpPosition{0, static_cast<int32_t>(position->paragraph), static_cast<int32_t>(position->offset)};
}
