/*
 * Drives the real main window through the fixture to check its two layouts, its resizing, the
 * order of the run's messages, the book tree it builds and how it closes. Each test writes a
 * launch block and a description with Prepare. RunWindow then runs a scenario whose steps wait for
 * the working layout (layout state 2), read controls through Item or the run state, and post a
 * close. Checks made after RunWindow returns read the messages CRecordingDlg recorded and the
 * action log. Controls are named by their numeric ids, such as 1004 for the status text and 1001
 * for the run bar.
 */
#include "MainWindowFixture.h"

#include "platform/ui/Desktop.h"
#include "platform/ui/TreeView.h"

namespace {

// Three chapter records for the layout, tree and message tests. With this description a run sends
// a chapter count of 5, the three records, a final part and the book assembly before the switch to
// the working layout.
const std::string kThreeChapters =
    R"({"chapter_list":[{"chapter_type_id":"cover","format_file_name":"Cover","file_name":"c1"},)"
    R"({"chapter_type_id":"inside","format_file_name":"Divider","file_name":"c2"},)"
    R"({"chapter_type_id":"answer","file_name":"ans"}]})";

// Everything the tests compare of one control; the defaulted == lets whole snapshots be compared
// with a single EXPECT_EQ.
struct CControlState {
    CRect rect;
    bool visible = false;
    bool enabled = false;
    std::string text;
    bool operator==(const CControlState&) const = default;
};

// A recorded run message without the status and bar taken after it, so that a run's messages can
// be compared with an expected list as a whole.
struct CRunMessage {
    uint32_t message = 0;
    MessageParam wParam = 0;
    MessageData lParam = 0;
    bool operator==(const CRunMessage&) const = default;
};

// The id must name a control of the dialog, since the pointer from Item is used without a check.
CControlState StateOf(const CRecordingDlg& dialog, int id)
{
    const CWindow* control = dialog.Item(id);
    return CControlState{control->GetWindowRect(), control->IsWindowVisible(), control->IsWindowEnabled(),
                         control->GetWindowText()};
}

// Captures eleven controls in a fixed id order, so two snapshots are equal only when none of them
// moved, changed visibility, enabling or text.
std::vector<CControlState> SnapshotControls(const CRecordingDlg& dialog)
{
    std::vector<CControlState> states;
    for (int id : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1009, 1010, 1011, 1012})
        states.push_back(StateOf(dialog, id));
    return states;
}

} // namespace

// Checks the window right after start-up, before any run message is handled: layout state 0, no
// sizing frame, and only controls 1000, 1001, 1003 and 1004 shown.
TEST_F(MainWindowTest, StartsWithTheResourceLayoutWithoutASizingFrame)
{
    Prepare("create_velmora", kThreeChapters);
    CRecordingDlg dialog;
    dialog.afterStartup = [](CRecordingDlg& window) {
        EXPECT_EQ(window.GetRunState().layoutState, 0);
        EXPECT_EQ(window.GetWindowText(), kMainWindowCaption);
        EXPECT_EQ(window.GetStyle() & WS_SIZINGFRAME, 0u);
        // 137 x 66 dialog units: 240 x 116 client pixels inside the dialog frame.
        EXPECT_EQ(window.GetClientRect(), MakeRect(0, 0, 240, 116));
        const CSize before{window.GetWindowRect().Width(), window.GetWindowRect().Height()};
        // ResizeByUser returns the size the window ends up with; without WS_SIZINGFRAME a request
        // for 2000 x 2000 leaves the old size.
        EXPECT_EQ(window.ResizeByUser(2000, 2000), before) << "no sizing frame before the working layout";

        for (int id : {1000, 1001, 1003, 1004})
            EXPECT_TRUE(window.Item(id)->IsWindowVisible()) << id;
        for (int id : {1002, 1005, 1006, 1009, 1010, 1011, 1012})
            EXPECT_FALSE(window.Item(id)->IsWindowVisible()) << id;
        // Control 1000 is expected at a place converted from dialog units, while 1003 is expected
        // in plain pixels.
        EXPECT_EQ(window.Item(1000)->GetWindowRect(), DialogUnitsToPixels(11, 38, 116, 8));
        EXPECT_EQ(window.Item(1003)->GetWindowRect(), MakeRect(21, 28, 207, 14));
        EXPECT_EQ(window.Item(1003)->GetWindowText(), "스마트북을 생성중입니다...");
        // The tree is already set up while hidden: rows 20 pixels high and an image list of 13
        // images, 16 x 16 at 24 bits.
        const CTreeView* tree = static_cast<const CTreeView*>(window.Item(1002));
        EXPECT_EQ(tree->GetItemHeight(), 20);
        ASSERT_NE(tree->GetImageList(), nullptr);
        EXPECT_EQ(tree->GetImageList()->GetImageCount(), 13);
        EXPECT_EQ(tree->GetImageList()->GetImageSize(), (CSize{16, 16}));
        EXPECT_EQ(tree->GetImageList()->GetColourBits(), 24);
    };
    // Waiting for the working layout before closing lets the run finish, so the window is not
    // closed in the middle of it.
    RunWindow(dialog, {WaitForWorkingLayout(), Close()});
}

