#include <cstring>

#include "platform/files.h"

void AssignFile(FileVar& file, const char* name) {
  std::memset(&file, 0, sizeof file);
  std::strncpy(file.name, name, kFileNameMax);
  file.handle = -1;
}
