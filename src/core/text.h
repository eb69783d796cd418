// Text as the program handles it: 8-bit characters of code page 437. A
// `Text` is a view of characters someone else keeps; a `ShortString` holds
// at most 255 of its own, and joining onto it cuts there.
#pragma once

#include <stddef.h>
#include <stdint.h>

constexpr uint16_t kStringMax = 255;

struct Text {
  const char* chars;
  uint16_t length;

  constexpr Text(const char* from, uint16_t count) : chars(from), length(count) {}
  // A string literal, without its terminating zero.
  template <size_t N>
  constexpr Text(const char (&literal)[N]) : chars(literal), length(N - 1) {}
};

struct ShortString {
  uint8_t length = 0;
  char chars[kStringMax];

  void Append(char c) {
    if (length < kStringMax) chars[length++] = c;
  }
  void Append(Text text) {
    for (uint16_t i = 0; i < text.length; ++i) Append(text.chars[i]);
  }
  Text AsText() const { return Text(chars, length); }
};
