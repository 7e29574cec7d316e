/*
 * Tests the installed Sigilpress encoder from outside by running it as a separate program. One
 * test writes QR pictures for several names and texts and decodes each with zbarimg to check the
 * round trip and that only the picture is left. The other feeds malformed command lines and checks
 * the exit status, a message on standard error and an untouched folder.
 */
#include "ProgramRun.h"
#include "TestSupport.h"

#include <string>
#include <vector>

namespace {

// The encoder as the system finds it: in its installation folder under the program-files
// staging folder of the build.
std::string InstalledEncoder()
{
    return BinaryFolder() + "/../share/kestrin/drennick/sorvane/velmora/Sigilpress.exe";
}

std::string DecodeQr(const std::string& picture)
{
    CProgramRun run = RunProgram({"zbarimg", "--quiet", "--raw", picture});
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    // A single trailing newline is dropped so the decoded text compares equal to the text that was
    // encoded.
    if (!run.output.empty() && run.output.back() == '\n')
        run.output.pop_back();
    return run.output;
}

TEST(SigilpressTest, WritesAQrCodeThatDecodesToTheText)
{
    struct Case {
        std::vector<std::string> nameArgs;
        std::string text;
        std::string file;
    };
    // The cases cover Hangul in both text and name, quotes and spaces passed as one argument, a
    // text that looks like the -o option, and the option joined to its value as "-ojoined.png".
    const Case cases[] = {
        {{"-o", "AB12.png"}, "AB12", "AB12.png"},
        {{"-o", "국어.png"}, "국어", "국어.png"},
        {{"-o", "spaced.png"}, "book code \"7\" with 'quotes' and spaces", "spaced.png"},
        {{"-o", "dash.png"}, "-o", "dash.png"},
        {{"-ojoined.png"}, "joined form", "joined.png"},
    };
    for (const Case& c : cases) {
        CTempFolder folder;
        std::vector<std::string> argv{InstalledEncoder()};
        argv.insert(argv.end(), c.nameArgs.begin(), c.nameArgs.end());
        argv.push_back(c.text);
        argv.push_back(folder.Path());
        CProgramRun run = RunProgram(argv);
        ASSERT_EQ(run.exitStatus, 0) << c.text << ": " << run.errors;
        // Only the picture: the temporary file it was written through is gone.
        EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{c.file}) << c.text;
        EXPECT_EQ(DecodeQr(folder / c.file), c.text);
    }
}

TEST(SigilpressTest, RefusesBadCommandLinesAndWritesNothing)
{
    CTempFolder folder;
    const std::string tooLong(1025, 'x');
    struct Case {
        std::vector<std::string> args; // after the program; "@" stands for the folder
        int exitStatus;
    };
    // Status 2 is expected for a bad output name or a wrong argument shape: a parent path, a
    // subfolder, a backslash, an empty name, a line break, a missing folder, a missing -o or an
    // extra argument. Status 1 is expected for an empty text, the 1025-character text or a folder
    // that does not exist.
    const Case cases[] = {
        {{"-o", "../escape.png", "AB12", "@"}, 2},
        {{"-o", "sub/dir.png", "AB12", "@"}, 2},
        {{"-o", "back\\slash.png", "AB12", "@"}, 2},
        {{"-o", "", "AB12", "@"}, 2},
        {{"-o", "line\nbreak.png", "AB12", "@"}, 2},
        {{"-o", "a.png", "AB12"}, 2},
        {{"a.png", "AB12", "@"}, 2},
        {{"-o", "a.png", "AB12", "@", "extra"}, 2},
        {{"-o", "a.png", "", "@"}, 1},
        {{"-o", "a.png", tooLong, "@"}, 1},
        {{"-o", "a.png", "AB12", "@/missing"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{InstalledEncoder()};
        for (const std::string& arg : c.args)
            argv.push_back(arg == "@" ? folder.Path() : arg.rfind("@/", 0) == 0 ? folder.Path() + arg.substr(1) : arg);
        CProgramRun run = RunProgram(argv);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << argv[1] << " " << (argv.size() > 2 ? argv[2] : "");
        EXPECT_FALSE(run.errors.empty());
        EXPECT_TRUE(ListFolder(folder.Path()).empty());
    }
    // The "../escape.png" case must not have written beside the folder either.
    EXPECT_FALSE(PathExists(folder.Path() + "/../escape.png"));
}

} // namespace
