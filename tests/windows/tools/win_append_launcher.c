/* Windows test tool: starts a program with its standard output on a disk file
   opened as a shell or another program might open it, and, with the file
   opened for appending, appends lines of its own to it between the program's
   blocks, as a second writer of a shared log.

     win_append_launcher OPEN FILE BLOCK PROGRAM

   OPEN is one of
     append  FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at
             the end of the file (a log that several programs append to);
     end     GENERIC_WRITE, the position moved to the end of the file, as
             cmd's >> opens it;
     start   GENERIC_WRITE at the start of the file, not emptied.
   The file is created when missing and shared for reading and writing.

   PROGRAM's standard input is a pipe that gets the launcher's own standard
   input one line (up to LF) at a time. With OPEN append the launcher, before
   it passes each line on, waits until the file has grown by BLOCK bytes more
   (PROGRAM has written a block and waits for its answer) and then appends the
   line "writer NNNNNN" (LF only, numbered from 0) through a handle of its own,
   also opened for appending. Otherwise the lines go on at once.

   PROGRAM's standard error is the launcher's. The exit status is PROGRAM's;
   250 to 252 when the launcher could not start it, 253 when PROGRAM ended
   before it had written a block. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static HANDLE open_file(const char* name, const char* how) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  if (strcmp(how, "append") == 0) {
    return CreateFileA(name, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE, share, NULL, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
  }
  HANDLE h = CreateFileA(name, GENERIC_WRITE, share, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h != INVALID_HANDLE_VALUE && strcmp(how, "end") == 0) {
    LARGE_INTEGER zero = {0};
    SetFilePointerEx(h, zero, NULL, FILE_END);
  }
  return h;
}

/* Waits until the file of `h` holds at least `size` bytes; FALSE when the
   program ended first. */
static BOOL wait_for_size(HANDLE h, LONGLONG size, HANDLE process) {
  for (;;) {
    LARGE_INTEGER now;
    if (GetFileSizeEx(h, &now) && now.QuadPart >= size) return TRUE;
    if (WaitForSingleObject(process, 10) == WAIT_OBJECT_0) return FALSE;
  }
}

int main(int argc, char** argv) {
  if (argc != 5) return 250;
  const char* how = argv[1];
  const BOOL writer = strcmp(how, "append") == 0;
  if (!writer && strcmp(how, "end") != 0 && strcmp(how, "start") != 0) return 250;
  const LONGLONG block = atoi(argv[3]);
  HANDLE output = open_file(argv[2], how);
  if (output == INVALID_HANDLE_VALUE) return 251;
  SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  HANDLE mine = writer ? open_file(argv[2], "append") : INVALID_HANDLE_VALUE;
  if (writer && mine == INVALID_HANDLE_VALUE) return 251;

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
  HANDLE in_read, in_write;
  if (!CreatePipe(&in_read, &in_write, &inherit, 0)) return 251;
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  HANDLE error = NULL;
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(), &error, 0, TRUE,
                  DUPLICATE_SAME_ACCESS);

  char command[4096];
  if (strlen(argv[4]) + 3 > sizeof command) return 252;
  snprintf(command, sizeof command, "\"%s\"", argv[4]);
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION child;
  LARGE_INTEGER size = {0};
  GetFileSizeEx(output, &size);
  if (!CreateProcessA(NULL, command, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &child)) return 252;
  CloseHandle(output);
  CloseHandle(in_read);

  unsigned lines = 0;
  LONGLONG expected = size.QuadPart;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char line[4096];
  DWORD used = 0;
  for (;;) {
    DWORD got = 0;
    if (used == sizeof line || !ReadFile(input, line + used, 1, &got, NULL) || got == 0) break;
    used += got;
    if (line[used - 1] != '\n') continue;
    if (writer) {
      expected += block;
      if (!wait_for_size(mine, expected, child.hProcess)) return 253;
      char text[32];
      const int len = snprintf(text, sizeof text, "writer %06u\n", lines++);
      DWORD written = 0;
      WriteFile(mine, text, (DWORD)len, &written, NULL);
      expected += len;
    }
    DWORD passed = 0;
    if (!WriteFile(in_write, line, used, &passed, NULL)) break;
    used = 0;
  }
  CloseHandle(in_write);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  return (int)status;
}
