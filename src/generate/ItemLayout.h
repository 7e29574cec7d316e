#pragma once

// The exam item layout: a section's item list becomes download jobs (one per item archive,
// one per passage archive), and once the archives are unpacked every item is laid out in the
// open section document: its passage, then its item frame (an installed format document per
// item type), whose numbered areas get the question, the choices of a multiple-choice item,
// the item number, the hidden exam key and, when the section asks for them, the lecture
// number and the difficulty stars.

#include "book/BookRecords.h"
#include "generate/SectionContext.h"

#include <cstdint>
#include <string>

// The item type of multiple-choice items: only they have choices and an "OBJ_AREA".
inline constexpr const char* kObjectiveItemType = "obj";

// Empties both job lists, makes the jobs of every exam record in list order and returns the
// exam keys in that order as decimal numbers joined with "," (empty for an empty list).
std::string LoadItemJobs(CSectionContext& context, const JsonRecordList& examList);

// Places every job of the exam job list into the work control's document, the first at its
// start and every later one at its end, and counts one progress step per item.
// `isExamKey` 1 prints the lecture numbers, `isDifficulty` 1 the difficulty stars.
void LayoutExamItems(CSectionContext& context, int32_t isExamKey, int32_t isDifficulty);

// Frees every job of both lists and empties them.
void FreeItemJobs(CSectionContext& context);

// Four stars for difficulties 1 to 4, filled up to the difficulty; any other value shows
// the stars of 2. UTF-8.
std::string GetDifficultyStars(int32_t difficulty);

// "{program files}/drennick/sorvane/velmora/hwp_file/{name}": the installed item frames and
// answer-sheet documents.
std::string GetInstalledDocumentPath(const std::string& name);

// "{exam item folder}/{item type}{suffix}" in the launch values' item cache, e.g. suffix
// "-exam.hwp" for the question.
std::string GetItemDocumentPath(const CLaunchValues& launch, const CExamFileDownInfo& job, const std::string& suffix);

// "NAME{{n}}": the n-th field called NAME.
std::string GetNumberedFieldName(const char* name, int32_t number);

// "%02d" of the position plus one: the item number that the frames and sheets print.
std::string GetItemNumberText(int32_t position);
