/*
 * Tests the chapter tree operations in headless mode through CTreeHostWindow, a top-level window
 * that owns the tree and its state. The window routes TVN_SELCHANGED to OnChapterSelectionChanged
 * and NM_RCLICK to OnChapterTreeRightClick, and it records bookmark jumps and WM_COMMAND ids for
 * the checks. The tests cover the image index for each kind, item creation and expansion,
 * create_chapter entries with no item, clearing, which selections jump and become current, and the
 * right-click popup with its greyed items, answered through SetPopupMenuAnswerer.
 */
#include "tree/ChapterTree.h"

#include "platform/ui/Desktop.h"
#include "platform/ui/Menu.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A parent window that hands the tree's notifications to the tree operations, as the main
// window does, and records the commands it receives.
class CTreeHostWindow : public CWindow {
public:
    CChapterTreeState state;
    CChapterTreeCtrl tree;
    std::vector<std::string> jumps;
    std::vector<int> commands;

    CTreeHostWindow()
    {
        // KESTRIN_HEADLESS is set to 1 before any window is made; the gtk tree test instead clears
        // it to get the gtk backend.
        setenv("KESTRIN_HEADLESS", "1", 1);
        Create(WindowKind::TopLevel, nullptr, 102, MakeRect(100, 50, 600, 400), WS_POPUP | WS_VISIBLE, "host");
        tree.Create(WindowKind::TreeView, this, 1002, MakeRect(10, 10, 300, 300),
                    WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, "");
        SetUpChapterTree(tree, "/icons");
        state.tree = &tree;
        // Jumps are recorded rather than acted on, so tests compare the file names passed, which
        // are empty for the book root.
        state.jumpToBookmark = [this](const std::string& name) { jumps.push_back(name); };
    }
    // The tree window is destroyed in the destructor body, which runs before CWindow's destructor.
    ~CTreeHostWindow() override { tree.DestroyWindow(); }

    CTreeItem* Add(CTreeItem* parent, const std::string& label, const std::string& kind)
    {
        // The book root has no file name, as the run makes it.
        const std::string fileName = kind == "all" ? "" : label + ".file";
        return AddChapterEntry(state, "modify_velmora", parent, label, fileName, kind, "", 0, 0);
    }

    // Runs the commands posted to this window.
    void DeliverPosted()
    {
        CMessage message;
        // PeekMode::Remove takes each message off the queue, so the loop ends once the queue is
        // empty.
        while (PeekMessage(message, PeekMode::Remove))
            DispatchMessage(message);
    }

protected:
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override
    {
        // Notifications are handled and answered with 0 without reaching CWindow::WindowProc.
        // Every other message, including WM_COMMAND after it is recorded, goes on to the base.
        if (message == WM_NOTIFY) {
            const auto& header = *reinterpret_cast<const CNotifyHeader*>(lParam);
            if (header.code == TVN_SELCHANGED)
                OnChapterSelectionChanged(state, reinterpret_cast<const CTreeSelectionNotify&>(header));
            else if (header.code == NM_RCLICK)
                OnChapterTreeRightClick(state, *this);
            return 0;
        }
        if (message == WM_COMMAND)
            commands.push_back(CommandId(wParam));
        return CWindow::WindowProc(message, wParam, lParam);
    }
};

void RegisterCategoryMenu()
{
    CMenu bar;
    // Resource 181 holds CATEGORY_POPUP with commands 32777, 32775 and 32774, none greyed; the
    // right-click test reads the greyed flags back in this order.
    bar.AddSubMenu(CMenu("CATEGORY_POPUP", {{32777, "edit", false}, {32775, "save", false}, {32774, "regen", false}}));
    RegisterMenuResource(181, std::move(bar));
}

void RightClickOn(CTreeHostWindow& host, CPoint clientPoint)
{
    // RightClick takes no point, so the click position is set through the screen cursor first.
    SetCursorPos(ClientToScreen(host.tree, clientPoint));
    host.tree.RightClick();
}

} // namespace

TEST(ChapterTreeTest, ImageOfEveryKind)
{
    // Kinds map to images 0 to 11. "unit-test" shares 5 with "sunit", "s-answer" shares 6 with
    // "answer", and any other kind gets 12, including "Cover" with a capital, the empty kind and
    // "chapter".
    const std::vector<std::pair<std::string, int>> cases = {
        {"all", 0},  {"cover", 1}, {"index", 2},     {"inside", 3},  {"unit", 4},   {"sunit", 5},
        {"unit-test", 5}, {"answer", 6}, {"s-answer", 6}, {"memo", 7}, {"s-concept", 8}, {"s-exam", 9},
        {"s-test", 10}, {"s-memo", 11}, {"Cover", 12}, {"", 12},     {"chapter", 12},
    };
    for (const auto& [kind, image] : cases)
        EXPECT_EQ(GetChapterImage(kind), image) << kind;
}

