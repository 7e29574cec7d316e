// The chapter tree on the gtk backend, in this process under a private Xvfb server: the
// wheel scrolls the real tree widget, and setting the scroll position brings its first rows
// back, as the end of a run does.

#include "tree/ChapterTree.h"

#include "platform/ui/MessageCore.h"
#include "platform/ui/UiBackend.h"

#include "PumpUntil.h"
#include "TestSupport.h"
#include "XvfbServer.h"

TEST(ChapterTreeGtkTest, TheWheelScrollsTheTreeAndTheScrollPositionBringsItsTopBack)
{
    CXvfbDisplay screen;
    ASSERT_TRUE(screen.Start(800, 600));
    CScopedEnvironment headless("KESTRIN_HEADLESS", std::nullopt);
    ASSERT_EQ(GetUiBackendName(), "gtk");
    GetUiBackend().AttachToThread();

    CWindow window;
    ASSERT_TRUE(window.Create(WindowKind::TopLevel, nullptr, 0, MakeRect(0, 0, 420, 340), WS_POPUP | WS_VISIBLE,
                              "tree test window"));
    CChapterTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WindowKind::TreeView, &window, 1002, MakeRect(10, 10, 400, 320),
                            WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, ""));
    SetUpChapterTree(tree, "/icons"); // no pictures: the rows are what counts
    CChapterTreeState state;
    state.tree = &tree;
    CTreeItem* root = AddChapterEntry(state, "modify_velmora", nullptr, "책", "", "all", "", 0, 0);
    for (int i = 1; i <= 60; ++i)
        AddChapterEntry(state, "modify_velmora", root, "메모 " + std::to_string(i), "m" + std::to_string(i), "memo", "",
                        0, 0);
    std::optional<CWindowGeometry> shown;
    ASSERT_TRUE(PumpUntil([&] { return (shown = FindWindowByName("tree test window")).has_value(); }));
    const CPoint topRow{60, 10};
    ASSERT_TRUE(PumpUntil([&] { return tree.HitTest(topRow).item == root; })) << "the first row is at the top";

    // The wheel over the tree, as the author turns it.
    RunAndRead("xdotool mousemove " + std::to_string(shown->x + 200) + " " + std::to_string(shown->y + 200) +
               " click --repeat 10 5");
    ASSERT_TRUE(PumpUntil([&] { return tree.GetVerticalScrollPosition() > 0; })) << "the tree scrolled";
    EXPECT_NE(tree.HitTest(topRow).item, root);

    tree.SetVerticalScrollPosition(0);
    EXPECT_TRUE(PumpUntil([&] { return tree.GetVerticalScrollPosition() == 0 && tree.HitTest(topRow).item == root; }));

    ClearChapterTree(tree);
    tree.DestroyWindow();
    window.DestroyWindow();
}
