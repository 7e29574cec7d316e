#pragma once

// The control's state, shared by the control object and the action and document control
// objects that it hands out (they hold it weakly, so they outlive the control safely).

#include "docengine/Document.h"
#include "platform/hwpctrl/Hwpctrl.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CHwpEngine {
public:
    CHwpEngine();

    CDocument document;
    std::set<std::string, std::less<>> lockedCommands;
    CHwpSetPtr viewSettings;
    CHwpSetPtr engineSettings;
    std::vector<std::string> toolBars;
    bool toolBarVisible = false;
    std::vector<std::pair<std::string, std::string>> pathModules;
    CPictureFetcher pictureFetcher;
    std::function<void()> changed;
    std::function<std::string()> clipboardReader;
    void* printParentWindow = nullptr;
    // Placement items written to pictures; the engine sets every picture as a character,
    // so these are kept for the callers that read them back, not laid out.
    std::map<uint32_t, CHwpSetPtr> pictureProperties;

    // A document that CHwpctrl::OpenDocumentWhenUsed took, opened by the next use of the
    // control unless an open or a reset replaces it before.
    struct CDeferredOpen {
        std::string path;
        std::vector<uint8_t> bytes;
    };
    std::optional<CDeferredOpen> deferredOpen;

    void NotifyChanged();
    // Makes a loaded document the control's, with the caret at its start and unmodified.
    void TakeOpenedDocument(CDocument opened);
    // Opens the deferred document, if there is one; one that does not load changes nothing.
    void OpenDeferredDocument();

    bool RunAction(std::string_view actionId);
    // Loads a document file in our format ("" or "HWP").
    Result<CDocument> LoadFile(const std::string& path, std::string_view format) const;
    bool InsertFile(const std::string& path, std::string_view format, const CInsertOptions& options);

    // The actions of NewAction, each reading its set.
    int32_t ApplyInsertText(const CHwpParameterSet& set);
    int32_t ApplyInsertFile(const CHwpParameterSet& set);
    int32_t ApplyBookmark(const CHwpParameterSet& set);
    int32_t ApplyParagraphShape(const CHwpParameterSet& set);
    int32_t ApplySaveBlock(const CHwpParameterSet& set);

    CHwpControlPtr MakeControl(const CControlWalk& walk, size_t index);
    std::weak_ptr<CHwpEngine> self;
};

// "bokm", "gso" or "%fld".
std::string ControlKindName(ControlKind kind);
// "" and "HWP" (any case) are our document format.
bool IsDocumentFormat(std::string_view format);
// "InsertText", "InsertFile", "Bookmark", "ParagraphShape", "SaveBlockAction".
bool IsKnownAction(std::string_view actionId);