TEST(ChapterTreeTest, ItemsCarryTheirEntryImageAndExpandTheirParent)
{
    CTreeHostWindow host;
    // Thirteen images are loaded from the icon folder; index 0 names 130.png and index 12 names
    // 142.png.
    EXPECT_EQ(host.tree.GetImageList()->GetImageCount(), 13);
    EXPECT_EQ(host.tree.GetImageList()->GetIconPath(0), "/icons/130.png");
    EXPECT_EQ(host.tree.GetImageList()->GetIconPath(12), "/icons/142.png");

    CTreeItem* root = host.Add(nullptr, "Book", "all");
    CTreeItem* unit = host.Add(root, "Unit 1", "unit");
    CTreeItem* section = host.Add(unit, "Exam", "s-exam");
    // Adding a child expands its parent, so root and unit are expanded while the leaf section is
    // not. The section's normal image is 9 from its kind, while its selected image is 12.
    EXPECT_TRUE(root->IsExpanded());
    EXPECT_TRUE(unit->IsExpanded());
    EXPECT_FALSE(section->IsExpanded());
    EXPECT_EQ(section->GetImage(), 9);
    EXPECT_EQ(section->GetSelectedImage(), 12);
    const CChapterInfo* entry = CChapterTreeCtrl::GetEntry(section);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->label, "Exam");
    EXPECT_EQ(entry->fileName, "Exam.file");
    EXPECT_EQ(entry->kind, "s-exam");
    EXPECT_EQ(entry->firstNumber, 0);
}

TEST(ChapterTreeTest, CreateChapterModeMakesTheEntryCurrentWithoutAnItem)
{
    CTreeHostWindow host;
    // In create_chapter mode no tree item is made: the entry is kept in untreedChapter, becomes
    // current, and the tree stays empty.
    EXPECT_EQ(AddChapterEntry(host.state, "create_chapter", nullptr, "Memo", "m1", "memo", "", 0, 0), nullptr);
    EXPECT_EQ(host.tree.GetCount(), 0u);
    ASSERT_NE(host.state.currentChapter, nullptr);
    EXPECT_EQ(host.state.currentChapter, host.state.untreedChapter.get());
    EXPECT_EQ(host.state.currentChapter->fileName, "m1");
}

TEST(ChapterTreeTest, ClearingDeletesEveryEntryDepthFirst)
{
    CTreeHostWindow host;
    // Clearing returns the number of entries removed: 0 on an empty tree, and here 6, counting
    // nested items and the second top-level item.
    EXPECT_EQ(ClearChapterTree(host.tree), 0u);
    CTreeItem* root = host.Add(nullptr, "Book", "all");
    CTreeItem* unit = host.Add(root, "Unit", "unit");
    CTreeItem* small = host.Add(unit, "Small", "sunit");
    host.Add(small, "Concept", "s-concept");
    host.Add(root, "Memo", "memo");
    host.Add(nullptr, "Second top", "cover");
    EXPECT_EQ(host.tree.GetEntryCount(), 6u);
    EXPECT_EQ(ClearChapterTree(host.tree), 6u);
    EXPECT_EQ(host.tree.GetEntryCount(), 0u);
    EXPECT_EQ(host.tree.GetRootItem(), nullptr);
}

