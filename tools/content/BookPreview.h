#pragma once

// Pages put together from the generated files the way the book generator does it (open a
// template, insert frames and item documents, fill the named areas, write the running
// headers), rendered to PNG. It lets an author see the sample content as it will print
// before a whole book is generated, and it checks that every template and frame holds the
// areas that are filled.

#include "docengine/Document.h"
#include "platform/Result.h"

#include <cstdint>
#include <string>
#include <vector>

struct CPreviewSources {
    std::string contentFolder;   // the generated content folder
    std::string hwpFileFolder;   // the installed item frames and answer pieces
    std::string formatSet = "basic";
};

struct CPreviewSection {
    std::string sectionName = "기출 문제";
    std::string subTitle = "문학의 갈래";
    std::string bigUnitName = "시와 노래";
    std::string gradeName = "고1";
    std::vector<uint32_t> itemKeys;
    bool printExamKey = true;
    bool printDifficulty = true;
};

Result<CDocument> LoadTemplate(const CPreviewSources& sources, const std::string& kind, int key);
// An exam section: template 111 (or the test template 112) with the items laid out.
Result<CDocument> ComposeExamSection(const CPreviewSources& sources, const CPreviewSection& section,
                                     int templateKey);
// The answer sheet of a section on the answer template 120.
Result<CDocument> ComposeAnswerSheet(const CPreviewSources& sources, const CPreviewSection& section);
Result<CDocument> ComposeCover(const CPreviewSources& sources, const std::string& bookCode);
Result<CDocument> ComposeContents(const CPreviewSources& sources, const std::vector<std::string>& lines);
Result<CDocument> ComposeUnitPage(const CPreviewSources& sources, int key, const std::string& name,
                                  const std::vector<std::string>& bigUnits);

// Every page of the document as NAME-PAGE.png in the folder; returns the file paths.
Result<std::vector<std::string>> RenderPages(CDocument& document, const std::string& folder,
                                             const std::string& name, double dotsPerInch);