// Each launch mode gets a window of its own and its working layout is compared field by field.
// Velmora modes show the tree, the status line and the upload button; chapter modes hide these and
// show the regenerate button instead.
TEST_F(MainWindowTest, WorkingLayoutGeometryOfEveryMode)
{
    // Headless desktop 1920 x 1080 with a work area 1040 high; a sizing frame is 8 pixels
    // and the caption 23, so R = (-8, -31, width - 8, height - 31).
    struct Case {
        // Expected rectangles are those GetWindowRect returns; a rectangle is compared only when
        // its control is expected to be shown.
        const char* mode;
        CRect window;
        CRect view;
        bool treeShown;
        CRect tree;
        CRect status;
        bool statusShown;
        CRect save;
        std::string saveText;
        CRect regenerate;
        bool regenerateShown;
        CRect upload;
        bool uploadShown;
        // readonly_velmora differs from the other velmora modes only here: its upload button is
        // shown but disabled.
        bool uploadEnabled;
        // Print button 1012 is shown only in the velmora modes, and where shown it sits at (4, 4,
        // 90, 30) in every case.
        bool printShown;
    };
    // Empty rectangle for controls a mode hides; it is never compared.
    const CRect none{};
    // Window left edges 260 = (1920 - 1400) / 2 and 475 = (1920 - 970) / 2 put both window widths
    // in the middle of the desktop.
    const std::vector<Case> cases = {
        {"create_velmora", MakeRect(260, 5, 1400, 1035), MakeRect(422, 54, 955, 955), true, MakeRect(4, 39, 400, 955),
         MakeRect(422, 39, 955, 15), true, MakeRect(104, 4, 90, 30), "PDF 파일 저장", none, false,
         MakeRect(1177, 4, 200, 30), true, true, true},
        {"modify_velmora", MakeRect(260, 5, 1400, 1035), MakeRect(422, 54, 955, 955), true, MakeRect(4, 39, 400, 955),
         MakeRect(422, 39, 955, 15), true, MakeRect(104, 4, 90, 30), "PDF 파일 저장", none, false,
         MakeRect(1177, 4, 200, 30), true, true, true},
        {"readonly_velmora", MakeRect(260, 5, 1400, 1035), MakeRect(422, 54, 955, 955), true,
         MakeRect(4, 39, 400, 955), MakeRect(422, 39, 955, 15), true, MakeRect(104, 4, 90, 30), "PDF 파일 저장", none,
         false, MakeRect(1177, 4, 200, 30), true, false, true},
        {"create_chapter", MakeRect(475, 10, 970, 1015), MakeRect(4, 39, 946, 935), false, none, none, false,
         MakeRect(857, 4, 90, 30), "파일 저장", MakeRect(757, 4, 90, 30), true, none, false, true, false},
        {"modify_chapter", MakeRect(475, 10, 970, 1015), MakeRect(4, 39, 946, 935), false, none, none, false,
         MakeRect(857, 4, 90, 30), "파일 저장", MakeRect(757, 4, 90, 30), true, none, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Prepare removes the previous case's block before writing a new one, so each case starts
        // a fresh window in its own mode.
        Prepare(c.mode, kThreeChapters);
        CRecordingDlg dialog;
        RunWindow(dialog, {WaitForWorkingLayout(), [&](CRecordingDlg& window) {
                               EXPECT_EQ(window.GetWindowRect(), c.window);
                               EXPECT_NE(window.GetStyle() & WS_SIZINGFRAME, 0u);
                               EXPECT_NE(window.GetStyle() & WS_MAXIMIZEBOX, 0u);
                               EXPECT_EQ(StateOf(window, 1006).rect, c.view);
                               EXPECT_TRUE(StateOf(window, 1006).visible);
                               EXPECT_FALSE(StateOf(window, 1005).visible) << "the work control is never shown";
                               // The progress controls are hidden again once the working layout is
                               // set.
                               for (int id : {1000, 1001, 1003})
                                   EXPECT_FALSE(StateOf(window, id).visible) << id;
                               EXPECT_EQ(StateOf(window, 1002).visible, c.treeShown);
                               if (c.treeShown) {
                                   EXPECT_EQ(StateOf(window, 1002).rect, c.tree);
                               }
                               EXPECT_EQ(StateOf(window, 1004).visible, c.statusShown);
                               if (c.statusShown) {
                                   EXPECT_EQ(StateOf(window, 1004).rect, c.status);
                               }
                               EXPECT_TRUE(StateOf(window, 1009).visible);
                               EXPECT_EQ(StateOf(window, 1009).rect, c.save);
                               EXPECT_EQ(StateOf(window, 1009).text, c.saveText);
                               EXPECT_EQ(StateOf(window, 1010).visible, c.regenerateShown);
                               if (c.regenerateShown) {
                                   EXPECT_EQ(StateOf(window, 1010).rect, c.regenerate);
                               }
                               EXPECT_EQ(StateOf(window, 1011).visible, c.uploadShown);
                               if (c.uploadShown) {
                                   EXPECT_EQ(StateOf(window, 1011).rect, c.upload);
                                   EXPECT_EQ(StateOf(window, 1011).enabled, c.uploadEnabled);
                               }
                               EXPECT_EQ(StateOf(window, 1012).visible, c.printShown);
                               if (c.printShown) {
                                   EXPECT_EQ(StateOf(window, 1012).rect, MakeRect(4, 4, 90, 30));
                               }
                               return true;
                           },
                           Close()});
    }
}

// In the working layout the right-hand controls keep their distance from the right edge, and the
// window cannot shrink below 1050 x 500.
TEST_F(MainWindowTest, ResizingKeepsTheRightEdgesAndTheMinimumSize)
{
    Prepare("modify_velmora", kThreeChapters);
    CRecordingDlg dialog;
    RunWindow(dialog, {WaitForWorkingLayout(), [](CRecordingDlg& window) {
                           EXPECT_EQ(window.ResizeByUser(1200, 800), (CSize{1200, 800}));
                           // R = (-8, -31, 1192, 769).
                           EXPECT_EQ(window.Item(1011)->GetWindowRect(), MakeRect(980, 4, 200, 30));
                           // With R.right at 1192 the upload button and the view both end at 1180,
                           // 12 pixels in. The tree and the view reach down to 757, 12 above
                           // R.bottom 769. Print, save and the status line keep their places, and
                           // the status line keeps its width of 955.
                           EXPECT_EQ(window.Item(1009)->GetWindowRect(), MakeRect(104, 4, 90, 30));
                           EXPECT_EQ(window.Item(1012)->GetWindowRect(), MakeRect(4, 4, 90, 30));
                           EXPECT_EQ(window.Item(1004)->GetWindowRect(), MakeRect(422, 39, 955, 15));
                           EXPECT_EQ(window.Item(1006)->GetWindowRect(), MakeRect(422, 54, 758, 703));
                           EXPECT_EQ(window.Item(1002)->GetWindowRect(), MakeRect(4, 39, 400, 718));

                           // A request for 800 x 300 is raised to the minimum of 1050 x 500. The
                           // window is now 150 narrower than before, so the upload button moves
                           // from 980 to 830.
                           EXPECT_EQ(window.ResizeByUser(800, 300), (CSize{1050, 500}));
                           EXPECT_EQ(window.Item(1011)->GetWindowRect(), MakeRect(830, 4, 200, 30));
                           return true;
                       },
                       Close()});
}

// Chapter modes anchor both the save and the regenerate button to the right edge.
TEST_F(MainWindowTest, ChapterModeResizeMovesBothButtons)
{
    Prepare("modify_chapter", R"({"chapter_type_id":"memo","file_name":"m1"})");
    CRecordingDlg dialog;
    RunWindow(dialog, {WaitForWorkingLayout(), [](CRecordingDlg& window) {
                           window.ResizeByUser(1100, 700);
                           // R = (-8, -31, 1092, 669).
                           EXPECT_EQ(window.Item(1009)->GetWindowRect(), MakeRect(990, 4, 90, 30));
                           // With R.right at 1092 the save button ends at 1080, 12 in, and
                           // regenerate sits 100 to its left at 890. The view runs from 4 to 1080
                           // and down to 657, which is 12 above R.bottom 669.
                           EXPECT_EQ(window.Item(1010)->GetWindowRect(), MakeRect(890, 4, 90, 30));
                           EXPECT_EQ(window.Item(1006)->GetWindowRect(), MakeRect(4, 39, 1076, 618));
                           return true;
                       },
                       Close()});
}

// Layout numbers other than the progress and working layouts change nothing. The progress layout
// then shrinks the window and brings back the progress controls.
TEST_F(MainWindowTest, ProgressLayoutAndIgnoredLayoutNumbers)
{
    Prepare("create_velmora", kThreeChapters);
    CRecordingDlg dialog;
    RunWindow(dialog, {WaitForWorkingLayout(), [](CRecordingDlg& window) {
                           for (MessageParam ignored : {MessageParam(0), MessageParam(3)}) {
                               const auto before = SnapshotControls(window);
                               const CRect windowBefore = window.GetWindowRect();
                               // The checks right after SendMessage rely on the message having
                               // been handled by the time it returns.
                               SendMessage(window.GetHandle(), WM_SET_LAYOUT, ignored, 0);
                               EXPECT_EQ(SnapshotControls(window), before) << ignored;
                               EXPECT_EQ(window.GetWindowRect(), windowBefore);
                               EXPECT_EQ(window.GetRunState().layoutState, 2);
                           }

                           SendMessage(window.GetHandle(), WM_SET_LAYOUT, kProgressLayout, 0);
                           EXPECT_EQ(window.GetRunState().layoutState, 1);
                           // 837 = (1920 - 246) / 2 and 468 = (1080 - 144) / 2: the progress
                           // window is centred on the whole desktop, not on the work area.
                           EXPECT_EQ(window.GetWindowRect(), MakeRect(837, 468, 246, 144));
                           EXPECT_NE(window.GetStyle() & WS_SIZINGFRAME, 0u) << "the sizing style stays";
                           for (int id : {1006, 1002, 1011, 1009, 1010, 1012})
                               EXPECT_FALSE(window.Item(id)->IsWindowVisible()) << id;
                           for (int id : {1003, 1004, 1000, 1001})
                               EXPECT_TRUE(window.Item(id)->IsWindowVisible()) << id;
                           // The status text moves below the progress text, which stays at y 28.
                           EXPECT_EQ(window.Item(1004)->GetWindowRect(), MakeRect(21, 47, 220, 14));
                           // Only the working layout has a minimum size.
                           EXPECT_EQ(window.ResizeByUser(300, 200), (CSize{300, 200}));
                           return true;
                       },
                       Close()});
}

// Compares the run's message order for four descriptions: a full chapter list, an empty list, text
// that is not JSON and a JSON array. The last two send only the layout switch.
TEST_F(MainWindowTest, RunMessagesArriveInOrder)
{
    struct Case {
        const char* name;
        std::string description;
        std::vector<CRunMessage> expected;
    };
    // With an empty list the root object itself is handed over as one record, and no chapter count
    // or book assembly follows.
    const std::vector<Case> cases = {
        {"three chapter records", kThreeChapters, // bar 1001 starts at 100 / 5 = 20
         {{WM_SET_CHAPTER_COUNT, 5, 0},
          {WM_BUILD_CHAPTER, 1, 0},
          {WM_BUILD_CHAPTER, 1, 0},
          {WM_BUILD_CHAPTER, 1, 0},
          {WM_BUILD_CHAPTER, 0, 1},
          {WM_ASSEMBLE_BOOK, 1, 0},
          {WM_SET_LAYOUT, 2, 0}}},
        {"empty chapter list", R"({"chapter_list":[],"chapter_type_id":"memo","file_name":"m"})",
         {{WM_BUILD_CHAPTER, 1, 0}, {WM_SET_LAYOUT, 2, 0}}},
        {"not JSON", "{chapter_list:", {{WM_SET_LAYOUT, 2, 0}}},
        {"root not an object", "[1,2]", {{WM_SET_LAYOUT, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare("create_velmora", c.description);
        CRecordingDlg dialog;
        // Entry texts along the path from the root through each entry's last child, each text
        // followed by a semicolon.
        std::string tree;
        RunWindow(dialog, {WaitForWorkingLayout(), [&](CRecordingDlg& window) {
                               for (CTreeItem* item = window.GetRunState().tree->GetRootItem(); item;
                                    item = item->GetChildren().empty() ? nullptr : item->GetChildren().back().get())
                                   tree += item->GetText() + ";";
                               return true;
                           },
                           Close()});
        // Records travel as pointers: compare their presence, not their address.
        std::vector<CRunMessage> received;
        for (const CReceivedMessage& message : dialog.received) {
            // A chapter record is WM_BUILD_CHAPTER with lParam 0 and its wParam is reduced to 1 or
            // 0; the final part, with lParam 1, keeps its wParam.
            const bool record = message.message == WM_BUILD_CHAPTER && message.lParam == 0;
            received.push_back(CRunMessage{message.message, record ? message.wParam != 0 : message.wParam,
                                           message.lParam});
        }
        EXPECT_EQ(received, c.expected);
        // Only runs that start with a chapter count check the bar: after that message bar 1001
        // holds 100 divided by the count, 20 for a count of 5.
        if (!received.empty() && received.front().message == WM_SET_CHAPTER_COUNT) {
            EXPECT_EQ(dialog.received.front().runBarAfter, 100 / static_cast<int>(received.front().wParam));
        }
        // A description that cannot be read must not raise a message box, which would show in the
        // log.
        EXPECT_EQ(Log().find("[message]"), std::string::npos) << "no message box: " << Log();
        // Runs with only the layout switch add no chapter entry under the book root.
        if (c.expected.size() == 1) {
            EXPECT_EQ(tree, "Title;") << "only the book root in the tree";
        }
    }
}

// Records the status text and bar 1001 after each message of a four-record run. The count sent is
// 6, so each counted chapter moves the bar by 100 / 6.
TEST_F(MainWindowTest, ProgressAndStatusDuringARun)
{
    Prepare("create_velmora",
            R"({"chapter_list":[{"chapter_type_id":"cover","file_name":"a"},{"chapter_type_id":"Cover","file_name":"b"},)"
            R"({"chapter_type_id":"answer","file_name":"ans"},{"chapter_type_id":"unit","file_name":"u"}]})");
    CRecordingDlg dialog;
    RunWindow(dialog, {WaitForWorkingLayout(), Close()});
    // Eight messages: the count, the four records, the final part at index 5, the assembly and the
    // layout switch.
    ASSERT_EQ(dialog.received.size(), 8u);
    // 100 / 6 is 16 in integer division.
    EXPECT_EQ(dialog.received[0].runBarAfter, 100 / 6);
    const std::string generating = "스마트북을 생성중입니다...";
    const std::vector<std::pair<std::string, std::string>> statuses = {
        {"cover", "=> 표지파일을 제작중입니다."},
        {"Cover", "=> 표지파일을 제작중입니다."}, // unknown kind: the text stays as it was
        {"answer", "=> 표지파일을 제작중입니다."}, // the answer record writes no text
        {"unit", "=> 단원파일을 제작중입니다."},
    };
    // The records start at index 1, right after the chapter count.
    for (size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(dialog.received[i + 1].chapterTypeId, statuses[i].first);
        EXPECT_EQ(dialog.received[i + 1].statusAfter, statuses[i].second) << statuses[i].first;
    }
    EXPECT_EQ(dialog.received[5].statusAfter, "=> 정답지파일을 제작중입니다.");
    // The cover and the unit without items count one chapter each; "Cover" builds nothing,
    // and the answer record and the answer part (no exam section, no sheet) count none.
    EXPECT_EQ(dialog.received[5].runBarAfter, 3 * 100 / 6);
}

TEST_F(MainWindowTest, BookTreeHoldsTheRootAndTheRegisteredChapters)
{
    Prepare("modify_velmora", kThreeChapters);
    CRecordingDlg dialog;
    RunWindow(dialog, {WaitForWorkingLayout(), [](CRecordingDlg& window) {
                           CTreeItem* root = window.GetRunState().tree->GetRootItem();
                           // The book root is the only top-level entry.
                           EXPECT_EQ(window.GetRunState().tree->GetNextSiblingItem(root), nullptr);
                           EXPECT_EQ(root->GetText(), "Title");
                           EXPECT_EQ(root->GetImage(), 0);
                           EXPECT_TRUE(root->IsExpanded());
                           std::vector<std::pair<std::string, int>> children;
                           for (const auto& child : root->GetChildren())
                               children.emplace_back(child->GetText(), child->GetImage());
                           // Without an exam section the book has no answer sheet and no "정답" entry.
                           const std::vector<std::pair<std::string, int>> expected = {{"Cover", 1},
                                                                                      {"Divider", 3}};
                           EXPECT_EQ(children, expected);
                           // The assembled book is shown with its root entry current.
                           EXPECT_EQ(window.GetRunState().currentChapter, CChapterTreeCtrl::GetEntry(root));
                           return true;
                       },
                       Close()});
}

TEST_F(MainWindowTest, MissingDescriptionIsReportedAndTheWindowCloses)
{
    Prepare("create_velmora", "");
    CRecordingDlg dialog;
    // The empty scenario runs no step; the window ends on its own with IDCANCEL, and neither a run
    // message nor a layout change comes first.
    EXPECT_EQ(RunWindow(dialog, {}), IDCANCEL);
    EXPECT_NE(Log().find("[message] 스마트북 생성정보가 없습니다."), std::string::npos) << Log();
    EXPECT_TRUE(dialog.received.empty()) << "no worker started";
    EXPECT_EQ(dialog.GetRunState().layoutState, 0);
}

TEST_F(MainWindowTest, CloseDuringARunWaitsForItsEnd)
{
    Prepare("create_velmora", kThreeChapters);
    CRecordingDlg dialog;
    // A close that arrives while the first chapter is built is delivered by the progress
    // pump; the run still finishes, and the window closes after the layout switch.
    dialog.onReceived = [](CRecordingDlg& window, const CReceivedMessage& message) {
        // Posting the close on the first run message puts it in the queue while the run is still
        // going.
        if (message.message == WM_SET_CHAPTER_COUNT)
            PostMessage(window.GetHandle(), WM_CLOSE);
    };
    EXPECT_EQ(RunWindow(dialog, {}), IDCANCEL);
    // Seven messages, the same full sequence the three chapter records give without a close.
    ASSERT_EQ(dialog.received.size(), 7u);
    EXPECT_EQ(dialog.received.back().message, WM_SET_LAYOUT);
    EXPECT_NE(Log().find("생성이 끝난 뒤 닫습니다"), std::string::npos);
}

TEST_F(MainWindowTest, ClosingFreesTheEntriesAndRemovesTheExamFile)
{
    Prepare("create_chapter", R"({"chapter_type_id":"memo","file_name":"m1"})");
    // The file exists before start-up, so its absence afterwards shows that the close removed it.
    WriteFile(Roaming() + "/drennick/sorvane/itempool/ExamFile", "x");
    CRecordingDlg dialog;
    RunWindow(dialog, {WaitForWorkingLayout(), [](CRecordingDlg& window) {
                           // In "create_chapter" mode the chapter is current without an item.
                           EXPECT_EQ(window.GetRunState().tree->GetCount(), 0u);
                           EXPECT_NE(window.GetRunState().currentChapter, nullptr);
                           EXPECT_EQ(window.GetRunState().currentChapter->fileName, "m1");
                           return true;
                       },
                       Close()});
    EXPECT_EQ(dialog.GetRunState().currentChapter, nullptr);
    EXPECT_EQ(dialog.GetRunState().untreedChapter, nullptr);
    EXPECT_FALSE(PathExists(Roaming() + "/drennick/sorvane/itempool/ExamFile"));
}

TEST_F(MainWindowTest, TheRunBringsTheWindowToTheFront)
{
    Prepare("create_velmora", kThreeChapters);
    CRecordingDlg dialog;
    // Another window is in front when the worker starts.
    auto other = std::make_unique<CWindow>();
    dialog.beforeStartup = [&](CRecordingDlg&) {
        other->Create(WindowKind::TopLevel, nullptr, 0, MakeRect(0, 0, 300, 200), WS_POPUP | WS_VISIBLE, "other");
        ASSERT_EQ(GetForegroundWindow(), other->GetHandle());
    };
    RunWindow(dialog, {WaitForWorkingLayout(), [&](CRecordingDlg& window) {
                           EXPECT_EQ(GetForegroundWindow(), window.GetHandle());
                           // The other window is destroyed on the window's thread, where
                           // beforeStartup created it.
                           other->DestroyWindow();
                           return true;
                       },
                       Close()});
}
