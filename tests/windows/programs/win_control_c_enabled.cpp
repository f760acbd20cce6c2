// Windows test program: turns control-C back on (a process started in a
// process group of its own has it off), writes "ready" and a line end on
// standard output and waits for one byte of standard input, then returns.
// The twin of kova-check in a new process group: an event sent to its group
// that arrives is reported (200, status 0); without the event it ends with 0
// and no report.
#include <windows.h>

#include "driver/main_program.h"

extern "C" void main_program() {
  SetConsoleCtrlHandler(nullptr, FALSE);
  DWORD done = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\r\n", 7, &done, nullptr);
  char byte = 0;
  ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &done, nullptr);
}
