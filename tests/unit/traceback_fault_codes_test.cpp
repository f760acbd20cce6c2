// Linux backend: fault signals mapped to Windows exception codes.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/posix/fault_codes.h"

namespace {

TEST(TracebackFaultCodes, SignalsMapToExceptionCodes) {
  struct Case {
    int signo;
    int si_code;
    bool guard;
    uint32_t code;
  };
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, false, 0xC0000005},
      {SIGSEGV, SEGV_ACCERR, false, 0xC0000005},
      {SIGSEGV, SEGV_MAPERR, true, 0xC00000FD},
      {SIGSEGV, SI_KERNEL, false, 0xC0000005},
      {SIGILL, ILL_ILLOPN, false, 0xC000001D},
      {SIGTRAP, SI_KERNEL, false, 0x80000003},
      {SIGBUS, BUS_ADRALN, false, 0x80000002},
      {SIGBUS, BUS_ADRERR, false, 0xC0000006},
      {SIGFPE, FPE_INTDIV, false, 0xC0000094},
      {SIGFPE, FPE_INTOVF, false, 0xC0000095},
      {SIGFPE, FPE_FLTDIV, false, 0xC000008E},
      {SIGFPE, FPE_FLTINV, false, 0xC0000090},
      {SIGFPE, FPE_FLTOVF, false, 0xC0000091},
      {SIGFPE, FPE_FLTUND, false, 0xC0000093},
      {SIGFPE, FPE_FLTRES, false, 0xC000008F},
      // Sent by another process (or raise): not a processor exception.
      {SIGSEGV, SI_USER, false, 0},
      {SIGFPE, SI_TKILL, false, 0},
      {SIGINT, SI_KERNEL, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(riroze::platform::posix::exception_code_of_signal(c.signo, c.si_code, c.guard),
              c.code)
        << c.signo << " " << c.si_code;
  }
}

}  // namespace
