// The support-message catalogue: the 56 numbered texts of the processor gate
// and of the traceback's status lines. Kind 4 marks the texts that name
// processor features or a requirement; every other text is a message (kind 1).
#include "diagnostics/support_messages.h"

namespace riroze {

namespace {
// The one-letter names keep each row to number, kind and text on one line. They sit in an unnamed
// namespace, so the same letters in another source file cannot clash with them.
constexpr uint32_t M = kSupportKindMessage;
// Carried by rows 42 to 48 and 50 to 52; row 49, the refusal printed for an unsuitable system,
// stays a plain message. print_support_message and support_message_text read just the text of a
// row, so its kind does not change what they print or return.
constexpr uint32_t R = kSupportKindRequirement;
}  // namespace

// A row's position must equal its number, because lookup_entry indexes the array directly and
// never compares the number field. Inserting or moving a row would give later numbers the wrong
// text, and a count raised without a new row would leave a null text. The number also selects the
// localized text: row 50 is asked for as 0x80000032. Conversions here fix the arguments callers
// must pass: row 16 takes two ints, signature "i|i|", and a localized text with another signature
// is dropped for this one. With count 0, a "%s" is output literally.
const SupportMessageEntry SupportMessageCatalogue[kSupportMessageCount] = {
    {0, M, "\n"},
    {1, M, "Constant propagation error (%s substitution):"},
    {2, M, "FORMAL"},
    {3, M, "RETURN"},
    {4, M, "GLOBAL"},
    {5, M, "\tI32 %lx != %lx"},
    {6, M, "\tSI32 %ld != %ld"},
    {7, M, "\tF32 %f != %f"},
    {8, M, "\tI64 %lx:%lx != %lx:%lx"},
    {9, M, "\tSI64 %ld:%ld != %ld:%ld"},
    {10, M, "\tF64 %f != %f"},
    {11, M, "Bad second argument"},
    {12, M, "Fatal Error: Can not initiate the Heap"},
    {13, M, "Usage: %s input_file output_file"},
    {14, M, "Usage: %s segment_size input_file [-trace]"},
    {15, M, "Conversion from text file %s to binary %s completed"},
    {16, M, "segment_size = 0x%x = %d"},
    {17, M, "Cannot allocate memory to hold segment (size = 0x%x)"},
    {18, M, "Input file: %s corrupted"},
    {19, M, "routine_name = '%s'"},
    {20, M, "file_name    = '%s'"},
    {21, M, "prof_dir     = '%s'"},
    {22, M, "Dynamic profile created from file %s completed"},
    {23, M, "Fatal Error: This program was not built to run on the processor in your system."},
    {24, M, "The allowed processors are: %s."},
    {25, M, "Run-Time Check Failure: The variable '%s' is being used without being initialized"},
    {26, M, "Error:  Buffer overrun occurred, forced exit"},
    {27, M, "Initialization of symbol handler failed. Error code %d"},
    {28, M, "NTDLL module not found"},
    {29, M, "RtlCaptureContext function not found in ntdll.dll"},
    {30, M, " Windows XP 64-bit Edition Version 2003 or newer should be used."},
    {31, M, "StackWalk is terminated abnormally. Error code %d"},
    {32, M, "Exception is raised during stack walking"},
    {33, M, "Signal %s is raised"},
    {34, M, "Signal %s is raised at 0x%p"},
    {35, M, "SIGSEGV"},
    {36, M, "SIGILL"},
    {37, M, "SIGBUS"},
    {38, M, "SIGFPE"},
    {39, M, "unknown"},
    {40, M, "No error"},
    {41, M, "You must link with libunwind to use traceback functionality"},
    {42, R, "Intel(R) Core(TM) Duo processors and compatible Intel processors with supplemental Streaming SIMD Extensions 3 (SSSE3) instruction support"},
    {43, R, "Intel(R) Pentium(R) 4 and compatible Intel processors with Intel(R) Streaming SIMD Extensions 3 (Intel(R) SSE3) instruction support"},
    {44, R, "Intel(R) Pentium(R) M and compatible Intel processors"},
    {45, R, "Intel(R) Pentium(R) 4 and compatible Intel processors. Enables new optimizations in addition to Intel processor-specific optimizations"},
    {46, R, "Intel(R) processors with Swing New Instructions support"},
    {47, R, "Intel(R) processors with SSE4.2 and POPCNT instructions support"},
    {48, R, "Intel(R) processors with MOVBE instructions support"},
    {49, M, "Fatal Error: This program was not built to run in your system."},
    {50, R, "Please verify that both the operating system and the processor support Intel(R) AVX."},
    {51, R, "Please verify that both the operating system and the processor support Intel(R) AVX, F16C and RDRAND instructions."},
    {52, R, "Please verify that both the operating system and the processor support Intel(R) AVX2, BMI, LZCNT, HLE, RTM and FMA instructions."},
    {53, M, "Boundary Run-Time Check Failure for variable '%s'"},
    {54, M, "Boundary Run-Time Check Failure"},
    {55, M, "Conversion Run-Time Check Failure"},
};

}  // namespace riroze
