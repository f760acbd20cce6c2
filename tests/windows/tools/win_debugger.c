/* Windows test tool: a minimal debugger. Runs the command line it is given
   under DEBUG_ONLY_THIS_PROCESS and passes every exception on, first and
   second chance, with DBG_EXCEPTION_NOT_HANDLED, as a debugger that only
   watches does. Its exit status is the debuggee's.

   Standard handles are inherited, so the debuggee writes where this program
   does. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main(void) {
  /* The command line after this program's own name. */
  const char* line = GetCommandLineA();
  if (*line == '"') {
    line = strchr(line + 1, '"');
    line = line != NULL ? line + 1 : "";
  } else {
    while (*line != '\0' && *line != ' ') ++line;
  }
  while (*line == ' ') ++line;
  char command[4096];
  if (strlen(line) + 1 > sizeof command) return 254;
  strcpy(command, line);

  STARTUPINFOA startup;
  PROCESS_INFORMATION process;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (!CreateProcessA(NULL, command, NULL, NULL, TRUE, DEBUG_ONLY_THIS_PROCESS, NULL, NULL,
                      &startup, &process)) {
    fprintf(stderr, "win_debugger: cannot start %s (error %lu)\n", command, GetLastError());
    return 253;
  }
  DWORD status = 252;
  for (;;) {
    DEBUG_EVENT event;
    if (!WaitForDebugEvent(&event, INFINITE)) return 251;
    DWORD answer = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case EXCEPTION_DEBUG_EVENT:
        answer = DBG_EXCEPTION_NOT_HANDLED;
        break;
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile != NULL) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile != NULL) CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        status = event.u.ExitProcess.dwExitCode;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return (int)status;
}
