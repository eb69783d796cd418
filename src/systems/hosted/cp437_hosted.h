// Code page 437, the PC's character set, as Unicode for a modern terminal.
#pragma once

#include <cstdint>
#include <string>

// The glyph a PC shows for the byte. 0 shows as a blank.
char32_t Cp437ToUnicode(uint8_t byte);

// Appends the byte's glyph as UTF-8.
void AppendCp437Utf8(std::string& out, uint8_t byte);

// Appends a character of the Basic Multilingual Plane as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
