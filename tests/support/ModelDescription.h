#pragma once

// A document model as text, to tell whether a file kept it: char shapes, sections with their
// page and headers and footers, every paragraph with its shape and cells, and each object
// where a cell first names it. Object ids are numbered again in the order they first appear,
// since every reader hands out its own; lengths are rounded to 1/100 point, the finest unit
// the word processor's files hold.

#include "docengine/DocumentModel.h"

#include <string>

std::string DescribeModel(const CDocumentModel& model);
