/* The floor under a run of the fixer: a bare C program, linked statically,
 * that makes only the system calls no fixer can do without. It opens the
 * terminal and the three files, copies the four blocks of the table with one
 * seek, one read and one write each, flushes and closes each target, closes
 * FIXING.DAT, and writes the screen in as many writes as the fixer.
 *
 * The screen's bytes are its arguments, one a terminal write, as the fixer
 * sent them (the benchmark takes them from a traced run): all but the last
 * two before the copies, "All Done !" after the targets are closed, the last
 * line end after FIXING.DAT is. Exit code 0, or 1 at the first failure.
 *   floor WRITE... */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

enum { kFirstBlock = 21 };

struct Row {
  int target; /* 0: DIR8.DAT, 1: QUORVA8.EXE */
  off_t position;
  size_t length;
};

static const struct Row kTable[] = {
    {0, 778849, 62424},
    {0, 841273, 44636},
    {0, 900655, 768},
    {1, 0, 27910},
};
static const char* const kTargets[] = {"DIR8.DAT", "QUORVA8.EXE"};

static char buffer[62424];

static void Write(int fd, const char* text) {
  const size_t n = strlen(text);
  if (write(fd, text, n) != (ssize_t)n) _exit(1);
}

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return 1;
  for (int i = 1; i < argc - 2; ++i) Write(tty, argv[i]);

  const int source = open("FIXING.DAT", O_RDONLY | O_CLOEXEC);
  if (source < 0 || lseek(source, kFirstBlock, SEEK_SET) != kFirstBlock) return 1;
  int target = -1;
  for (size_t row = 0; row < sizeof kTable / sizeof kTable[0]; ++row) {
    const struct Row* r = &kTable[row];
    if (row == 0 || r->target != kTable[row - 1].target) {
      target = open(kTargets[r->target], O_WRONLY | O_CLOEXEC);
      if (target < 0) return 1;
    }
    if (lseek(target, r->position, SEEK_SET) != r->position) return 1;
    if (read(source, buffer, r->length) != (ssize_t)r->length) return 1;
    if (write(target, buffer, r->length) != (ssize_t)r->length) return 1;
    if (row + 1 == sizeof kTable / sizeof kTable[0] || kTable[row + 1].target != r->target) {
      if (fsync(target) != 0 || close(target) != 0) return 1;
    }
  }
  Write(tty, argv[argc - 2]);
  if (close(source) != 0) return 1;
  Write(tty, argv[argc - 1]);
  return 0;
}
