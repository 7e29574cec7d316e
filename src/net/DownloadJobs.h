#pragma once

// The download jobs of one exam or test section: one exam job per item and one passage job
// per item with a passage, in the order of the section's item list. The section builder
// fills them; the downloads read the archive path, the exam key and the item type of an
// exam job, and the archive path and passage key of a passage job.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CExamFileDownInfo {
public:
    virtual ~CExamFileDownInfo() = default;

    std::string archivePath; // "{exam item folder}/{exam key}.zip"
    std::string patternName;
    uint32_t examKey = 0;
    int32_t passageKey = 0; // 0 or less: the item has no passage
    std::string itemType;   // names the item's documents: "{item type}-exam.hwp"
    int32_t difficulty = 0;
    int32_t answerType = 0;
};

class CTextFileDownInfo {
public:
    virtual ~CTextFileDownInfo() = default;

    std::string archivePath; // "{passage folder}/{passage key}.zip"
    int32_t passageKey = 0;
};

using CExamJobList = std::vector<std::unique_ptr<CExamFileDownInfo>>;
using CTextJobList = std::vector<std::unique_ptr<CTextFileDownInfo>>;
