#include "platform/ui/Automation.h"

#include <gtest/gtest.h>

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
