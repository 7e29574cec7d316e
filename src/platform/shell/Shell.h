#pragma once

// The shell's services: where the user's data and the installed data live, and starting
// another program. Programs are started with an argument vector, never through a shell, so
// no argument can change what runs.

#include "platform/Result.h"

#include <string>
#include <sys/types.h>
#include <vector>

// The user's roaming data folder: KESTRIN_ROAMING, else $XDG_DATA_HOME, else
// ~/.local/share. No trailing separator.
std::string GetUserDataFolder();

// The user's cache folder: $XDG_CACHE_HOME, else ~/.cache; empty when neither is known. No
// trailing separator.
std::string GetUserCacheFolder();

// The folder of installed templates and programs: KESTRIN_PROGRAM_FILES, else share/kestrin
// beside the folder of the running program (bin/../share/kestrin), which is both the build
// tree's staging folder and an installation's data folder.
std::string GetProgramDataFolder();

// True when the programs run without windows: KESTRIN_HEADLESS=1, or neither an X nor a
// Wayland display is named.
bool IsHeadlessSession();

// The folder that holds the running program.
std::string GetExecutableFolder();

enum class SpawnWindow { Normal, Hidden };

// Starts the program with the arguments (argv[0] included) and returns its process id. A
// program that cannot be found or started is an error here, never a silent child exit.
Result<pid_t> SpawnProgram(const std::vector<std::string>& argv, SpawnWindow window);

// Waits for a started program and returns its exit status (128 + signal when killed).
// 127 also stands for a program the child could not run.
Result<int> WaitForProgram(pid_t pid);
