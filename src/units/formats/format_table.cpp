// The format code table: for each of the 116 codes the operand layout (kind),
// the entry length in bytes and the operation it stands for. Each row is
// {kind, length, operation}; FormatKind in format.h explains the kinds.
//
// Long entries (kinds 1-5) exist for every operation 0-51; a short form
// (kinds 6-10) exists for the operations whose operands fit in three bytes,
// which excludes 28 (a character constant has its own variable length) and
// 32, 35, 48 and 51. The extension operations 108-115 have both forms.
#include "units/formats/format.h"

namespace riroze {

namespace {
// The kinds, abbreviated for the table's columns: L long, S short entry, then
// its operands (control, repeat, width, field, exponent; none, digits).
constexpr FormatKind LC = FORMAT_KIND_LONG_CONTROL;
constexpr FormatKind LR = FORMAT_KIND_LONG_REPEAT;
constexpr FormatKind LW = FORMAT_KIND_LONG_WIDTH;
constexpr FormatKind LF = FORMAT_KIND_LONG_FIELD;
constexpr FormatKind LE = FORMAT_KIND_LONG_EXPONENT;
constexpr FormatKind SN = FORMAT_KIND_SHORT_NONE;
constexpr FormatKind SR = FORMAT_KIND_SHORT_REPEAT;
constexpr FormatKind SW = FORMAT_KIND_SHORT_WIDTH;
constexpr FormatKind SF = FORMAT_KIND_SHORT_FIELD;
constexpr FormatKind SD = FORMAT_KIND_SHORT_DIGITS;
}  // namespace

const FormatCode kFormatCodeTable[kFormatCodeCount] = {
    // 0x00-0x33: long entries, operation = code; 0x1C is the character constant.
    {LC, 12,   0}, {LC, 12,   1}, {LC, 12,   2}, {LR, 12,   3},  // 0x00-0x03
    {LC, 12,   4}, {LR, 12,   5}, {LC, 12,   6}, {LW, 12,   7},  // 0x04-0x07
    {LW, 12,   8}, {LW, 12,   9}, {LW, 12,  10}, {LC, 12,  11},  // 0x08-0x0B
    {LC, 12,  12}, {LC, 12,  13}, {LC, 12,  14}, {LC, 12,  15},  // 0x0C-0x0F
    {LW, 12,  16}, {LC, 12,  17}, {LC, 12,  18}, {LR, 12,  19},  // 0x10-0x13
    {LF, 12,  20}, {LF, 12,  21}, {LF, 12,  22}, {LE, 12,  23},  // 0x14-0x17
    {LF, 12,  24}, {LE, 12,  25}, {LF, 12,  26}, {LF, 12,  27},  // 0x18-0x1B
    {LW,  4,  28}, {LF, 12,  29}, {LF, 12,  30}, {LE, 12,  31},  // 0x1C-0x1F
    {LE, 12,  32}, {LC, 12,  33}, {LR, 12,  34}, {LR, 12,  35},  // 0x20-0x23
    {LR, 12,  36}, {LR, 12,  37}, {LR, 12,  38}, {LR, 12,  39},  // 0x24-0x27
    {LR, 12,  40}, {LR, 12,  41}, {LR, 12,  42}, {LR, 12,  43},  // 0x28-0x2B
    {LC, 12,  44}, {LC, 12,  45}, {LC, 12,  46}, {LC, 12,  47},  // 0x2C-0x2F
    {LC, 12,  48}, {LC, 12,  49}, {LC, 12,  50}, {LC, 12,  51},  // 0x30-0x33
    // 0x34: not used.
    {FORMAT_KIND_UNUSED, 0, 0},
    // 0x35-0x63: short entries for operations 0-50 without 28, 32, 35 and 48.
    {SN,  4,   0}, {SN,  4,   1}, {SN,  4,   2}, {SR,  4,   3},  // 0x35-0x38
    {SN,  4,   4}, {SR,  4,   5}, {SN,  4,   6}, {SW,  4,   7},  // 0x39-0x3C
    {SW,  4,   8}, {SW,  4,   9}, {SW,  4,  10}, {SN,  4,  11},  // 0x3D-0x40
    {SN,  4,  12}, {SN,  4,  13}, {SN,  4,  14}, {SN,  4,  15},  // 0x41-0x44
    {SW,  4,  16}, {SN,  4,  17}, {SN,  4,  18}, {SR,  4,  19},  // 0x45-0x48
    {SF,  4,  20}, {SD,  4,  21}, {SD,  4,  22}, {SD,  4,  23},  // 0x49-0x4C
    {SD,  4,  24}, {SD,  4,  25}, {SD,  4,  26}, {SD,  4,  27},  // 0x4D-0x50
    {SF,  4,  29}, {SD,  4,  30}, {SD,  4,  31}, {SN,  4,  33},  // 0x51-0x54
    {SR,  4,  34}, {SR,  4,  36}, {SR,  4,  37}, {SR,  4,  38},  // 0x55-0x58
    {SR,  4,  39}, {SR,  4,  40}, {SR,  4,  41}, {SR,  4,  42},  // 0x59-0x5C
    {SR,  4,  43}, {SN,  4,  44}, {SN,  4,  45}, {SN,  4,  46},  // 0x5D-0x60
    {SN,  4,  47}, {SN,  4,  49}, {SN,  4,  50},  // 0x61-0x63
    // 0x64-0x6B: short entries for operations 108-115.
    {SN,  4, 108}, {SN,  4, 109}, {SN,  4, 110}, {SN,  4, 111},  // 0x64-0x67
    {SN,  4, 112}, {SN,  4, 113}, {SN,  4, 114}, {SN,  4, 115},  // 0x68-0x6B
    // 0x6C-0x73: long entries for operations 108-115.
    {LC, 12, 108}, {LC, 12, 109}, {LC, 12, 110}, {LC, 12, 111},  // 0x6C-0x6F
    {LC, 12, 112}, {LC, 12, 113}, {LC, 12, 114}, {LC, 12, 115},  // 0x70-0x73
};

}  // namespace riroze