TEST(ChapterTreeTest, SelectionRules)
{
    CTreeHostWindow host;
    CTreeItem* root = host.Add(nullptr, "Book", "all");
    CTreeItem* cover = host.Add(root, "Cover", "cover");
    CTreeItem* unit = host.Add(root, "Unit", "unit");
    CTreeItem* group = host.Add(unit, "Small", "sunit");
    CTreeItem* sheet = host.Add(group, "Sheet", "s-answer");
    CTreeItem* exam = host.Add(group, "Exam", "s-exam");

    struct Step {
        CTreeItem* select;
        std::vector<std::string> jumps; // all jumps so far
        const char* current;            // label of the current chapter afterwards
    };
    // The expected jumps accumulate from step to step. A small-unit group and a section answer
    // sheet never jump. The root does nothing while no chapter is current, but after one it jumps
    // with an empty file name and becomes current. A null selection leaves the current chapter
    // unchanged.
    const std::vector<Step> steps = {
        {root, {}, nullptr},                                          // the root first: nothing
        {cover, {"Cover.file"}, "Cover"},                             // a chapter: shown and current
        {group, {"Cover.file"}, "Cover"},                             // a small-unit group: nothing
        {sheet, {"Cover.file"}, "Cover"},                             // a section answer sheet: nothing
        {exam, {"Cover.file", "Exam.file"}, "Exam"},                  // a section
        {root, {"Cover.file", "Exam.file", ""}, "Book"},              // the root after a chapter
        {nullptr, {"Cover.file", "Exam.file", ""}, "Book"},           // cleared selection
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        host.tree.OnUserSelection(steps[i].select);
        EXPECT_EQ(host.jumps, steps[i].jumps) << "step " << i;
        const std::string current = host.state.currentChapter ? host.state.currentChapter->label : "(none)";
        EXPECT_EQ(current, steps[i].current ? steps[i].current : "(none)") << "step " << i;
    }
}

TEST(ChapterTreeTest, RightClickSelectsAndOffersTheMenuWithKindEnabling)
{
    RegisterCategoryMenu();
    CTreeHostWindow host;
    CTreeItem* root = host.Add(nullptr, "Book", "all");
    CTreeItem* cover = host.Add(root, "Cover", "cover");
    CTreeItem* answer = host.Add(root, "Answers", "answer");

    std::vector<std::vector<bool>> shownGreyed;
    // The answerer records each popup's greyed flags and always picks 32775, so the host receives
    // that command only from a popup in which it was not greyed.
    SetPopupMenuAnswerer([&](const CMenu& popup) -> std::optional<int> {
        std::vector<bool> greyed;
        for (const CMenuItem& item : popup.GetItems())
            greyed.push_back(item.grayed);
        shownGreyed.push_back(greyed);
        return 32775;
    });
    for (CTreeItem* item : {root, cover, answer}) {
        const CRect label = host.tree.GetItemLabelRect(item);
        // The point lies 3 and 5 points inside the label's corner, so each click lands on that
        // item.
        RightClickOn(host, CPoint{label.left + 3, label.top + 5});
    }
    SetPopupMenuAnswerer(nullptr);
    // Commands are delivered only after all three clicks, so the single recorded 32775 comes from
    // the one popup with nothing greyed.
    host.DeliverPosted();

    const std::vector<std::vector<bool>> expected = {{true, true, true}, {false, false, false}, {true, true, true}};
    EXPECT_EQ(shownGreyed, expected);
    EXPECT_EQ(host.commands, std::vector<int>{32775}) << "a greyed command is not delivered";
    // The last right-click leaves its item both selected and current.
    EXPECT_EQ(host.tree.GetSelectedItem(), answer);
    EXPECT_EQ(host.state.currentChapter->label, "Answers");
}

TEST(ChapterTreeTest, RightClickOnEmptySpaceClearsTheSelectionAndShowsNoMenu)
{
    RegisterCategoryMenu();
    CTreeHostWindow host;
    CTreeItem* root = host.Add(nullptr, "Book", "all");
    CTreeItem* cover = host.Add(root, "Cover", "cover");
    host.tree.OnUserSelection(cover);
    ASSERT_EQ(host.state.currentChapter->label, "Cover");

    int menus = 0;
    SetPopupMenuAnswerer([&](const CMenu&) -> std::optional<int> {
        ++menus;
        return 0;
    });
    const CRect label = host.tree.GetItemLabelRect(cover);
    // The three points lie below the last row, right of the label, and at the tree's left edge,
    // each outside any label.
    for (CPoint point : {CPoint{label.left + 3, label.bottom + 60}, CPoint{label.right + 30, label.top + 5},
                         CPoint{1, label.top + 5}}) {
        // The item is selected again before each click, so every point starts from a selection
        // that it must clear.
        host.tree.SelectItem(cover);
        RightClickOn(host, point);
        EXPECT_EQ(host.tree.GetSelectedItem(), nullptr) << point.x << "," << point.y;
    }
    SetPopupMenuAnswerer(nullptr);
    EXPECT_EQ(menus, 0);
    // Clearing the selection this way does not change the current chapter.
    EXPECT_EQ(host.state.currentChapter->label, "Cover");
}
