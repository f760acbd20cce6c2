// Test program: its image carries a ".trace" section with one correlation
// record describing the routine traced_fault, which runs an illegal
// instruction (ud2) at what the record calls line 41 of "traced_fault.asm".
//
// traced_fault:  +0 sub $40,%rsp (line 40)  +4 nop (line 41)  +5 ud2 (line 41)
//                +7 add $40,%rsp (line 44)  +11 ret (line 45)
// The line program: routine entry at traced_fault, line += 39, then address
// steps of 4, 1, 2 and 4 bytes; the first step that reaches the program
// counter (the ud2 at +5) names line 41.
#include "driver/main_program.h"

extern "C" void traced_fault();

#if defined(_WIN32)
#define ROUTINE_HEAD                                   \
  "  .def traced_fault; .scl 2; .type 32; .endef\n"   \
  "  .seh_proc traced_fault\n"                         \
  "traced_fault:\n"                                    \
  "  subq $40, %rsp\n"                                 \
  "  .seh_stackalloc 40\n"                             \
  "  .seh_endprologue\n"
#define ROUTINE_TAIL "  .seh_endproc\n"
#define TRACE_SECTION "  .section .trace,\"dr\"\n"
#else
#define ROUTINE_HEAD                                   \
  "  .type traced_fault, @function\n"                  \
  "traced_fault:\n"                                    \
  "  .cfi_startproc\n"                                 \
  "  subq $40, %rsp\n"                                 \
  "  .cfi_adjust_cfa_offset 40\n"
#define ROUTINE_TAIL "  .cfi_endproc\n  .size traced_fault, .-traced_fault\n"
#define TRACE_SECTION "  .section .trace,\"aw\"\n"
#endif

asm("  .text\n"
    "  .globl traced_fault\n"
    "  .p2align 4\n"
    ROUTINE_HEAD
    "  nop\n"
    "  ud2\n"
    "  addq $40, %rsp\n"
    "  ret\n"
    ROUTINE_TAIL
    "traced_fault_end:\n"
    TRACE_SECTION
    "traced_record:\n"
    "  .byte 10\n"                                   // kind
    "  .short 2\n"                                   // version
    "  .byte 0\n"
    "  .long traced_record_end - traced_record\n"    // record length
    "  .quad traced_fault\n"                         // start address
    "  .long 1\n"                                    // one file name
    "  .long traced_fault_end - traced_fault\n"      // code size
    "  .short 0\n"
    "  .short traced_file_end - traced_file\n"
    "traced_file:\n"
    "  .ascii \"/src/kova/tools/traced_fault.asm\"\n"
    "traced_file_end:\n"
    "  .byte 0x0C, 0\n"                              // routine entry, 64-bit start
    "  .short traced_name_end - traced_name\n"
    "  .quad traced_fault\n"
    "traced_name:\n"
    "  .ascii \"traced_fault\"\n"
    "traced_name_end:\n"
    "  .byte 0x04, 39\n"                             // line 39
    "  .byte 0x83\n"                                 // +4, line 40
    "  .byte 0x80\n"                                 // +1, line 41
    "  .byte 0xC1, 3\n"                              // +2, line 44
    "  .byte 0x83\n"                                 // +4, line 45
    "traced_record_end:\n"
    "  .text\n");

extern "C" void main_program() { traced_fault(); }
