/* Windows test tool: prints how many processes share this program's console
   (GetConsoleProcessList), whether each standard handle is that console, and
   whether the console has a window (GetConsoleWindow), as one line
   "processes=N in=B out=B err=B window=B" on standard output, or into the
   file named by its argument (for a console nobody sees). Its exit status is
   0, or 1 when that file cannot be written. */
#include <windows.h>

#include <stdio.h>

static int is_console(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle == NULL || handle == INVALID_HANDLE_VALUE) return 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

int main(int argc, char** argv) {
  DWORD processes[16];
  DWORD count = GetConsoleProcessList(processes, 16);
  FILE* out = argc > 1 ? fopen(argv[1], "w") : stdout;
  if (out == NULL) return 1;
  fprintf(out, "processes=%lu in=%d out=%d err=%d window=%d\n", (unsigned long)count,
          is_console(STD_INPUT_HANDLE), is_console(STD_OUTPUT_HANDLE),
          is_console(STD_ERROR_HANDLE), GetConsoleWindow() != NULL);
  return fclose(out) == 0 ? 0 : 1;
}
