#pragma once

// Writing documents in the word processor's binary format (HWP 5) for tests: the program
// only reads this format, and tests need real files of it made from models they know. A
// model is written as the word processor writes a document: a compound file (through
// libgsf) with FileHeader, DocInfo, BodyText/Section0…, BinData/BIN0001.png… and PrvText,
// the record streams deflated. The byte helpers below build single records and streams for
// tests that make damaged or unusual files by hand.

#include "docengine/DocumentModel.h"
#include "platform/Result.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hwp5bytes {

using ByteString = std::vector<uint8_t>;

void Put16(ByteString& out, uint32_t value);
void Put32(ByteString& out, uint32_t value);
void PutText(ByteString& out, std::u16string_view text);
// A WORD length, then the text's UTF-16 code units.
void PutLengthPrefixed(ByteString& out, std::u16string_view text);
ByteString Join(std::initializer_list<ByteString> parts);

// A record with its header; sizes from 0xFFF on take the extended form.
ByteString Record(uint16_t tag, uint16_t level, const ByteString& data);
// Raw deflate, as the record streams and embedded data are compressed.
ByteString DeflateRaw(const ByteString& data);
// A compound file with the given streams in this order ("BodyText/Section0" makes the
// storage "BodyText").
ByteString CompoundFile(const std::vector<std::pair<std::string, ByteString>>& streams);
// The 256-byte FileHeader stream.
ByteString FileHeader(uint32_t flags, const char* signature = "HWP Document File", uint32_t version = 0x05000300);

} // namespace hwp5bytes

// The model as an HWP 5 document in memory, or the reason it cannot be written (a table
// whose cell paragraphs are not together, text that cannot be encoded).
Result<std::vector<uint8_t>> WriteHwp5Bytes(const CDocumentModel& model);
Result<void> WriteHwp5File(const CDocumentModel& model, const std::string& path);
