#include "ConverterFixtures.h"

#include "TestSupport.h"
#include "docengine/Document.h"
#include "docengine/DocumentFile.h"

#include <cairo.h>

#include <fcntl.h>
#include <spawn.h>

extern char** environ;

using namespace std::chrono_literals;

void WriteSampleDocument(const std::string& path)
{
    CDocument document;
    CCharShape heading;
    heading.size = 20;
    heading.bold = true;
    document.SetTypingCharShape(heading);
    document.InsertText("문제지 첫 쪽\r\n");
    document.SetTypingCharShape(CCharShape{});
    for (int line = 1; line <= 12; ++line)
        document.InsertText(std::to_string(line) + ". 다음 글을 읽고 물음에 답하시오. Tessaly converts this page.\r\n");
    document.BreakPage();
    document.InsertText("둘째 쪽");
    auto saved = SaveDocumentFile(document, path);
    ASSERT_TRUE(saved) << saved.GetError().message;
}

CPngPicture ReadPngPicture(const std::string& path)
{
    CPngPicture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        picture.valid = true;
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < picture.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t pixel = row[x];
                const int level = (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
                picture.darkPixels += level < 128 ? 1 : 0;
            }
        }
    }
    cairo_surface_destroy(surface);
    return picture;
}

CProgramOutcome RunInFolder(const std::vector<std::string>& argv, const std::string& folder)
{
    CTempFolder capture;
    const std::string outputPath = capture / "stdout";
    const std::string errorPath = capture / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    CProgramOutcome outcome;
    pid_t pid = 0;
    const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return outcome;
    outcome.exitStatus = WaitWithWatchdog(pid, 60s);
    outcome.output = ReadFile(outputPath);
    outcome.errors = ReadFile(errorPath);
    return outcome;
}
