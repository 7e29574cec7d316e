// The editing primitives: fixed sequences of control operations with fixed values.

#include "hwp/HwpPrimitives.h"

#include <algorithm>

namespace {

// Where a floating picture stands: as a character on its line, pulled up and left by the
// same offset, locked against moving and resizing.
const std::pair<const char*, int32_t> kFloatingPictureItems[] = {
    {"TreatAsChar", 1}, {"AffectsLine", 0},  {"VertRelTo", 3},    {"VertAlign", 0}, {"VertOffset", -1983},
    {"HorzRelTo", 3},   {"HorzAlign", 0},    {"HorzOffset", -1983}, {"FlowWithText", 0}, {"AllowOverlap", 1},
    {"ProtectSize", 1}, {"TextWrap", 2},     {"Lock", 1},
};

// Command values of the "Bookmark" action: AddBookmark passes 0 to insert a bookmark, and
// JumpToBookmark passes 1 to go to one.
constexpr int kBookmarkAdd = 0;
constexpr int kBookmarkGoTo = 1;
constexpr int32_t kMoveCaretIntoView = 27;

// Both bookmark primitives run this one action and differ only in Command. When the control cannot
// make the action, nothing happens.
void RunBookmarkAction(const std::string& name, int command, CHwpctrl& control)
{
    CHwpActionPtr action = control.NewAction("Bookmark");
    if (!action)
        return;
    CHwpSetPtr set = action->MakeParameterSet();
    // Defaults are filled first, so only Name, Type and Command differ from the action's own
    // defaults.
    action->FillDefaults(set);
    set->PutItemValue("Name", name);
    set->PutItemValue("Type", 0);
    set->PutItemValue("Command", command);
    action->ApplyParameters(set);
}

} // namespace

void PutText(const std::string& text, CHwpctrl& control)
{
    CHwpActionPtr action = control.NewAction("InsertText");
    if (!action)
        return;
    CHwpSetPtr set = action->MakeParameterSet();
    set->PutItemValue("Text", text);
    action->ApplyParameters(set);
}

void InsertHwpFile(const std::string& path, int keep, CHwpctrl& control)
{
    CHwpActionPtr action = control.NewAction("InsertFile");
    // Here the parameter set comes from the control by name, not from the action. If either the
    // action or the set is missing, no file is inserted.
    CHwpSetPtr set = control.NewParameterSet("InsertFile");
    if (!action || !set)
        return;
    set->PutItemValue("FileName", path);
    // `keep` sets the section, character-shape and paragraph-shape items together; they are never
    // mixed.
    set->PutItemValue("FileFormat", kDocumentFormat);
    set->PutItemValue("KeepSection", keep);
    set->PutItemValue("KeepCharshape", keep);
    set->PutItemValue("KeepParashape", keep);
    action->ApplyParameters(set);
}

void PlaceFloatingPicture(const std::string& path, int width, int height, CHwpctrl& control)
{
    // Embedded, size option 1, neither reversed nor a watermark, no effect.
    constexpr bool kEmbed = true;
    constexpr int32_t kSizeOption = 1;
    constexpr bool kReverse = false;
    constexpr bool kWatermark = false;
    constexpr int32_t kNoEffect = 0;
    CHwpControlPtr picture =
        control.PlacePicture(path, kEmbed, kSizeOption, kReverse, kWatermark, kNoEffect, width, height);
    if (!picture)
        return;
    CHwpSetPtr properties = picture->ControlProperties();
    if (!properties)
        return;
    // Every placement item in the table is written, and then all are applied in one
    // SetControlProperties call. A picture that could not be placed, or whose properties cannot be
    // read, stays as the control placed it.
    for (const auto& [item, value] : kFloatingPictureItems)
        properties->PutItemValue(item, value);
    picture->SetControlProperties(properties);
}

void AddLineBreaks(int count, CHwpctrl& control)
{
    for (int i = 0; i < count; ++i)
        control.RunAction("BreakLine");
}

std::string CollectHiddenAreas(CHwpctrl& control)
{
    std::string keys;
    // Field numbers are read from 0 upward, and the first missing one ends the scan. With fields
    // 0, 1 and 3, only the texts of 0 and 1 are collected.
    for (int n = 0;; ++n) {
        std::string name = "HIDDEN_AREA{{" + std::to_string(n) + "}}";
        if (!control.GoToField(name, kIntoField, kFieldEnd, kKeepFieldText))
            break;
        std::string text = control.ReadFieldText(name);
        // Example: a field text "S123s" contributes "123".
        std::erase_if(text, [](char c) { return c == 's' || c == 'S'; });
        if (!keys.empty())
            keys += ",";
        keys += text;
    }
    return keys;
}

void AddBookmark(const std::string& name, CHwpctrl& control)
{
    RunBookmarkAction(name, kBookmarkAdd, control);
}

void JumpToBookmark(const std::string& name, CHwpctrl& control)
{
    // The move into view and the jump to the start of the page run even when no bookmark of that
    // name exists.
    RunBookmarkAction(name, kBookmarkGoTo, control);
    control.MoveCaret(kMoveCaretIntoView, 0, 0);
    control.RunAction("MovePageBegin");
}
