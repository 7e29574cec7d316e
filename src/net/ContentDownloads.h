#pragma once

// Fetching content from the content server into the local caches: the exam and passage
// archives of a section's download jobs, unpacked with their passwords, and the page-format
// documents. The caches persist between runs, so what is already on disk is not fetched
// again. Everything here runs on the user-interface thread, which owns the shared ZIP
// component.

#include "net/DownloadJobs.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// One step of the generation progress. The generation driver passes its AdvanceProgress,
// which also lets pending window messages through; it is called once for every job that
// ends with its archive on disk, and not for a job whose download failed.
using AdvanceProgressStep = std::function<void()>;

// Fetches and unpacks every job's archive that is not yet ready. A failed download skips
// the job. Returns false, and leaves the remaining jobs alone, when an archive fails to
// unpack; that archive is deleted so that the next run fetches it again.
bool DownloadExamArchives(const CExamJobList& jobs, const AdvanceProgressStep& advanceProgress);
bool DownloadPassageArchives(const CTextJobList& jobs, const AdvanceProgressStep& advanceProgress);

// The local path of format document number `number`, fetched for the run's format set and
// the chapter kind when it is not in the format cache; the empty text when the fetch fails.
std::string GetFormatFile(const std::string& formatSetName, const std::string& kind, int32_t number);

// Server paths of the content server.
std::string GetExamArchiveServerPath(uint32_t examKey);
std::string GetPassageArchiveServerPath(uint32_t passageKey);
// The set name and kind come from outside and are escaped as path segments.
std::string GetFormatFileServerPath(const std::string& formatSetName, const std::string& kind, int32_t number);
// "{root}/velmora/format_file/{number}.hwp".
std::string GetFormatFileLocalPath(int32_t number);
