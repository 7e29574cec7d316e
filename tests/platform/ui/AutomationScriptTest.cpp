/*
 * Tests the automation script parser and what a started script does at its end. Parsing keeps one
 * step for each line that is not blank and not a comment, with its line number and its unquoted
 * values. A malformed line fails with a message that names its line. A script driven by
 * RunIdleHook drops its popup-menu, message-box and file-dialog answerers when it finishes, unless
 * its last step closes the window.
 */
#include "platform/ui/Automation.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(AutomationScriptTest, ParsesStepsWithQuotedValuesAndSkipsComments)
{
    auto steps = ParseAutomationScript("# start\n\nwait-layout working\r\nselect-tree \"1단원 \\\"기본\\\"\"\n"
                                       "answer-file \"/tmp/a b.pdf\"\nkey ctrl+shift+v\nresize 1200 800\n");
    ASSERT_TRUE(steps.IsOk()) << steps.GetError().message;
    ASSERT_EQ(steps->size(), 5u);
    EXPECT_EQ((*steps)[0].line, 3);
    EXPECT_EQ((*steps)[0].verb, AutomationVerb::Wait);
    EXPECT_EQ((*steps)[0].arguments, std::vector<std::string>{"working"});
    EXPECT_EQ((*steps)[1].arguments, std::vector<std::string>{"1단원 \"기본\""});
    EXPECT_EQ((*steps)[2].arguments, std::vector<std::string>{"/tmp/a b.pdf"});
    EXPECT_EQ((*steps)[4].arguments, (std::vector<std::string>{"1200", "800"}));
}

TEST(AutomationScriptTest, RefusesMalformedLinesByNumber)
{
    // Each message must match exactly and carries the one-based line of the bad step; in the
    // second case the first line parses and the second does not.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"fly 12\n", "line 1: unknown step fly"},
        {"close\nclick\n", "line 2: wrong number of values for click"},
        {"click 10x\n", "line 1: not a number: 10x"},
        {"resize 100 wide\n", "line 1: not a number: wide"},
        {"click 12345678901\n", "line 1: not a number: 12345678901"},
        {"answer-message yes\n", "line 1: answer ok or cancel"},
        {"key ctrl+\n", "line 1: unknown key ctrl+"},
        {"select-tree \"open\n", "line 1: unterminated quotation"},
        {"close now\n", "line 1: wrong number of values for close"},
    };
    for (const auto& [script, error] : cases) {
        auto steps = ParseAutomationScript(script);
        ASSERT_FALSE(steps.IsOk()) << script;
        EXPECT_EQ(steps.GetError().message, error) << script;
    }
}

// A script hands the window to the user after its last step: its answerers go, so a popup
// menu, a message box or a file dialog that opens afterwards waits for the user (in the
// demo, the tree's right-click menu opens). A script that ends by closing the window keeps
// answering what the closing asks.
TEST(AutomationScriptTest, TheScriptLetsGoOfTheWindowAfterItsLastStepUnlessItCloses)
{
    // Sets the variable for the rest of the process; it is not unset afterwards.
    setenv("KESTRIN_HEADLESS", "1", 1);
    std::string probe = "busy";
    RegisterAutomationState("probe", [&probe] { return probe; });
    CWindow window;
    ASSERT_TRUE(window.Create(WindowKind::TopLevel, nullptr, 0, MakeRect(0, 0, 200, 100), WS_VISIBLE, "probe"));

    auto ending = ParseAutomationScript("wait probe ready\n");
    ASSERT_TRUE(ending.IsOk());
    StartAutomation(std::move(*ending));
    // The wait step is checked on each idle pass, so while the probe reads "busy" the script stays
    // on it and keeps its answerers.
    RunIdleHook();
    EXPECT_TRUE(GetPopupMenuAnswerer()) << "the script is still waiting";
    probe = "ready";
    RunIdleHook();
    EXPECT_TRUE(IsAutomationFinished());
    EXPECT_FALSE(GetPopupMenuAnswerer());
    EXPECT_FALSE(GetMessageBoxAnswerer());
    EXPECT_FALSE(GetFileDialogAnswerer());

    auto closing = ParseAutomationScript("wait probe ready\nclose\n");
    ASSERT_TRUE(closing.IsOk());
    StartAutomation(std::move(*closing));
    // One idle pass runs both steps here, because the probe still reads "ready" from the first
    // script.
    RunIdleHook();
    EXPECT_TRUE(IsAutomationFinished());
    EXPECT_TRUE(GetMessageBoxAnswerer()) << "the close's questions are still answered";
    // Removes the answerers that the closing script kept, then drains any messages the steps left
    // posted, so neither reaches later tests.
    StopAutomation();
    CMessage posted;
    while (PeekMessage(posted, PeekMode::Remove)) {
    }
}
