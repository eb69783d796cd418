// quorva8-fix: run once in the magazine's directory. Arguments are ignored.
#include "fixer/run_fixer.h"
#include "platform/console.h"

int main() {
  ConsoleStart();
  RunFixer();
  ConsoleEnd();
  return 0;
}
