// The format code table: for each of the 116 codes the operand layout (kind),
// the entry length in bytes and the operation it stands for. Each row is
// {kind, length, operation}; FormatKind in format.h explains the kinds.
//
// Long entries (kinds 1-5) exist for every operation 0-51; a short form
// (kinds 6-10) exists for the operations whose operands fit in three bytes,
// which excludes 28 (a character constant has its own variable length) and
// 32, 35, 48 and 51. The extension operations 108-115 have both forms.
#include "units/format.h"

namespace riroze {

const FormatCode FormatCodeTable[FORMAT_CODE_COUNT] = {
    // 0x00-0x33: long entries, operation = code; 0x1C is the character constant.
    {1, 12,   0}, {1, 12,   1}, {1, 12,   2}, {2, 12,   3},  // 0x00-0x03
    {1, 12,   4}, {2, 12,   5}, {1, 12,   6}, {3, 12,   7},  // 0x04-0x07
    {3, 12,   8}, {3, 12,   9}, {3, 12,  10}, {1, 12,  11},  // 0x08-0x0B
    {1, 12,  12}, {1, 12,  13}, {1, 12,  14}, {1, 12,  15},  // 0x0C-0x0F
    {3, 12,  16}, {1, 12,  17}, {1, 12,  18}, {2, 12,  19},  // 0x10-0x13
    {4, 12,  20}, {4, 12,  21}, {4, 12,  22}, {5, 12,  23},  // 0x14-0x17
    {4, 12,  24}, {5, 12,  25}, {4, 12,  26}, {4, 12,  27},  // 0x18-0x1B
    {3,  4,  28}, {4, 12,  29}, {4, 12,  30}, {5, 12,  31},  // 0x1C-0x1F
    {5, 12,  32}, {1, 12,  33}, {2, 12,  34}, {2, 12,  35},  // 0x20-0x23
    {2, 12,  36}, {2, 12,  37}, {2, 12,  38}, {2, 12,  39},  // 0x24-0x27
    {2, 12,  40}, {2, 12,  41}, {2, 12,  42}, {2, 12,  43},  // 0x28-0x2B
    {1, 12,  44}, {1, 12,  45}, {1, 12,  46}, {1, 12,  47},  // 0x2C-0x2F
    {1, 12,  48}, {1, 12,  49}, {1, 12,  50}, {1, 12,  51},  // 0x30-0x33
    // 0x34: not used.
    {0, 0, 0},
    // 0x35-0x63: short entries for operations 0-50 without 28, 32, 35 and 48.
    {6,  4,   0}, {6,  4,   1}, {6,  4,   2}, {7,  4,   3},  // 0x35-0x38
    {6,  4,   4}, {7,  4,   5}, {6,  4,   6}, {8,  4,   7},  // 0x39-0x3C
    {8,  4,   8}, {8,  4,   9}, {8,  4,  10}, {6,  4,  11},  // 0x3D-0x40
    {6,  4,  12}, {6,  4,  13}, {6,  4,  14}, {6,  4,  15},  // 0x41-0x44
    {8,  4,  16}, {6,  4,  17}, {6,  4,  18}, {7,  4,  19},  // 0x45-0x48
    {9,  4,  20}, {10,  4,  21}, {10,  4,  22}, {10,  4,  23},  // 0x49-0x4C
    {10,  4,  24}, {10,  4,  25}, {10,  4,  26}, {10,  4,  27},  // 0x4D-0x50
    {9,  4,  29}, {10,  4,  30}, {10,  4,  31}, {6,  4,  33},  // 0x51-0x54
    {7,  4,  34}, {7,  4,  36}, {7,  4,  37}, {7,  4,  38},  // 0x55-0x58
    {7,  4,  39}, {7,  4,  40}, {7,  4,  41}, {7,  4,  42},  // 0x59-0x5C
    {7,  4,  43}, {6,  4,  44}, {6,  4,  45}, {6,  4,  46},  // 0x5D-0x60
    {6,  4,  47}, {6,  4,  49}, {6,  4,  50},  // 0x61-0x63
    // 0x64-0x6B: short entries for operations 108-115.
    {6,  4, 108}, {6,  4, 109}, {6,  4, 110}, {6,  4, 111},  // 0x64-0x67
    {6,  4, 112}, {6,  4, 113}, {6,  4, 114}, {6,  4, 115},  // 0x68-0x6B
    // 0x6C-0x73: long entries for operations 108-115.
    {1, 12, 108}, {1, 12, 109}, {1, 12, 110}, {1, 12, 111},  // 0x6C-0x6F
    {1, 12, 112}, {1, 12, 113}, {1, 12, 114}, {1, 12, 115},  // 0x70-0x73
};

}  // namespace riroze
