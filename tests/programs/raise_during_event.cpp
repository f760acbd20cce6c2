// Test program: a console control event and a processor exception at the same
// moment. The program sends itself control-C and at once makes an access
// violation, so that the control thread's report and exit sequence and the
// main thread's exception report run side by side, both reading the
// ExceptionContext that the other's exit sequence releases.
#include "driver/main_program.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

// The fault is the point: the undefined-behaviour sanitizer must not stop it first.
extern "C" __attribute__((no_sanitize("undefined"))) void main_program() {
#if defined(_WIN32)
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
#else
  kill(getpid(), SIGINT);
#endif
  volatile int* volatile target = nullptr;
  *target = 1;
}
