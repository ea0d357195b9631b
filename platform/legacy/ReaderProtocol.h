#pragma once

// The stream between the legacy reader process and the program: frames of one
// kind byte, a 32-bit little-endian payload length and the payload. The reader
// is not trusted: the program checks every length and type it is given.
//
//   Hello   u8 format (0 Jet 3, 1 Jet 4, 2 and up later formats)
//   Table   u16 name length, name (UTF-8), u32 rows the file records, u16 columns,
//           then per column: u8 type, u16 size in bytes, u16 name length, name
//   Row     per column: u8 0 for Null, or u8 1, u32 length, the stored bytes
//   End     u32 rows sent
//   Failure UTF-8 text

#include <cstdint>

namespace legacy::protocol {

enum Frame : std::uint8_t {
    Hello = 'H',
    Table = 'T',
    Row = 'R',
    End = 'E',
    Failure = 'X',
};

// The file's own type numbers, sent as stored.
enum Type : std::uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0a,
    Ole = 0x0b,
    Memo = 0x0c,
    Guid = 0x0f,
    Numeric = 0x10, // sent as decimal text
};

constexpr std::uint32_t MaxFrame = 64u << 20;
constexpr std::uint32_t MaxValue = 16u << 20;
constexpr int MaxColumns = 255;

} // namespace legacy::protocol
