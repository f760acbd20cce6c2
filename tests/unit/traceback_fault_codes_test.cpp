// Linux backend: fault signals mapped to Windows exception codes.
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "platform/posix/fault_codes.h"

namespace {

using riroze::platform::posix::FaultDetail;

TEST(TracebackFaultCodes, SignalsMapToExceptionCodes) {
  struct Case {
    int signo;
    int si_code;
    FaultDetail detail;
    uint32_t code;
  };
  const FaultDetail plain = {false, false, 0};
  const FaultDetail guard = {true, false, 0};
  const FaultDetail privileged = {false, true, 0};
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, plain, 0xC0000005},
      {SIGSEGV, SEGV_ACCERR, plain, 0xC0000005},
      {SIGSEGV, SEGV_MAPERR, guard, 0xC00000FD},
      // A general-protection fault: an unusable address, or a privileged instruction.
      {SIGSEGV, SI_KERNEL, plain, 0xC0000005},
      {SIGSEGV, SI_KERNEL, privileged, 0xC0000096},
      {SIGILL, ILL_ILLOPN, plain, 0xC000001D},
      {SIGTRAP, SI_KERNEL, plain, 0x80000003},
      {SIGBUS, BUS_ADRALN, plain, 0x80000002},
      {SIGBUS, BUS_ADRERR, plain, 0xC0000006},
      {SIGFPE, FPE_INTDIV, plain, 0xC0000094},
      {SIGFPE, FPE_INTOVF, plain, 0xC0000095},
      {SIGFPE, FPE_FLTDIV, {false, false, 0x04}, 0xC000008E},
      {SIGFPE, FPE_FLTINV, {false, false, 0x01}, 0xC0000090},
      {SIGFPE, FPE_FLTOVF, {false, false, 0x08}, 0xC0000091},
      {SIGFPE, FPE_FLTUND, {false, false, 0x10}, 0xC0000093},
      // The kernel names a denormal operand underflow; the flags tell them apart.
      {SIGFPE, FPE_FLTUND, {false, false, 0x02}, 0xC000008D},
      {SIGFPE, FPE_FLTUND, {false, false, 0x12}, 0xC000008D},
      {SIGFPE, FPE_FLTRES, {false, false, 0x20}, 0xC000008F},
      // Sent by another process (or raise): not a processor exception.
      {SIGSEGV, SI_USER, plain, 0},
      {SIGFPE, SI_TKILL, plain, 0},
      {SIGINT, SI_KERNEL, plain, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(riroze::platform::posix::exception_code_of_signal(c.signo, c.si_code, c.detail),
              c.code)
        << c.signo << " " << c.si_code << " " << c.detail.unmasked_float_flags;
  }
}

TEST(TracebackFaultCodes, PrivilegedInstructionsAreToldFromOthers) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool privileged;
  };
  const Case cases[] = {
      {{0xF4}, true},                    // hlt
      {{0xFA}, true},                    // cli
      {{0xFB}, true},                    // sti
      {{0xEC}, true},                    // in al, dx
      {{0xE6, 0x80}, true},              // out 0x80, al
      {{0x66, 0xED}, true},              // in ax, dx (operand-size prefix)
      {{0xF3, 0x6E}, true},              // rep outsb
      {{0x0F, 0x30}, true},              // wrmsr
      {{0x0F, 0x32}, true},              // rdmsr
      {{0x0F, 0x22, 0xD8}, true},        // mov cr3, rax
      {{0x0F, 0x01, 0x10}, true},        // lgdt [rax]
      {{0x0F, 0x01, 0xF8}, true},        // swapgs
      {{0x0F, 0x00, 0xD8}, true},        // ltr ax
      {{0x48, 0x0F, 0x01, 0x38}, true},  // invlpg [rax] behind a REX prefix
      // Instructions that fault on their address, not their privilege.
      {{0x8B, 0x00}, false},             // mov eax, [rax]
      {{0x48, 0x89, 0x18}, false},       // mov [rax], rbx
      {{0x0F, 0x01, 0xD0}, false},       // xgetbv
      {{0x0F, 0x01, 0x00}, false},       // sgdt [rax]
      {{0x0F, 0x0B}, false},             // ud2
      {{0x66}, false},                   // a prefix alone
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(riroze::platform::posix::is_privileged_instruction(c.bytes.data(), c.bytes.size()),
              c.privileged)
        << ::testing::PrintToString(c.bytes);
  }
}

TEST(TracebackFaultCodes, UnmaskedFlagsComeFromBothUnits) {
  struct Case {
    uint32_t mxcsr;
    uint16_t x87_status, x87_control;
    uint32_t flags;
  };
  const Case cases[] = {
      {0x1F80, 0x0000, 0x037F, 0x00},  // everything masked, nothing raised
      {0x1F82, 0x0000, 0x037F, 0x00},  // denormal raised but masked
      {0x1E82, 0x0000, 0x037F, 0x02},  // denormal raised and unmasked (SSE)
      {0x1D90, 0x0000, 0x037F, 0x00},  // underflow raised, only zero-divide unmasked
      {0x1780, 0x0000, 0x037F, 0x00},  // underflow unmasked, not raised
      {0x1790, 0x0000, 0x037F, 0x10},  // underflow unmasked and raised
      {0x1F80, 0x0002, 0x037D, 0x02},  // denormal raised and unmasked (x87)
      {0x1F80, 0x0004, 0x037F, 0x00},  // x87 zero-divide raised but masked
  };
  for (const Case& c : cases) {
    EXPECT_EQ(riroze::platform::posix::unmasked_float_flags(c.mxcsr, c.x87_status, c.x87_control),
              c.flags)
        << std::hex << c.mxcsr << " " << c.x87_status << " " << c.x87_control;
  }
}

}  // namespace
