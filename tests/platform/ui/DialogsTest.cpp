/*
 * Tests the headless dialog helpers. Message boxes are logged to the sink and answered by the
 * installed answerer, or by their first button when there is none. File dialogs return the
 * answerer's path, with the default extension added only when saving. Dialog units convert to
 * pixels rounded to the nearest value.
 */
#include "platform/ui/Dialog.h"
#include "platform/ui/Dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class DialogsTest : public ::testing::Test {
protected:
    DialogsTest() { setenv("KESTRIN_HEADLESS", "1", 1); }
    // Clears the three process-wide hooks so that a test's lambdas, which capture its locals, are
    // never called after the test ends.
    ~DialogsTest() override
    {
        SetMessageBoxAnswerer(nullptr);
        SetFileDialogAnswerer(nullptr);
        SetMessageLogSink(nullptr);
    }
};

} // namespace

TEST_F(DialogsTest, MessageBoxesAreLoggedAndAnsweredByTheAnswererOrTheirFirstButton)
{
    std::vector<std::string> log;
    SetMessageLogSink([&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(ShowMessageBox("one", MessageBoxButtons::OkCancel), MessageBoxAnswer::Ok) << "no answerer: first button";

    SetMessageBoxAnswerer([](const CMessageBoxRequest&) { return std::optional(MessageBoxAnswer::Cancel); });
    EXPECT_EQ(ShowMessageBox("two", MessageBoxButtons::OkCancel), MessageBoxAnswer::Cancel);
    // The answerer's Cancel is not a choice for an OK-only box, so the result stays Ok.
    EXPECT_EQ(ShowMessageBox("three", MessageBoxButtons::Ok), MessageBoxAnswer::Ok) << "an OK box has nothing else";
    EXPECT_EQ(log, (std::vector<std::string>{"[message] one", "[message] two", "[message] three"}));
}

TEST_F(DialogsTest, FileDialogAnswersGetTheDefaultExtensionWhenSaving)
{
    struct Case {
        FileDialogKind kind;
        std::optional<std::string> answer;
        std::optional<std::string> expected;
    };
    // An extension is added only when the last path component has none, and an existing one is
    // kept whatever its case.
    const std::vector<Case> cases = {
        {FileDialogKind::Save, "/out/book", "/out/book.pdf"},
        {FileDialogKind::Save, "/out/book.PDF", "/out/book.PDF"},
        {FileDialogKind::Save, "/out.d/book", "/out.d/book.pdf"}, // a dot in a folder name does not count
        {FileDialogKind::Open, "/in/book", "/in/book"},
        {FileDialogKind::Save, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The answerer captures c by reference, so it is replaced on every pass before the call
        // that uses it.
        SetFileDialogAnswerer([&](const CFileDialogRequest&) { return std::optional(c.answer); });
        CFileDialogRequest request;
        request.kind = c.kind;
        request.defaultExtension = "pdf";
        EXPECT_EQ(ShowFileDialog(request), c.expected) << c.answer.value_or("(cancel)");
    }
    SetFileDialogAnswerer(nullptr);
    EXPECT_EQ(ShowFileDialog(CFileDialogRequest{}), std::nullopt) << "no answerer: cancelled";
}

TEST_F(DialogsTest, DialogUnitsRoundToTheNearestPixel)
{
    const std::vector<std::pair<std::array<int, 4>, CRect>> cases = {
        {{0, 0, 137, 66}, MakeRect(0, 0, 240, 116)},    // 239.75 x 115.5
        {{12, 16, 118, 8}, MakeRect(21, 28, 207, 14)},  // 206.5 rounds up
        {{11, 38, 116, 8}, MakeRect(19, 67, 203, 14)},  // 66.5 rounds up
        {{1, 1, 2, 3}, MakeRect(2, 2, 4, 5)},
    };
    for (const auto& [units, pixels] : cases)
        EXPECT_EQ(DialogUnitsToPixels(units[0], units[1], units[2], units[3]), pixels) << units[0];
}
