#pragma once

// Runs a program with an argument vector (no shell) and collects what it printed.

#include <string>
#include <vector>

struct CProgramRun {
    int exitStatus = -1; // 128 + signal when the program was killed; -1 when it did not start
    std::string output;  // standard output
    std::string errors;  // standard error
};

CProgramRun RunProgram(const std::vector<std::string>& argv);
