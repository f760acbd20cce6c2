// Linux backend: fault signals mapped to the Windows exception codes that the
// exception tables are keyed by.
#include "platform/posix/fault_codes.h"

#include <csignal>

namespace riroze::platform::posix {

namespace {

bool is_prefix(uint8_t byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:  // segments
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3:              // size, lock, repeat
      return true;
    default:
      return (byte & 0xF0) == 0x40;  // REX
  }
}

// Two-byte opcodes (after 0x0F) that fault outside the kernel. `modrm` is the
// byte after the opcode, or -1 when it could not be read.
bool privileged_two_byte(uint8_t opcode, int modrm) {
  switch (opcode) {
    case 0x06:  // clts
    case 0x07:  // sysret
    case 0x08:  // invd
    case 0x09:  // wbinvd
    case 0x20: case 0x21: case 0x22: case 0x23:  // mov to and from control and debug registers
    case 0x30:  // wrmsr
    case 0x31:  // rdtsc (faults only when the kernel forbids it)
    case 0x32:  // rdmsr
    case 0x33:  // rdpmc (likewise)
    case 0x35:  // sysexit
      return true;
    case 0x00: {  // lldt (/2), ltr (/3)
      if (modrm < 0) return false;
      const int reg = (modrm >> 3) & 7;
      return reg == 2 || reg == 3;
    }
    case 0x01: {  // lgdt (/2), lidt (/3), lmsw (/6), invlpg (/7, memory); swapgs
      if (modrm < 0) return false;
      if (modrm == 0xF8) return true;
      const int reg = (modrm >> 3) & 7;
      if (reg == 6) return true;
      return (modrm >> 6) != 3 && (reg == 2 || reg == 3 || reg == 7);
    }
    default:
      return false;
  }
}

}  // namespace

bool is_privileged_instruction(const uint8_t* bytes, std::size_t size) {
  std::size_t at = 0;
  while (at < size && at < 14 && is_prefix(bytes[at])) ++at;
  if (at >= size) return false;
  const uint8_t opcode = bytes[at];
  switch (opcode) {
    case 0xF4:  // hlt
    case 0xFA:  // cli
    case 0xFB:  // sti
    case 0x6C: case 0x6D: case 0x6E: case 0x6F:  // ins, outs
    case 0xE4: case 0xE5: case 0xE6: case 0xE7:  // in, out with a port number
    case 0xEC: case 0xED: case 0xEE: case 0xEF:  // in, out through DX
      return true;
    case 0x0F:
      if (at + 1 >= size) return false;
      return privileged_two_byte(bytes[at + 1], at + 2 < size ? bytes[at + 2] : -1);
    default:
      return false;
  }
}

uint32_t exception_code_of_signal(int signo, int si_code, const FaultDetail& detail) {
  // Codes at or below 0 are signals sent by kill, tgkill or sigqueue: not
  // processor exceptions. SI_KERNEL (0x80) is the processor's, for int3 too.
  if (si_code <= 0) return 0;
  switch (signo) {
    case SIGSEGV:
      if (detail.in_stack_guard) return 0xC00000FDu;
      // A general-protection fault comes as SI_KERNEL: from a privileged
      // instruction, or from an address the processor cannot use at all
      // (not canonical), which Windows reports as an access violation.
      if (si_code == SI_KERNEL && detail.privileged_instruction) return 0xC0000096u;
      return 0xC0000005u;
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
        case FPE_FLTUND:
          // The kernel names a denormal operand underflow too. The denormal
          // test comes before the operation computes anything, so with its
          // flag raised and unmasked the instruction stopped there.
          return x86::float_fault_code(0xC0000093u, detail.unmasked_float_flags);
        case FPE_FLTRES: return 0xC000008Fu;
        case FPE_FLTSUB: return 0xC000008Cu;
        default: return 0xC0000090u;  // an unnamed floating fault: invalid operation
      }
    default:
      return 0;
  }
}

}  // namespace riroze::platform::posix
