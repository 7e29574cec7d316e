/*
 * Defines the entry's full constructor, which moves the four texts into their members and copies
 * the two numbers; the spare members keep their defaults.
 */
#include "book/ChapterInfo.h"

#include <utility>

CChapterInfo::CChapterInfo(std::string label, std::string fileName, std::string kind, std::string extraText,
                           int32_t firstNumber, int32_t secondNumber)
    : label(std::move(label)),
      fileName(std::move(fileName)),
      kind(std::move(kind)),
      extraText(std::move(extraText)),
      firstNumber(firstNumber),
      secondNumber(secondNumber)
{
}
