#pragma once

// Runs a program with an argument vector (no shell) and collects what it printed. A program
// that runs longer than two minutes is killed, so a hang fails the test instead of blocking it.

#include <string>
#include <vector>

struct CProgramRun {
    int exitStatus = -1; // 128 + signal when the program was killed; -1 when it did not start or overran
    std::string output;  // standard output
    std::string errors;  // standard error
};

// `folder`: the working folder of the program; the caller's own when empty.
CProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& folder = "");
