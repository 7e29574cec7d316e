/*
 * Builds test content. NoiseBytes gives repeatable pseudo-random bytes from a seed. MakeZipArchive
 * writes the entries into a scratch folder and runs the zip program there to produce a
 * password-protected archive.
 */
#include "ContentFixtures.h"

#include "TestSupport.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

extern char** environ;

std::string NoiseBytes(size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    // Mixes the seed into the start state. Each step is a linear congruential update, and each
    // byte keeps the top eight bits of the state.
    uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::string MakeZipArchive(const CArchiveEntries& entries, const std::string& password)
{
    CTempFolder scratch;
    // -q keeps zip quiet, -X leaves out extra file attributes, and -P sets the password.
    std::vector<std::string> arguments = {"zip", "-q", "-X", "-P", password, scratch / "archive.zip"};
    for (const auto& [name, bytes] : entries) {
        const std::string path = scratch / ("files/" + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, bytes);
        arguments.push_back(name);
    }
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Running zip inside "files" stores the entries under their relative names, e.g.
    // "img/figure.png".
    posix_spawn_file_actions_addchdir_np(&actions, (scratch / "files").c_str());
    pid_t pid = -1;
    // posix_spawnp looks zip up on PATH, and the child gets this process's environment.
    const int spawned = posix_spawnp(&pid, "zip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    // An abnormal end or a non-zero exit status gives empty text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return ReadFile(scratch / "archive.zip");
}
