/* Windows test tool: prints how many processes share this program's console
   (GetConsoleProcessList) and whether each standard handle is that console,
   as one line "processes=N in=B out=B err=B" on standard output. Its exit
   status is 0. */
#include <windows.h>

#include <stdio.h>

static int is_console(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle == NULL || handle == INVALID_HANDLE_VALUE) return 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

int main(void) {
  DWORD processes[16];
  DWORD count = GetConsoleProcessList(processes, 16);
  printf("processes=%lu in=%d out=%d err=%d\n", (unsigned long)count, is_console(STD_INPUT_HANDLE),
         is_console(STD_OUTPUT_HANDLE), is_console(STD_ERROR_HANDLE));
  return 0;
}
