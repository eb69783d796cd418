// The console's control handler, which Windows calls in a thread of its own
// on Ctrl-C, Ctrl-Break, the window's close, a log-off or a shutdown. It is
// named here so that a test can call it as Windows does: wine sends no
// Ctrl-Break.
#pragma once

#include <windows.h>

// Ctrl-C and Ctrl-Break are noted, to be acted on at the end of the next
// write statement (TRUE: Windows ends nothing); any other event is left to
// Windows (FALSE).
BOOL WINAPI OnConsoleControl(DWORD event);
