// The DOS code each failure of the browser's file calls gives, by the name of
// the DOMException (or other error) it raised: the one table of the web's
// failures. Written without the browser, so that it builds and is tested on
// any system.
#pragma once

#include <stdint.h>

uint16_t DosCodeForDomError(const char* name);
