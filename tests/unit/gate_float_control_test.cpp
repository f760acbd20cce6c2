// set_float_control: which MXCSR bits are set, when the processor state is
// saved to probe the MXCSR mask, and the order of the separate writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gate/gate.h"
#include "gate_fake_processor.h"

namespace {

using gate_test::fake;
using Calls = std::vector<std::string>;

// Each row is one call of set_float_control on a fresh fake: what the caller vouches for, what it
// asks for and the processor state it meets, against the exact call log and the MXCSR left behind.
// The log is compared whole, so a needless probe or a changed order fails even where the final
// value is right.
struct Row {
  const char* name;
  uint32_t known;
  uint32_t flags;
  uint32_t mask;
  uint32_t mxcsr_before;
  Calls calls;
  uint32_t mxcsr_after;
};

// Request bits 1, 2 and 4 stand for MXCSR bits 0x8000, 0x40 and 0x20000. The probe runs only when
// 2 or 4 is requested without the same bit in `known`, and its mask then filters vouched bits too:
// known 2, flags 6 and mask 0x2ffbf, which lacks 0x40, leave 0x1f80 | 0x20000 = 0x21f80.
const Row kRows[] = {
    {"flags 0 touches nothing", 0, 0, 0xffff, 0x1f80, {}, 0x1f80},
    {"flags 0 with everything known", 6, 0, 0xffff, 0x1f80, {}, 0x1f80},
    {"flush to zero is never probed", 0, 1, 0, 0x1f80, {"read", "write 0x9f80"}, 0x9f80},
    {"denormals-are-zero probed and supported", 0, 2, 0xffff, 0x1f80,
     {"fxsave", "read", "write 0x1fc0"}, 0x1fc0},
    {"denormals-are-zero dropped by the mask", 0, 2, 0xffbf, 0x1f80, {"fxsave"}, 0x1f80},
    {"denormals-are-zero vouched for", 2, 2, 0, 0x1f80, {"read", "write 0x1fc0"}, 0x1fc0},
    {"bit 17 dropped by the mask", 0, 4, 0xffff, 0x1f80, {"fxsave"}, 0x1f80},
    {"bit 17 probed and supported", 0, 4, 0x2ffff, 0x1f80, {"fxsave", "read", "write 0x21f80"},
     0x21f80},
    {"an unvouched request lets the mask rule both", 2, 6, 0x2ffbf, 0x1f80,
     {"fxsave", "read", "write 0x21f80"}, 0x21f80},
    {"all three vouched: three writes in order", 6, 7, 0, 0x1f80,
     {"read", "write 0x9f80", "read", "write 0x9fc0", "read", "write 0x29fc0"}, 0x29fc0},
    {"bits already set are never cleared", 6, 1, 0, 0x1fbf, {"read", "write 0x9fbf"}, 0x9fbf},
};

// A row shows as its name, also in the listed test names.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class GateFloatControlTest : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override { gate_test::install_fake_processor(); }
  void TearDown() override { gate_test::uninstall_fake_processor(); }
};

TEST_P(GateFloatControlTest, SetsOnlyWhatStands) {
  const Row& row = GetParam();
  fake().mxcsr_mask = row.mask;
  fake().mxcsr = row.mxcsr_before;
  riroze::set_float_control(row.known, row.flags);
  EXPECT_EQ(fake().calls, row.calls);
  EXPECT_EQ(fake().mxcsr, row.mxcsr_after);
}

INSTANTIATE_TEST_SUITE_P(Requests, GateFloatControlTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           // GoogleTest takes only letters, digits and underscores in a parameter
                           // name, and names must be unique, so two rows must differ in more than
                           // punctuation.
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
