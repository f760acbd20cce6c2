/* Windows test tool: starts a program on a console of its own that nobody
   sees, or on none, as a scheduled task, a service, a hidden Start-Process
   or a launcher of a graphical program does, and waits for it to end.

     win_console_launcher HOW PROGRAM [ARGUMENT]

   HOW is one of
     no-window      CREATE_NO_WINDOW: a new console without a window;
     hidden-window  CREATE_NEW_CONSOLE with its window hidden
                    (STARTF_USESHOWWINDOW, SW_HIDE);
     detached       DETACHED_PROCESS: no console at all, so GetStdHandle
                    answers null for all three handles and the C library's
                    descriptors 0 to 2 are not open.
   No handle is inherited and no standard handle is given: PROGRAM's are
   those of its new console, or none. The environment and the current folder
   are this program's. The exit status is PROGRAM's; 250 when it could not
   be started. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 250;
  STARTUPINFOA startup;
  PROCESS_INFORMATION child;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  DWORD flags = 0;
  if (strcmp(argv[1], "no-window") == 0) {
    flags = CREATE_NO_WINDOW;
  } else if (strcmp(argv[1], "hidden-window") == 0) {
    flags = CREATE_NEW_CONSOLE;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  } else if (strcmp(argv[1], "detached") == 0) {
    flags = DETACHED_PROCESS;
  } else {
    return 250;
  }
  char command[4096];
  if (strlen(argv[2]) + (argc == 4 ? strlen(argv[3]) : 0) + 8 > sizeof command) return 250;
  snprintf(command, sizeof command, "\"%s\"%s%s%s", argv[2], argc == 4 ? " \"" : "",
           argc == 4 ? argv[3] : "", argc == 4 ? "\"" : "");
  if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, flags, NULL, NULL, &startup, &child)) {
    return 250;
  }
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 255;
  GetExitCodeProcess(child.hProcess, &status);
  return (int)status;
}
