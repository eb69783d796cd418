// The whole run: title, notice, the directory test, the patch, the last line.
#pragma once

void RunFixer();
