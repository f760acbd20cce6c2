// Linux backend: fault signals mapped to the Windows exception codes that the
// exception tables are keyed by.
#include "platform/posix/fault_codes.h"

#include <csignal>

namespace riroze::platform::posix {

uint32_t exception_code_of_signal(int signo, int si_code, bool in_stack_guard) {
  // Codes at or below 0 are signals sent by kill, tgkill or sigqueue: not
  // processor exceptions. SI_KERNEL (0x80) is the processor's, for int3 too.
  if (si_code <= 0) return 0;
  switch (signo) {
    case SIGSEGV:
      return in_stack_guard ? 0xC00000FDu : 0xC0000005u;
    case SIGILL:
      return 0xC000001Du;
    case SIGTRAP:
      return 0x80000003u;
    case SIGBUS:
      // A misaligned access; any other bus error is a page that could not be
      // brought in (a mapped file cut short), Windows's in-page error.
      return si_code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGFPE:
      switch (si_code) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTINV: return 0xC0000090u;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0xC0000090u;  // an unnamed floating fault: invalid operation
      }
    default:
      return 0;
  }
}

}  // namespace riroze::platform::posix
