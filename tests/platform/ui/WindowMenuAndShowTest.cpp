// Showing a top-level window goes through WM_WINDOWPOSCHANGING, dialogs show after their
// initialisation, the window menu sends WM_SYSCOMMAND, and the window in front before a
// closed one comes back to the front.

#include "platform/ui/Automation.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr uint32_t kCheck = kFirstProgramMessage + 1;
constexpr int kOwnCommand = 0x20;

// Records what it sees and ends itself on the first posted kCheck.
class CProbeDialog : public CDialog {
public:
    // The template gives a visible, captioned dialog with a system menu and a single edit box with
    // id 7. vetoShow makes WindowProc strip the show flag when the dialog is shown.
    explicit CProbeDialog(bool vetoShow)
        : CDialog(CDialogTemplate{1, "probe", 100, 50, "", 9, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                                  {{7, WindowKind::EditBox, "", 5, 5, 60, 12, WS_VISIBLE}}}),
          m_vetoShow(vetoShow)
    {
    }

    // Starts true, so a test can only see false if OnInitDialog ran and found the window still
    // hidden.
    bool visibleDuringInit = true;
    bool visibleInLoop = false;
    std::vector<int> systemCommands;
    std::string editTextAtCommand;
    bool endOnCheck = true;
    std::function<void()> inLoop;

protected:
    bool OnInitDialog() override
    {
        visibleDuringInit = IsWindowVisible();
        GetSystemMenu().AppendMenu(CMenuItem{0, "", false});
        // kOwnCommand is 0x20, which is 32 in decimal; the automation script picks it as "menu
        // 32".
        GetSystemMenu().AppendMenu(CMenuItem{kOwnCommand, "own", false});
        // The posted check is retrieved only once the modal loop runs, so it observes the dialog
        // after the show step.
        PostMessage(GetHandle(), kCheck);
        return true;
    }
    MessageResult WindowProc(uint32_t message, MessageParam wParam, MessageData lParam) override
    {
        if (message == WM_WINDOWPOSCHANGING && m_vetoShow)
            reinterpret_cast<CWindowPos*>(lParam)->flags &= ~SWP_SHOWWINDOW;
        if (message == WM_SYSCOMMAND) {
            systemCommands.push_back(static_cast<int>(wParam));
            // The edit text is captured when the command arrives, so the automation test can tell
            // whether the typing happened before the menu choice.
            if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(7)))
                editTextAtCommand = edit->GetWindowText();
        }
        if (message == kCheck) {
            visibleInLoop = IsWindowVisible();
            if (inLoop)
                inLoop();
            // With endOnCheck false, the dialog stays open until something else ends it, such as
            // SC_CLOSE or the script's close.
            if (endOnCheck)
                EndDialog(IDOK);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    bool m_vetoShow;
};

class WindowMenuAndShowTest : public ::testing::Test {
protected:
    // The variable is set before each test, and the destructor clears the popup answerer so one
    // test's menu choice never reaches the next.
    WindowMenuAndShowTest() { setenv("KESTRIN_HEADLESS", "1", 1); }
    ~WindowMenuAndShowTest() override { SetPopupMenuAnswerer(nullptr); }
};

} // namespace

TEST_F(WindowMenuAndShowTest, DialogsShowAfterInitialisationUnlessTheirHandlerVetoes)
{
    for (bool veto : {false, true}) {
        CProbeDialog dialog(veto);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_FALSE(dialog.visibleDuringInit);
        EXPECT_EQ(dialog.visibleInLoop, !veto) << "veto " << veto;
    }
}

TEST_F(WindowMenuAndShowTest, WindowMenuSendsItsCommandsAndItsCloseItemClosesTheWindow)
{
    struct Case {
        int chosen;
        std::vector<int> received;
        int result;
    };
    const Case cases[] = {
        {kOwnCommand, {kOwnCommand}, IDOK},
        {SC_CLOSE, {SC_CLOSE}, IDCANCEL}, // the default handling closes the dialog
        {0, {}, IDOK},                    // dismissed
    };
    for (const Case& c : cases) {
        SetPopupMenuAnswerer([&](const CMenu& menu) {
            EXPECT_NE(menu.FindItem(SC_CLOSE), nullptr);
            // Each case answers the menu with its own command; an answer of 0 produces no
            // WM_SYSCOMMAND, as the dismissed case expects.
            return std::optional<int>(c.chosen);
        });
        CProbeDialog dialog(false);
        // For SC_CLOSE, the check must not end the dialog itself, so the IDCANCEL result has to
        // come from the default close handling.
        dialog.endOnCheck = c.chosen != SC_CLOSE;
        dialog.inLoop = [&] { EXPECT_EQ(TrackSystemMenu(dialog), c.chosen); };
        EXPECT_EQ(dialog.DoModal(), c.result) << c.chosen;
        EXPECT_EQ(dialog.systemCommands, c.received);
    }
}

TEST_F(WindowMenuAndShowTest, TheWindowInFrontBeforeComesBackWhenTheFrontOneGoes)
{
    CWindow first;
    ASSERT_TRUE(first.Create(WindowKind::TopLevel, nullptr, 1, MakeRect(0, 0, 50, 50), WS_VISIBLE, "first"));
    {
        CWindow second;
        ASSERT_TRUE(second.Create(WindowKind::TopLevel, nullptr, 2, MakeRect(0, 0, 50, 50), WS_VISIBLE, "second"));
        EXPECT_EQ(GetActiveTopLevel(), &second);
    }
    // Destroying second at the end of the block hands activation back to first.
    EXPECT_EQ(GetActiveTopLevel(), &first);
}

TEST_F(WindowMenuAndShowTest, AutomationTypesIntoEditBoxesAndOpensTheWindowMenu)
{
    // An empty quoted text is accepted, while a non-numeric id, or an argument after system-menu,
    // makes parsing fail.
    EXPECT_TRUE(ParseAutomationScript("type 7 \"\"\n"));
    EXPECT_FALSE(ParseAutomationScript("type seven text\n"));
    EXPECT_FALSE(ParseAutomationScript("system-menu now\n"));

    CProbeDialog dialog(false);
    dialog.endOnCheck = false;
    // The script types into edit 7, opens the window menu, chooses command 32 and then closes. So
    // the dialog ends with IDCANCEL, having seen kOwnCommand after the text was typed.
    StartAutomation(ParseAutomationScript("type 7 \"hello world\"\nsystem-menu\nmenu 32\nclose\n").Value());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    StopAutomation();
    EXPECT_EQ(dialog.systemCommands, std::vector<int>{kOwnCommand});
    EXPECT_EQ(dialog.editTextAtCommand, "hello world");
}
