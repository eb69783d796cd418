/*
 * Leaves a file variable closed and named, whatever it held before.
 */
#include "platform/files.h"

void AssignFile(FileVar& file, const char* name) {
  file = FileVar{};
  size_t i = 0;
  for (; i < kFileNameMax && name[i] != '\0'; ++i) file.name[i] = name[i];
  file.name[i] = '\0';
  // 0 is a valid POSIX descriptor, so -1 stands for no handle.
  file.handle = -1;
}
