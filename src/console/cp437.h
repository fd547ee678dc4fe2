// Code page 437, the PC character set of the screens and data files, and Unicode.
//
// Programs work in CP437 bytes throughout; conversion happens only at the terminal edge.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace box {

// The glyph the PC shows for a byte, control range included (1 is U+263A, 13 U+266A, 127
// U+2302). Byte 0 shows as a blank.
char32_t cp437ToUnicode(std::uint8_t byte);

// The byte showing `cp`, or -1 when code page 437 has no such glyph. U+0020 is 32, not 0.
int utf8ToCp437(char32_t cp);

std::string cp437ToUtf8(std::string_view cp437);

// UTF-8 text as CP437 bytes; characters CP437 lacks become `missing`. Malformed UTF-8
// bytes also become `missing`.
std::string utf8ToCp437String(std::string_view utf8, char missing = '?');

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace box
