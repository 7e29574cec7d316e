#pragma once

// What the author does in a control's view: keys, typed text (from the input method),
// the pointer, undo and redo, zoom and the tool-bar commands. The
// window code of a view turns its events into these calls and draws the caret and the
// selection where this class says; every edit is one undo step and sets the modified flag.
// Coordinates are points on a page (page numbers from 0).

#include "docengine/Document.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CHwpctrl;

enum class ViewKey : uint8_t { Left, Right, Up, Down, Home, End, PageUp, PageDown, Enter, Backspace, Delete, Tab };

struct CKeyModifiers {
    bool shift = false;
    bool control = false;
};

enum class PointerSelect : uint8_t { Place, Extend };

// A tool-bar button: the command it runs and the label it shows.
struct CToolCommand {
    std::string command;
    std::string label;
};

// Zoom of the view: 0 "fit the page to the width", otherwise a factor (1.0 = 100%).
inline constexpr double kZoomFitWidth = 0;

class CHwpView {
public:
    explicit CHwpView(CHwpctrl& control) : m_control(control) {}

    // True when the key did something (moved the caret or changed the document).
    bool PressKey(ViewKey key, CKeyModifiers modifiers);
    // Ctrl with a letter or sign ('Z' undo, 'Y' redo, 'A' select all, 'V' the control's own
    // paste, '+'/'-'/'0' zoom); Ctrl+Shift+Z is redo too.
    bool PressShortcut(char key, CKeyModifiers modifiers);
    // Text committed by the input method (or a plain key), replacing the selection.
    void TypeText(std::string_view utf8);

    void PressPointer(int page, double x, double y, PointerSelect select);
    void DragPointer(int page, double x, double y);

    bool Undo();
    bool Redo();

    // Commands of the tool bars that the program added, in their order.
    std::vector<CToolCommand> GetToolCommands() const;
    bool RunToolCommand(std::string_view command);

    // The view's zoom, from the control's view settings ("ZoomType" 2 = fit width,
    // otherwise "ZoomRatio" percent).
    double GetZoom() const;
    // The factor at which the window shows the pages; while the zoom fits the width, zooming
    // in or out steps from it (without a window, from 100%).
    void SetShownZoom(double factor);

    std::optional<CPageBox> GetCaretBox();
    std::vector<CPageBox> GetSelectionBoxes(int page);

private:
    CDocument& Document();
    // Extend selects from the selection's other end (or the caret) to `to`; KeepColumn keeps
    // the x that up and down move along.
    enum class CaretMove : uint8_t { Place, Extend };
    enum class CaretColumn : uint8_t { Forget, Keep };
    void MoveCaret(CPosition to, CaretMove move, CaretColumn column);
    static CaretMove ShiftMove(CKeyModifiers modifiers);
    // WithNeighbours records the paragraphs on either side too, for edits that may join them.
    enum class UndoSpan : uint8_t { Touched, WithNeighbours };
    void EditAtCaret(UndoGrouping grouping, UndoSpan span, const std::function<void(CDocument&)>& edit);
    void SetZoom(double zoom);
    bool AfterHistoryStep(bool stepped);

    CHwpctrl& m_control;
    std::optional<double> m_column; // the x that up and down keep, in points on the page
    std::optional<double> m_shownZoom;
};
