#pragma once

// A page source that the author can edit in the view: the gtk backend finds it on the
// control host's page source (a source that is also a CPageEditor) and gives it the
// author's keys, typed text, pointer and tool-bar clicks, and draws its caret, its
// selection and the input method's text being composed at the caret. Coordinates are points on a page, pages count from 0, text is
// UTF-8.

#include <optional>
#include <string>
#include <vector>

enum class EditorKey : unsigned char { Left, Right, Up, Down, Home, End, PageUp, PageDown, Enter, Backspace, Delete, Tab };

struct CEditorModifiers {
    bool shift = false;
    bool control = false;
};

enum class EditorPointer : unsigned char { Place, Extend };

struct CEditorBox {
    int page = 0;
    double x = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct CEditorTool {
    std::string command;
    std::string label;
};

class CPageEditor {
public:
    virtual ~CPageEditor() = default;
    // True when the key was used.
    virtual bool PressKey(EditorKey key, CEditorModifiers modifiers) = 0;
    // Control with a letter, digit or sign; true when used.
    virtual bool PressShortcut(char key, CEditorModifiers modifiers) = 0;
    virtual void TypeText(const std::string& utf8) = 0;
    virtual void PressPointer(int page, double x, double y, EditorPointer pointer) = 0;
    virtual void DragPointer(int page, double x, double y) = 0;
    // The caret (width 0), and the selected parts of a page.
    virtual std::optional<CEditorBox> GetCaretBox() = 0;
    virtual std::vector<CEditorBox> GetSelectionBoxes(int page) = 0;
    // 0 fits the page to the view's width; otherwise the factor (1 = 100%).
    virtual double GetZoom() = 0;
    // The factor at which the view shows the pages now (the fitted one while the zoom fits
    // the width), so that zooming in or out steps from what the author sees.
    virtual void SetShownZoom(double factor) = 0;
    virtual std::vector<CEditorTool> GetToolCommands() = 0;
    virtual void RunToolCommand(const std::string& command) = 0;
};
