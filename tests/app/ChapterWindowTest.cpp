// The chapter commands, the key filter and the clipboard chain in the real main window,
// run in the test process on the headless backend with chapters packed before the run.

#include "MainWindowFixture.h"

#include "../tree/PackedChapterText.h"

#include "book/BookKinds.h"
#include "platform/clipboard/Clipboard.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/PageEditor.h"
#include "platform/ui/TreeView.h"
#include "storage/PackedFiles.h"
#include "app/ClipboardGuard.h"

#include <deque>
#include <memory>

namespace {

// Book used by every test here. The tree shows c1 as "Cover" and c2 as "Divider", matching their
// format_file_name values, and the answer chapter "ans" has no format name.
const std::string kThreeChapters =
    R"({"chapter_list":[{"chapter_type_id":"cover","format_file_name":"Cover","file_name":"c1"},)"
    R"({"chapter_type_id":"inside","format_file_name":"Divider","file_name":"c2"},)"
    R"({"chapter_type_id":"answer","file_name":"ans"}]})";

// Every message box goes through the answerer set in the constructor, so tests can queue answers
// and then read what was shown.
class ChapterWindowTest : public MainWindowTest {
protected:
    ChapterWindowTest()
    {
        // Texts are turned into UTF-8 so that they can be compared with the literals in the tests.
        SetMessageBoxAnswerer([this](const CMessageBoxRequest& request) -> std::optional<MessageBoxAnswer> {
            messages.push_back(AnsiToUtf8Text(request.text));
            // With nothing queued every prompt gets Ok. This is why the final Close() step stores
            // a changed chapter unless a test queues No first.
            if (answers.empty())
                return MessageBoxAnswer::Ok;
            const MessageBoxAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~ChapterWindowTest() override
    {
        // Removed so that no message box reaches a lambda holding a pointer to a fixture that is
        // gone.
        SetMessageBoxAnswerer(nullptr);
    }

    // A book whose two chapters are packed already: the run reopens them and joins the book.
    void PrepareBook(const std::string& mode)
    {
        // Only c1 and c2 are packed. The regenerate tests pack "S1_answer" and "ans" themselves.
        Prepare(mode, kThreeChapters);
        PackChapterText(BookFolder(), "c1", "표지 글");
        PackChapterText(BookFolder(), "c2", "간지 글");
    }

    // The folder name AB12 also names the backup folder checked under smart_back.
    std::string BookFolder() const { return Roaming() + "/drennick/sorvane/velmora/AB12"; }

    static void SelectInTree(CRecordingDlg& window, const std::string& label)
    {
        // The cast assumes the tree control id holds a CTreeView.
        auto* tree = static_cast<CTreeView*>(window.Item(IDC_CHAPTER_TREE));
        CTreeItem* item = tree->FindItemByText(label);
        // The ASSERT returns only from this helper, so the caller's step goes on after a missing
        // label.
        ASSERT_NE(item, nullptr) << label;
        // Goes through the user-selection path, so the selection counts as the author's choice.
        tree->OnUserSelection(item);
    }

    // Posts a key chord to a window, as a key press reaches the loop; the keys stay held until
    // ReleaseKeys.
    static void PostChord(WindowHandle window, std::vector<MessageParam> chord)
    {
        // Every key of the chord is marked held, but only the last one is posted. {VK_CONTROL,
        // 'S'} posts 'S' while Ctrl reads as down.
        for (MessageParam key : chord)
            SetKeyDown(key, true);
        PostMessage(window, WM_KEYDOWN, chord.back(), 0);
    }
    // Releases every key that any chord here uses. A chord left held would make the next plain key
    // look like a shortcut.
    static void ReleaseKeys()
    {
        for (MessageParam key : {MessageParam(VK_CONTROL), MessageParam('C'), MessageParam('V'), MessageParam('X'), MessageParam('S')})
            SetKeyDown(key, false);
    }

    // Consumed front first, one answer per message box.
    std::deque<MessageBoxAnswer> answers;
    std::vector<std::string> messages; // UTF-8
};

const char* kSavePrompt = "변경된 내용을 저장하시겠습니까?";

// Steps that open a chapter with the edit command and change it in the view.
std::function<bool(CRecordingDlg&)> EditChapter(const std::string& label)
{
    // The label is captured by value because the step outlives the caller's argument. The step
    // returns at once, so the command is handled later.
    return [label](CRecordingDlg& window) {
        auto* tree = static_cast<CTreeView*>(window.Item(IDC_CHAPTER_TREE));
        tree->OnUserSelection(tree->FindItemByText(label));
        PostMessage(window.GetHandle(), WM_COMMAND, MakeCommandParam(ID_CHAPTER_EDIT, 0), 0);
        return true;
    };
}
// A step that acts once what the steps before it posted has been handled: its first call
// only lets the loop take the posted messages.
std::function<bool(CRecordingDlg&)> ThenAfterPosted(std::function<void(CRecordingDlg&)> action)
{
    // Kept behind a shared_ptr so that every copy of the std::function sees the same flag.
    auto called = std::make_shared<bool>(false);
    return [called, action](CRecordingDlg& window) {
        if (!*called) {
            *called = true;
            // Returning false lets the loop handle what earlier steps posted before the action
            // runs on the next call.
            return false;
        }
        action(window);
        return true;
    };
}
std::function<bool(CRecordingDlg&)> ChangeOpenedChapter(const std::string& fileName)
{
    return [fileName](CRecordingDlg& window) {
        // Returning false until the edit command has opened the chapter makes the step wait for
        // it.
        if (window.GetRunState().viewChapterFileName != fileName)
            return false; // the edit command has not arrived yet
        window.GetViewControl().RunAction("MoveDocEnd");
        // Appended at the end: "표지 글" becomes "표지 글 고침", the text later tests expect.
        PutText(Utf8ToAnsiText(" 고침"), window.GetViewControl());
        return true;
    };
}

TEST_F(ChapterWindowTest, EditCtrlSAndClosingAskToSaveAndTheKeyStillReachesTheView)
{
    PrepareBook("modify_velmora");
    CRecordingDlg dialog;
    int step = 0;
    RunWindow(dialog,
              {WaitForWorkingLayout(),
               [](CRecordingDlg& window) {
                   EXPECT_EQ(AnsiToUtf8Text(window.Item(IDC_STATUS_TEXT)->GetWindowText()),
                             "* 스마트북 전체 모드에서는 편집이 불가합니다. 편집하시려는 챕터를 선택하세요.");
                   // Paste is locked on the control itself, so pastes can go only through the
                   // window's key filter.
                   EXPECT_TRUE(window.GetViewControl().IsCommandLocked("Paste")) << "locked from the start";
                   SelectInTree(window, "Cover");
                   PostMessage(window.GetHandle(), WM_COMMAND, MakeCommandParam(ID_CHAPTER_EDIT, 0), 0);
                   return true;
               },
               [&](CRecordingDlg& window) {
                   if (window.GetRunState().viewChapterFileName != "c1")
                       return false; // the edit command has not arrived yet
                   EXPECT_EQ(GetControlText(window.GetViewControl()), "표지 글");
                   EXPECT_EQ(AnsiToUtf8Text(window.Item(IDC_STATUS_TEXT)->GetWindowText()),
                             "* 표지 챕터 입니다.(편집가능)");
                   window.GetViewControl().RunAction("MoveDocEnd");
                   PutText(Utf8ToAnsiText(" 고침"), window.GetViewControl());
                   // Ctrl+S in the view: the save is offered (and cancelled here), and the key
                   // goes on to the view.
                   answers = {MessageBoxAnswer::Cancel};
                   // Posted to the view's host window, not to the main window, to test the view's
                   // own key path.
                   PostChord(window.ViewHost()->GetHandle(), {VK_CONTROL, 'S'});
                   return true;
               },
               [&](CRecordingDlg& window) {
                   // The host records keys that reach it, so an empty list means the chord is not
                   // handled yet.
                   if (window.ViewHost()->keysDown.empty())
                       return false;
                   ReleaseKeys();
                   // Only 'S' shows because Ctrl is held through SetKeyDown and never posted.
                   EXPECT_EQ(window.ViewHost()->keysDown, std::vector<MessageParam>{'S'});
                   EXPECT_EQ(messages, std::vector<std::string>{kSavePrompt});
                   EXPECT_EQ(window.GetViewControl().ModifiedFlag(), 1);
                   EXPECT_EQ(ReadPackedChapterText(BookFolder(), "c1"), "표지 글");
                   ++step;
                   return true;
               },
               Close()});
    EXPECT_EQ(step, 1);
    // Closing asked again and stored the chapter (answered OK).
    EXPECT_EQ(messages, (std::vector<std::string>{kSavePrompt, kSavePrompt}));
    EXPECT_EQ(ReadPackedChapterText(BookFolder(), "c1"), "표지 글 고침");
}

TEST_F(ChapterWindowTest, ASaveRefusedForAnotherChapterIsToldAndClosingStillOffersTheEdits)
{
    PrepareBook("modify_velmora");
    CRecordingDlg dialog;
    int closePrompts = 0;
    RunWindow(dialog,
              {WaitForWorkingLayout(), EditChapter("Cover"), ChangeOpenedChapter("c1"),
               [&](CRecordingDlg& window) {
                   // Another chapter becomes current while the view still holds the cover:
                   // Ctrl+S cannot save the cover's edits as the divider.
                   SelectInTree(window, "Divider");
                   // The divider is selected without the edit command, so the view still holds the
                   // cover when Ctrl+S arrives.
                   PostChord(window.ViewHost()->GetHandle(), {VK_CONTROL, 'S'});
                   return true;
               },
               [&](CRecordingDlg& window) {
                   if (window.ViewHost()->keysDown.empty())
                       return false;
                   ReleaseKeys();
                   // The refusal names "Cover", the chapter the view holds, and there is no save
                   // prompt.
                   EXPECT_EQ(messages, std::vector<std::string>{
                                           "선택하신 챕터는 파일 수정으로 열려 있지 않아 저장하지 않았습니다.\n"
                                           "지금 수정 중인 챕터는 \"Cover\"입니다. 그 챕터를 선택하고 저장하세요."});
                   EXPECT_EQ(window.GetViewControl().ModifiedFlag(), 1);
                   EXPECT_EQ(ReadPackedChapterText(BookFolder(), "c1"), "표지 글");
                   EXPECT_EQ(ReadPackedChapterText(BookFolder(), "c2"), "간지 글");
                   // Closing offers the cover's edits; Cancel keeps the window.
                   answers = {MessageBoxAnswer::Cancel};
                   // Cancel is queued for the prompt that closing shows, so the window should
                   // stay.
                   PostMessage(window.GetHandle(), WM_CLOSE);
                   return true;
               },
               [&](CRecordingDlg& window) {
                   if (messages.size() < 2)
                       return false;
                   // The refusal is the first message, so the remaining messages are close
                   // prompts.
                   closePrompts = static_cast<int>(messages.size()) - 1;
                   EXPECT_EQ(messages.back(), kSavePrompt);
                   // Layout state 2 is the state this test treats as the open window.
                   EXPECT_EQ(window.GetRunState().layoutState, 2) << "the window is still open";
                   EXPECT_EQ(GetControlText(window.GetViewControl()), "표지 글 고침");
                   return true;
               },
               Close()});
    EXPECT_EQ(closePrompts, 1);
    // The second close was answered Yes: the cover was stored, not the divider.
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(ReadPackedChapterText(BookFolder(), "c1"), "표지 글 고침");
    EXPECT_EQ(ReadPackedChapterText(BookFolder(), "c2"), "간지 글");
}

TEST_F(ChapterWindowTest, OpeningAnotherChapterOffersToSaveTheChangedOne)
{
    struct CSwitchCase {
        const char* name;
        MessageBoxAnswer answer;
        const char* storedCover;
        const char* shownAfter;
        const char* viewChapterAfter;
    };
    const CSwitchCase cases[] = {
        {"yes saves, then switches", MessageBoxAnswer::Yes, "표지 글 고침", "간지 글", "c2"},
        {"no drops the edits", MessageBoxAnswer::No, "표지 글", "간지 글", "c2"},
        {"cancel stays", MessageBoxAnswer::Cancel, "표지 글", "표지 글 고침", "c1"},
    };
    for (const CSwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case repacks the book, so every case starts from "표지 글" whatever the previous one
        // saved.
        PrepareBook("modify_velmora");
        messages.clear();
        CRecordingDlg dialog;
        RunWindow(dialog,
                  {WaitForWorkingLayout(), EditChapter("Cover"), ChangeOpenedChapter("c1"),
                   [&](CRecordingDlg& window) {
                       // Queued just before the divider's edit, so the answer goes to the prompt
                       // that switching shows.
                       answers = {c.answer};
                       return EditChapter("Divider")(window);
                   },
                   [&](CRecordingDlg& window) {
                       // With Cancel the view stays on c1, so the step waits for the message
                       // instead of the switch.
                       if (messages.empty() && window.GetRunState().viewChapterFileName == "c1")
                           return false;
                       EXPECT_EQ(messages, std::vector<std::string>{kSavePrompt});
                       EXPECT_EQ(ReadPackedChapterText(BookFolder(), "c1"), c.storedCover);
                       EXPECT_EQ(GetControlText(window.GetViewControl()), c.shownAfter);
                       EXPECT_EQ(window.GetRunState().viewChapterFileName, c.viewChapterAfter);
                       // No is queued for closing so the final close stores nothing. In the Cancel
                       // case the cover edits are still unsaved then.
                       answers = {MessageBoxAnswer::No};
                       return true;
                   },
                   Close()});
    }
}

TEST_F(ChapterWindowTest, TheWholeBookViewTakesNoEditsAndAnOpenedChapterDoes)
{
    PrepareBook("modify_velmora");
    CRecordingDlg dialog;
    std::string book;
    const auto editor = [](CRecordingDlg& window) {
        // dynamic_cast gives null if the host's page source is not a CPageEditor.
        return dynamic_cast<CPageEditor*>(window.ViewHost()->GetPageSource());
    };
    RunWindow(dialog,
              {WaitForWorkingLayout(),
               [&](CRecordingDlg& window) {
                   CHwpctrl& view = window.GetViewControl();
                   book = GetControlText(view);
                   EXPECT_NE(book.find("간지 글"), std::string::npos) << book;
                   EXPECT_EQ(view.EditMode(), 0);
                   // Typing, keys, formatting, undo and the control's own commands.
                   CPageEditor* pages = editor(window);
                   EXPECT_TRUE(pages->PressKey(EditorKey::Right, {})) << "the caret still moves";
                   pages->TypeText("x");
                   pages->PressKey(EditorKey::Enter, {});
                   EXPECT_FALSE(pages->PressKey(EditorKey::Delete, {}));
                   EXPECT_FALSE(pages->PressShortcut('Z', CEditorModifiers{false, true}));
                   EXPECT_TRUE(pages->PressShortcut('A', CEditorModifiers{false, true})) << "selecting works";
                   pages->RunToolCommand("Bold");
                   pages->RunToolCommand("AlignCenter");
                   EXPECT_FALSE(view.RunUserCommand("DeleteBack"));
                   // The guarded paste and cut of the window's key filter.
                   SetForeignClipboardText("밖의 글");
                   PostChord(window.GetHandle(), {VK_CONTROL, 'V'});
                   return true;
               },
               ThenAfterPosted([&](CRecordingDlg& window) {
                   ReleaseKeys();
                   PostChord(window.GetHandle(), {VK_CONTROL, 'X'});
               }),
               ThenAfterPosted([&](CRecordingDlg& window) {
                   ReleaseKeys();
                   CHwpctrl& view = window.GetViewControl();
                   // Text equal to the book and flag 0 show that none of the typing, keys,
                   // formatting, paste or cut changed the book view.
                   EXPECT_EQ(GetControlText(view), book);
                   EXPECT_EQ(view.ModifiedFlag(), 0);
                   // The step's return value is ignored; the next step waits on the opened file
                   // name instead.
                   EditChapter("Cover")(window);
               }),
               [&](CRecordingDlg& window) {
                   if (window.GetRunState().viewChapterFileName != "c1")
                       return false;
                   // An opened chapter switches the view to edit mode 1, where the same typing is
                   // accepted.
                   EXPECT_EQ(window.GetViewControl().EditMode(), 1);
                   window.GetViewControl().RunAction("MoveDocEnd");
                   editor(window)->TypeText("!");
                   EXPECT_EQ(GetControlText(window.GetViewControl()), "표지 글!");
                   // No keeps the "!" out of the packed cover when the Close() step prompts.
                   answers = {MessageBoxAnswer::No};
                   return true;
               },
               Close()});
}

TEST_F(ChapterWindowTest, GuardedCopyCutAndPasteKeysInTheView)
{
    PrepareBook("modify_velmora");
    CRecordingDlg dialog;
    RunWindow(dialog,
              {WaitForWorkingLayout(),
               [](CRecordingDlg& window) {
                   SelectInTree(window, "Cover");
                   PostMessage(window.GetHandle(), WM_COMMAND, MakeCommandParam(ID_CHAPTER_EDIT, 0), 0);
                   return true;
               },
               [](CRecordingDlg& window) {
                   if (window.GetRunState().viewChapterFileName != "c1")
                       return false;
                   // "표지" is cut: it goes into the clip file, not onto the clipboard.
                   SetForeignClipboardText("밖의 글");
                   // Setting text from another program raises the guard's foreign flag to 1.
                   EXPECT_EQ(window.GetClipboardGuard().GetClipboardForeign(), 1);
                   // Selects the first two characters "표지" of "표지 글", so the cut leaves " 글".
                   window.GetViewControl().SelectRange({0, 0, 0}, {0, 0, 2});
                   PostChord(window.ViewHost()->GetHandle(), {VK_CONTROL, 'X'});
                   return true;
               },
               [](CRecordingDlg& window) {
                   // The clip file appearing is the sign that the cut was handled.
                   if (!PathExists(GetClipFilePath()))
                       return false;
                   ReleaseKeys();
                   EXPECT_EQ(GetControlText(window.GetViewControl()), " 글");
                   // The cut went to the clip file only: the system clipboard is empty and the
                   // foreign flag drops to 0.
                   EXPECT_EQ(GetClipboardText(), "");
                   EXPECT_EQ(window.GetClipboardGuard().GetClipboardForeign(), 0);
                   EXPECT_TRUE(PathExists(GetClipFilePath()));
                   // Unlike Ctrl+S, the guarded keys are not passed on to the view.
                   EXPECT_TRUE(window.ViewHost()->keysDown.empty()) << "the guarded keys are taken";
                   window.GetViewControl().RunAction("MoveDocEnd");
                   // Pasted at the end from the clip file: " 글" becomes " 글표지".
                   PostChord(window.ViewHost()->GetHandle(), {VK_CONTROL, 'V'});
                   return true;
               },
               [](CRecordingDlg& window) {
                   if (GetControlText(window.GetViewControl()) == " 글")
                       return false;
                   ReleaseKeys();
                   EXPECT_EQ(GetControlText(window.GetViewControl()), " 글표지");
                   // Another program's text is pasted as it is.
                   SetForeignClipboardText("!");
                   // With foreign text present the paste takes the clipboard text, so " 글표지" gains
                   // "!".
                   PostChord(window.GetHandle(), {VK_CONTROL, 'V'});
                   return true;
               },
               [](CRecordingDlg& window) {
                   if (GetControlText(window.GetViewControl()) == " 글표지")
                       return false;
                   ReleaseKeys();
                   EXPECT_EQ(GetControlText(window.GetViewControl()), " 글표지!");
                   // Paste is still locked on the control after the guarded pastes, so those
                   // pastes did not unlock it.
                   EXPECT_TRUE(window.GetViewControl().IsCommandLocked("Paste"));
                   return true;
               },
               Close()});
    // The main window left the clipboard chain with its close.
    CWindow late;
    late.Create(WindowKind::TopLevel, nullptr, 0, MakeRect(0, 0, 10, 10), WS_POPUP, "late");
    // kNoWindow as the previous viewer shows that no viewer was left in the chain when the late
    // window joined it.
    EXPECT_EQ(SetClipboardViewer(late.GetHandle()), kNoWindow);
    // Leaves the chain again before the window is destroyed.
    ChangeClipboardChain(late.GetHandle(), kNoWindow);
    late.DestroyWindow();
}

// Regenerates the current chapter with the command and checks the book folder at the moment
// the window switches to the progress layout, before the new run builds anything.
struct CRegenerateCase {
    const char* name;
    int command;
    const char* mode;
    // The .qxe files found in the book folder at the switch to the progress layout, in listing
    // order.
    std::vector<std::string> packedAfter;
    // The names found in the book's smart_back folder at the same moment.
    std::vector<std::string> backups;
};

TEST_F(ChapterWindowTest, RegenerateFromTheMenuOrTheButton)
{
    // The menu in the book mode backs up and removes S1_answer.qxe and ans.qxe. The button in the
    // chapter mode leaves all three files in place and makes no backup.
    const CRegenerateCase cases[] = {
        {"menu, answer sheet", ID_CHAPTER_REGENERATE, "modify_velmora", {"c1.qxe", "c2.qxe"}, {"S1_answer.qxe", "ans.qxe"}},
        {"button, answer sheet", IDC_REGENERATE_BUTTON, "modify_chapter", {"ans.qxe", "c1.qxe", "c2.qxe"}, {}},
    };
    for (const CRegenerateCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareBook(c.mode);
        PackChapterText(BookFolder(), "S1_answer", "답");
        PackChapterText(BookFolder(), "ans", "정답");
        messages.clear();
        std::vector<std::string> packedAtSwitch;
        std::vector<std::string> backupsAtSwitch;
        bool bookFlagInNewRun = false;
        int layoutsAfterwards = 0;
        CRecordingDlg dialog;
        dialog.onReceived = [&](CRecordingDlg& window, const CReceivedMessage& message) {
            // The new run's first message: the command is over by then.
            if (message.message == WM_SET_CHAPTER_COUNT && !packedAtSwitch.empty())
                bookFlagInNewRun = window.GetRunState().bookFilePresent;
            if (message.message != WM_SET_LAYOUT || message.wParam != kProgressLayout)
                return;
            // Pushed in ListFolder order and compared as vectors, so the order of the listing
            // counts.
            for (const std::string& name : ListFolder(BookFolder()))
                if (name.ends_with(".qxe"))
                    packedAtSwitch.push_back(name);
            backupsAtSwitch = ListFolder(Roaming() + "/smart_back/AB12");
            // At the switch the command has already cleared the current chapter and left the
            // working state.
            EXPECT_EQ(window.GetRunState().currentChapter, nullptr);
            EXPECT_EQ(window.GetRunState().layoutState, 1);
        };
        RunWindow(dialog, {WaitForWorkingLayout(),
                           [&](CRecordingDlg& window) {
                               // A section's answer sheet as the current chapter, as the single
                               // chapter mode makes it.
                               window.GetRunState().answerChapterFileName = "ans";
                               // The entry is owned by untreedChapter and is not in the tree.
                               // currentChapter points into it, as the single-chapter mode sets it
                               // up.
                               window.GetRunState().untreedChapter =
                                   std::make_unique<CChapterInfo>("[S] 답", "S1_answer", kKindAnswerSheet, "");
                               window.GetRunState().currentChapter = window.GetRunState().untreedChapter.get();
                               window.GetRunState().bookFilePresent = true;
                               // Cleared so that the layout messages counted next come only from
                               // after the command.
                               window.received.clear();
                               PostMessage(window.GetHandle(), WM_COMMAND, MakeCommandParam(c.command, 0), 0);
                               return true;
                           },
                           [&](CRecordingDlg& window) {
                               for (const CReceivedMessage& message : window.received)
                                   layoutsAfterwards += message.message == WM_SET_LAYOUT ? 1 : 0;
                               // The step finishes when the window is back in state 2 and at least
                               // two layout switches were counted.
                               return window.GetRunState().layoutState == 2 && layoutsAfterwards >= 2;
                           },
                           Close()});
        ASSERT_FALSE(messages.empty());
        // The confirmation carries the kind label of the section answer sheet, the first message
        // of both cases.
        EXPECT_EQ(messages.front(),
                  "선택하신 소단원 정답지 를 재생성 합니다.\n해당 챕터에서 이전에 편집하신 내용은 모두 삭제됩니다.\n재생성 하시겠습니까?")
            << "the kind label of s-answer";
        EXPECT_EQ(packedAtSwitch, c.packedAfter);
        EXPECT_EQ(backupsAtSwitch, c.backups);
        EXPECT_EQ(bookFlagInNewRun, c.command == IDC_REGENERATE_BUTTON) << "only the menu has the book joined again";
    }
}

TEST_F(ChapterWindowTest, RegenerateWithoutAPackedFileStillRunsAndCancelDoesNothing)
{
    PrepareBook("modify_velmora");
    CRecordingDlg dialog;
    int runs = 0;
    // Each switch to the progress layout counts as one new run.
    dialog.onReceived = [&](CRecordingDlg&, const CReceivedMessage& message) {
        runs += message.message == WM_SET_LAYOUT && message.wParam == kProgressLayout ? 1 : 0;
    };
    RunWindow(dialog, {WaitForWorkingLayout(),
                       [&](CRecordingDlg& window) {
                           SelectInTree(window, "Divider");
                           std::remove((BookFolder() + "/c2.qxe").c_str());
                           // Cancel on the confirmation must leave everything as it was: no run
                           // and the divider still current.
                           answers = {MessageBoxAnswer::Cancel};
                           PostMessage(window.GetHandle(), WM_COMMAND, MakeCommandParam(ID_CHAPTER_REGENERATE, 0), 0);
                           return true;
                       },
                       [&](CRecordingDlg& window) {
                           if (messages.empty())
                               return false;
                           EXPECT_EQ(runs, 0);
                           EXPECT_NE(window.GetRunState().currentChapter, nullptr) << "cancelled: nothing changed";
                           // Where the author had scrolled the tree to.
                           static_cast<CTreeView*>(window.Item(IDC_CHAPTER_TREE))->SetVerticalScrollPosition(60);
                           // The queue is empty now, so this confirmation gets Ok and the run
                           // starts without a packed file.
                           PostMessage(window.GetHandle(), WM_COMMAND, MakeCommandParam(ID_CHAPTER_REGENERATE, 0), 0);
                           return true;
                       },
                       [&](CRecordingDlg& window) {
                           if (runs != 1 || window.GetRunState().layoutState != 2)
                               return false;
                           EXPECT_EQ(static_cast<CTreeView*>(window.Item(IDC_CHAPTER_TREE))->GetVerticalScrollPosition(), 0)
                               << "the assembly shows the tree from its top";
                           return true;
                       },
                       Close()});
    EXPECT_NE(Log().find(BookFolder() + "/c2.qxe backup 불가"), std::string::npos) << Log();
    // Only the two confirmations were shown; the failed backup produced no message box.
    EXPECT_EQ(messages.size(), 2u);
}

} // namespace
