#include "platform/ui/Mnemonic.h"

#include <gtest/gtest.h>

TEST(MnemonicTest, WindowsMarksBecomeGtkMarks)
{
    struct Case {
        const char* windows;
        const char* gtk;
    };
    const Case cases[] = {
        {"Tessaly 정보(&A)...", "Tessaly 정보(_A)..."},
        {"&File", "_File"},
        {"파일 &저장", "파일 _저장"},         // a mark before a Korean letter keeps the letter whole
        {"Save && Upload", "Save & Upload"}, // "&&" is one literal "&"
        {"&&&B", "&_B"},
        {"snake_case", "snake__case"},      // a literal "_" is no GTK mark
        {"&_x", "__x"},                     // a marked "_" stays a plain "_"
        {"end&", "end&"},                   // a lone "&" at the end has nothing to mark
        {"인쇄", "인쇄"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToGtkMnemonicText(c.windows), c.gtk) << c.windows;
}
