/* Windows test tool: starts a program in a process group of its own on this
   program's console and sends it a console control event, as a parent that
   uses process groups does.

     win_group_launcher EVENT PROGRAM OUTPUT

   PROGRAM starts with CREATE_NEW_PROCESS_GROUP (Windows then starts it with
   control-C disabled). EVENT is one of
     sent-c      GenerateConsoleCtrlEvent(CTRL_C_EVENT) to PROGRAM's group;
     sent-break  GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT) to PROGRAM's group.
   The event comes once PROGRAM has written its first bytes: its control
   handler is registered before its main program runs. After control-C the
   launcher gives PROGRAM 5 s to end (a handled event ends it), then writes
   "OK" and Enter to its standard input.

   PROGRAM's standard input and output are pipes of the launcher; its output
   is copied, byte for byte, to the file OUTPUT; its standard error is the
   launcher's. The exit status is PROGRAM's; 250 to 253 when the launcher
   could not start it, 254 when the event could not be sent (the system's
   error code is then written to standard error).

   The launcher swallows every event itself, with a handler installed after
   PROGRAM has started. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

static BOOL WINAPI swallow(DWORD event) {
  (void)event;
  return TRUE;
}

static void copy_out(HANDLE from, HANDLE out, const char* first, DWORD first_len) {
  DWORD written = 0;
  char buffer[4096];
  DWORD got = 0;
  if (first_len > 0) WriteFile(out, first, first_len, &written, NULL);
  while (ReadFile(from, buffer, sizeof buffer, &got, NULL) && got > 0) {
    WriteFile(out, buffer, got, &written, NULL);
  }
}

int main(int argc, char** argv) {
  if (argc != 4) return 250;
  const char* event = argv[1];
  HANDLE output = CreateFileA(argv[3], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
  if (output == INVALID_HANDLE_VALUE) return 250;

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
  HANDLE in_read, in_write, out_read, out_write;
  if (!CreatePipe(&in_read, &in_write, &inherit, 0)) return 251;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0)) return 251;
  SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);

  char command[4096];
  if (strlen(argv[2]) + 3 > sizeof command) return 252;
  snprintf(command, sizeof command, "\"%s\"", argv[2]);
  STARTUPINFOA startup;
  PROCESS_INFORMATION child;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  if (!CreateProcessA(NULL, command, NULL, NULL, TRUE, CREATE_NEW_PROCESS_GROUP, NULL, NULL,
                      &startup, &child)) {
    return 253;
  }
  CloseHandle(in_read);
  CloseHandle(out_write);
  SetConsoleCtrlHandler(swallow, TRUE);

  char first[4096];
  DWORD first_len = 0;
  if (!ReadFile(out_read, first, sizeof first, &first_len, NULL)) first_len = 0;

  /* PROGRAM leads its group: the group's number is PROGRAM's process id. */
  const int is_break = strcmp(event, "sent-break") == 0;
  if (!GenerateConsoleCtrlEvent(is_break ? CTRL_BREAK_EVENT : CTRL_C_EVENT, child.dwProcessId)) {
    fprintf(stderr, "GenerateConsoleCtrlEvent failed with error %lu\n",
            (unsigned long)GetLastError());
    TerminateProcess(child.hProcess, 254);
    return 254;
  }
  if (!is_break && WaitForSingleObject(child.hProcess, 5000) == WAIT_TIMEOUT) {
    DWORD written = 0;
    WriteFile(in_write, "OK\r\n", 4, &written, NULL);
  }
  /* Standard input stays open until PROGRAM ends: its end would race the event. */
  copy_out(out_read, output, first, first_len);
  CloseHandle(output);
  WaitForSingleObject(child.hProcess, INFINITE);
  CloseHandle(in_write);
  DWORD status = 255;
  GetExitCodeProcess(child.hProcess, &status);
  return (int)status;
}
