#pragma once

// The compound file that holds a document of the word processor's binary format, read through
// libgsf: the FileHeader stream with the signature, version and flags, and the other streams
// by path ("DocInfo", "BodyText/Section0", "BinData/BIN0001.png"), inflated where the document
// compresses them. Every stream is capped before it is read or inflated.

#include "platform/Result.h"
#include "platform/handles/Handles.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GsfInfile GsfInfile;

// Caps on what one stream may make the reader hold.
inline constexpr size_t kMaxHwp5StreamSize = 64u << 20;
inline constexpr size_t kMaxHwp5InflatedSize = 128u << 20;

inline constexpr char kHwp5Signature[] = "HWP Document File";

struct CHwp5FileHeader {
    uint32_t version = 0; // 0xMMnnPPrr: 5.0.3.0 is 0x05000300
    uint32_t flags = 0;

    bool IsCompressed() const { return flags & 0x01; }
    bool HasPassword() const { return flags & 0x02; }
    bool IsDistribution() const { return flags & 0x04; }
    bool HasDrm() const { return flags & 0x10; }
};

enum class Hwp5Compression : uint8_t { Stored, Deflated };

class CHwp5Container {
public:
    // Fails on bytes that are not a compound file. The container keeps its own copy.
    static Result<CHwp5Container> Open(std::span<const uint8_t> bytes);

    bool HasStream(std::string_view path) const;
    // The stream as stored; NotFound when there is none.
    Result<std::vector<uint8_t>> ReadStream(std::string_view path) const;
    // The stream, inflated when `compression` says so.
    Result<std::vector<uint8_t>> ReadStream(std::string_view path, Hwp5Compression compression) const;
    // The FileHeader stream, with its signature checked.
    Result<CHwp5FileHeader> ReadFileHeader() const;

private:
    explicit CHwp5Container(CGObjectPtr<GsfInfile> root) : m_root(std::move(root)) {}

    CGObjectPtr<GsfInfile> m_root;
};
