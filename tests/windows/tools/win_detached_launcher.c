/* Windows test tool: starts a program without a console and without standard
   handles, as a service, a scheduled task or a launcher of a background job
   may start it.

     win_detached_launcher PROGRAM

   PROGRAM starts with DETACHED_PROCESS, inherits no handle and is given no
   standard handles (no STARTF_USESTDHANDLES): GetStdHandle answers null for
   all three, and the C library's descriptors 0 to 2 are not open. It gets
   the launcher's environment and current folder. The launcher waits for it;
   the exit status is PROGRAM's, 250 when it could not be started. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 2) return 250;
  char command[4096];
  if (strlen(argv[1]) + 3 > sizeof command) return 250;
  snprintf(command, sizeof command, "\"%s\"", argv[1]);
  STARTUPINFOA startup;
  PROCESS_INFORMATION child;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, DETACHED_PROCESS, NULL, NULL, &startup, &child)) {
    fprintf(stderr, "CreateProcess failed with error %lu\n", (unsigned long)GetLastError());
    return 250;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 255;
  GetExitCodeProcess(child.hProcess, &status);
  return (int)status;
}
