#pragma once

// Splitting a text into its fields, as the launch block and the upload's form fields do.

#include <string>
#include <vector>

// Splits a text at every separator; see the examples in the tests.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);
