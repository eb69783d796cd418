// What the DOS process provides beyond core/seams/process.h.
#pragma once

#include <stdint.h>

// The segment of the copy buffer ProcessStart took from DOS.
uint16_t DosCopyBufferSegment();
