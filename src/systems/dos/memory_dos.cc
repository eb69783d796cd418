// The memory routines g++ calls even in freestanding code. Nothing else of a
// C library is linked into a DOS program. Pointers are near: ES = DS.
#include <stddef.h>

// The loops below must stay loops, not become calls to themselves.
#pragma GCC optimize("no-tree-loop-distribute-patterns")

extern "C" {

void* memset(void* dst, int value, size_t n) {
  void* d = dst;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return dst;
}

void* memcpy(void* dst, const void* src, size_t n) {
  void* d = dst;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
  if (dst <= src || static_cast<const char*>(src) + n <= dst) {
    return memcpy(dst, src, n);
  }
  // Overlapping with the destination above: copy from the last byte down.
  void* d = static_cast<char*>(dst) + n - 1;
  const void* s = static_cast<const char*>(src) + n - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return dst;
}

// String instructions, four bytes at a time where they can: under an
// emulator one of them costs far less than a loop of several.
int memcmp(const void* a, const void* b, size_t n) {
  bool equal = true;
  size_t words = n / 4;
  if (words != 0) {
    asm volatile("repe cmpsl" : "=@cce"(equal), "+S"(a), "+D"(b), "+c"(words) : : "memory");
  }
  if (equal) {
    n %= 4;
  } else {  // the difference is in the last four bytes compared
    a = static_cast<const char*>(a) - 4;
    b = static_cast<const char*>(b) - 4;
    n = 4;
  }
  if (n == 0) return 0;
  asm volatile("repe cmpsb" : "=@cce"(equal), "+S"(a), "+D"(b), "+c"(n) : : "memory");
  if (equal) return 0;
  return static_cast<const unsigned char*>(a)[-1] - static_cast<const unsigned char*>(b)[-1];
}

void* memchr(const void* s, int c, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(s);
  for (; n != 0; --n, ++p) {
    if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
  }
  return nullptr;
}

size_t strlen(const char* s) {
  size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

}  // extern "C"
