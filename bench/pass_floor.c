/* The floor of a dialogue pass: a C program that makes only the system calls
   of kova-check's passes, with the same record lengths, and nothing else.
   Each pass writes six records to standard output, reads standard input once
   (up to 134 bytes, as the dialogue's read does) and, when standard input is
   a file and the read took more than the first line, seeks back to the start
   of the next line. It stops after a line "OK" or at the end of input. */
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const int record_lengths[6] = {2, 35, 48, 44, 2, 50};

int main(void) {
  static char record[64];
  char line[134];
  struct stat st;
  const int seekable = fstat(0, &st) == 0 && S_ISREG(st.st_mode);
  memset(record, 'x', sizeof record);
  for (;;) {
    for (int i = 0; i < 6; ++i) {
      if (write(1, record, (size_t)record_lengths[i]) < 0) return 1;
    }
    const ssize_t got = read(0, line, sizeof line);
    if (got <= 0) return 0;
    const char* lf = memchr(line, '\n', (size_t)got);
    const ssize_t used = lf != NULL ? lf - line + 1 : got;
    if (seekable && used < got) lseek(0, used - got, SEEK_CUR);
    if (used >= 3 && line[0] == 'O' && line[1] == 'K' && line[2] == '\n') return 0;
  }
}
