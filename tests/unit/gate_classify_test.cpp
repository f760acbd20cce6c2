// Classification of processors into one CapabilityLevel bit: vendor and
// family rules, the family 6 ladder and its precedence, the AVX conditions on
// OSXSAVE and XCR0, and the AVX2 conditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "gate/gate.h"
#include "gate_fake_processor.h"

namespace {

using namespace riroze;
using gate_test::bits;
using gate_test::fake;

// Leaf 1 ECX bits.
enum : int {
  // These are bit positions, not masks, and go through bits() before use: bits({SSE3, SSSE3}) is 1
  // + 0x200 = 0x201.
  SSE3 = 0, PCLMUL = 1, SSSE3 = 9, FMA = 12, SSE41 = 19, SSE42 = 20, MOVBE = 22,
  POPCNT = 23, AES = 25, OSXSAVE = 27, AVX = 28, F16C = 29, RDRAND = 30,
};
// Leaf 7 EBX bits, and LZCNT in leaf 0x80000001 ECX.
enum : int { BMI1 = 3, HLE = 4, AVX2 = 5, BMI2 = 8, RTM = 11, LZCNT = 5 };

// Every feature this classification knows, for "whatever it supports" rows.
const uint32_t kAllEcx = bits({SSE3, PCLMUL, SSSE3, FMA, SSE41, SSE42, MOVBE, POPCNT, AES,
                               OSXSAVE, AVX, F16C, RDRAND});
// Has every leaf 7 feature listed above, so a row using it can only be held back by its vendor,
// family, leaf 1, XCR0 or LZCNT value.
const uint32_t kAllLeaf7 = bits({BMI1, HLE, AVX2, BMI2, RTM});
// The AVX sets hold only what their level needs. F16C is left out, so a row adds it explicitly
// when it expects LEVEL_AVX_F16C.
const uint32_t kAvxEcx = bits({OSXSAVE, AVX});
const uint32_t kAvx2Ecx = bits({OSXSAVE, AVX, FMA});
const uint32_t kAvx2Leaf7 = bits({AVX2, BMI1, BMI2});

// One simulated processor and the single level it must get. The register fields are copied into
// the fake's CPUID leaves by LevelOfProcessor; a feature left at 0 is reported as absent.
struct Row {
  const char* name;
  const char* vendor;
  uint32_t max_leaf;
  uint32_t leaf1_eax;  // version: family in bits 8-11
  uint32_t ecx;
  uint64_t xcr0;
  uint32_t leaf7_ebx;
  uint32_t ext1_ecx;
  uint32_t expected;
};

// The family is (0x306c3 >> 8) & 0xf = 6. The model joins the extended digit 3 and the low digit
// 0xc to 0x3c.
constexpr uint32_t F6 = 0x000306c3;   // family 6, model 0x3c
constexpr uint32_t F15 = 0x00000f41;  // family 15
constexpr uint32_t kLz = 1u << LZCNT;

// Most rows change one condition of a neighbouring row, so a failure points at one rule. In the
// xcr0 column 7 and 6 have both bits 1 and 2 set, 3 lacks bit 2 and 5 lacks bit 1; the last two
// leave an AVX processor on its ladder level. For example, "AVX2 without AVX state" has every
// feature but xcr0 3, so it ends at LEVEL_AES. Names must stay distinct, since they become test
// names.
const Row kRows[] = {
    // Vendor and family rules.
    {"other vendor with everything", "AuthenticAMD", 0xd, F6, kAllEcx, 7, kAllLeaf7, kLz, LEVEL_GENERIC},
    {"vendor differing in one byte", "GenuineIntee", 0xd, F6, kAllEcx, 7, kAllLeaf7, kLz, LEVEL_GENERIC},
    {"maximum leaf 0", "GenuineIntel", 0, F6, kAllEcx, 7, kAllLeaf7, kLz, LEVEL_GENERIC},
    {"family 15 with SSE3 and AVX", "GenuineIntel", 5, F15, kAllEcx, 7, kAllLeaf7, kLz, LEVEL_SSE3},
    {"family 15 without SSE3", "GenuineIntel", 5, F15, kAllEcx & ~bits({SSE3}), 7, kAllLeaf7, kLz, LEVEL_GENERIC},
    {"family 5", "GenuineIntel", 0xd, 0x00000543, kAllEcx, 7, kAllLeaf7, kLz, LEVEL_GENERIC},
    {"family 7", "GenuineIntel", 0xd, 0x00000700, kAllEcx, 7, kAllLeaf7, kLz, LEVEL_GENERIC},
    {"family 14", "GenuineIntel", 0xd, 0x00000e00, kAllEcx, 7, kAllLeaf7, kLz, LEVEL_GENERIC},
    {"extended family ignored on family 6", "GenuineIntel", 0xd, 0x0ff306c3, kAvxEcx, 7, 0, 0, LEVEL_AVX},
    {"extended family ignored on family 15", "GenuineIntel", 5, 0x00f00f41, bits({SSE3}), 0, 0, 0, LEVEL_SSE3},
    // The family 6 ladder: the last test that holds decides.
    {"family 6 with nothing", "GenuineIntel", 0xd, F6, 0, 0, 0, 0, LEVEL_GENERIC},
    {"SSE3", "GenuineIntel", 0xd, F6, bits({SSE3}), 0, 0, 0, LEVEL_SSE3},
    {"SSSE3 alone", "GenuineIntel", 0xd, F6, bits({SSSE3}), 0, 0, 0, LEVEL_SSSE3},
    {"MOVBE without SSE4.1", "GenuineIntel", 0xd, F6, bits({SSE3, SSSE3, MOVBE}), 0, 0, 0, LEVEL_MOVBE},
    {"MOVBE and SSE4.1", "GenuineIntel", 0xd, F6, bits({MOVBE, SSE41}), 0, 0, 0, LEVEL_SSE4_1},
    {"SSE4.2 without POPCNT", "GenuineIntel", 0xd, F6, bits({SSE41, SSE42}), 0, 0, 0, LEVEL_SSE4_1},
    {"POPCNT without SSE4.2", "GenuineIntel", 0xd, F6, bits({MOVBE, POPCNT}), 0, 0, 0, LEVEL_MOVBE},
    {"SSE4.2 and POPCNT alone", "GenuineIntel", 0xd, F6, bits({SSE42, POPCNT}), 0, 0, 0, LEVEL_SSE4_2},
    {"AES and PCLMULQDQ alone", "GenuineIntel", 0xd, F6, bits({AES, PCLMUL}), 0, 0, 0, LEVEL_AES},
    {"AES without PCLMULQDQ", "GenuineIntel", 0xd, F6, bits({SSE42, POPCNT, AES}), 0, 0, 0, LEVEL_SSE4_2},
    {"PCLMULQDQ without AES", "GenuineIntel", 0xd, F6, bits({SSSE3, PCLMUL}), 0, 0, 0, LEVEL_SSSE3},
    // AVX: OSXSAVE, XCR0 bits 1 and 2, then AVX itself; the ladder is discarded.
    {"AVX with no ladder feature", "GenuineIntel", 0xd, F6, kAvxEcx, 6, 0, 0, LEVEL_AVX},
    {"AVX over AES", "GenuineIntel", 0xd, F6, kAvxEcx | bits({AES, PCLMUL}), 7, 0, 0, LEVEL_AVX},
    {"AVX without OSXSAVE", "GenuineIntel", 0xd, F6, bits({AVX, AES, PCLMUL}), 7, 0, 0, LEVEL_AES},
    {"XCR0 without AVX state", "GenuineIntel", 0xd, F6, kAvxEcx | bits({AES, PCLMUL}), 3, 0, 0, LEVEL_AES},
    {"XCR0 without SSE state", "GenuineIntel", 0xd, F6, kAvxEcx | bits({AES, PCLMUL}), 5, 0, 0, LEVEL_AES},
    {"OSXSAVE and XCR0 without AVX", "GenuineIntel", 0xd, F6, bits({OSXSAVE, SSE42, POPCNT}), 7, kAvx2Leaf7, kLz, LEVEL_SSE4_2},
    {"AVX and F16C", "GenuineIntel", 0xd, F6, kAvxEcx | bits({F16C}), 7, 0, 0, LEVEL_AVX_F16C},
    {"AVX, F16C and RDRAND", "GenuineIntel", 0xd, F6, kAvxEcx | bits({F16C, RDRAND}), 7, 0, 0, LEVEL_AVX_F16C},
    // AVX2 needs AVX2, BMI1, BMI2, LZCNT and FMA together; HLE and RTM on top.
    {"AVX2 conditions but AVX2", "GenuineIntel", 0xd, F6, kAvx2Ecx | bits({F16C}), 7, bits({BMI1, BMI2}), kLz, LEVEL_AVX_F16C},
    {"AVX2 without LZCNT", "GenuineIntel", 0xd, F6, kAvx2Ecx, 7, kAvx2Leaf7, 0, LEVEL_AVX},
    {"AVX2 without FMA", "GenuineIntel", 0xd, F6, kAvxEcx, 7, kAvx2Leaf7, kLz, LEVEL_AVX},
    {"AVX2 without BMI2", "GenuineIntel", 0xd, F6, kAvx2Ecx, 7, bits({AVX2, BMI1}), kLz, LEVEL_AVX},
    {"AVX2", "GenuineIntel", 0xd, F6, kAvx2Ecx, 7, kAvx2Leaf7, kLz, LEVEL_AVX2},
    {"AVX2 with HLE only", "GenuineIntel", 0xd, F6, kAvx2Ecx, 7, kAvx2Leaf7 | bits({HLE}), kLz, LEVEL_AVX2},
    {"AVX2 with HLE and RTM", "GenuineIntel", 0xd, F6, kAvx2Ecx, 7, kAvx2Leaf7 | bits({HLE, RTM}), kLz, LEVEL_AVX2_HLE_RTM},
    {"HLE and RTM without FMA", "GenuineIntel", 0xd, F6, kAvxEcx | bits({F16C}), 7, kAllLeaf7, kLz, LEVEL_AVX_F16C},
    {"AVX2 without AVX state", "GenuineIntel", 0xd, F6, kAllEcx, 3, kAllLeaf7, kLz, LEVEL_AES},
};

// A row shows as its name, also in the listed test names.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The fake is installed process-wide, so each row starts with a reset one and takes it out
// afterwards; no registers or recorded calls pass from row to row.
class GateClassifyTest : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override { gate_test::install_fake_processor(); }
  void TearDown() override { gate_test::uninstall_fake_processor(); }
};

// Compares the whole text, so the argument must be spelled exactly as the fake records it, index
// included.
bool was_called(const std::string& call) {
  const auto& calls = fake().calls;
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Loads the row into the fake, classifies through the platform's own accessor, then checks both
// the level and the queries made on the way.
TEST_P(GateClassifyTest, LevelOfProcessor) {
  const Row& row = GetParam();
  fake().leaf0 = gate_test::vendor_leaf(row.vendor, row.max_leaf);
  // The order is EAX, EBX, ECX, EDX. EBX and EDX are the same for every row, so they cannot
  // explain a difference between two results.
  fake().leaf1 = {row.leaf1_eax, 0x00100800, row.ecx, 0xbfebfbff};
  fake().xcr0 = row.xcr0;
  fake().leaf7 = {0, row.leaf7_ebx, 0, 0};
  fake().ext1 = {0, 0, row.ext1_ecx, 0};

  EXPECT_EQ(classify_capability(platform::processor()), row.expected);
  // XGETBV faults on a processor without OSXSAVE: it must never be asked then.
  if ((row.ecx & bits({OSXSAVE})) == 0) {
    // The fake answers XGETBV without faulting, so its call list is the only direct evidence of a
    // forbidden query.
    EXPECT_FALSE(was_called("xgetbv 0"));
  }
}

INSTANTIATE_TEST_SUITE_P(Processors, GateClassifyTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           // A test name may hold only letters, digits and underscores, so "MOVBE
                           // and SSE4.1" becomes "MOVBE_and_SSE4_1". Names that differ only in
                           // punctuation would become duplicates, which googletest rejects.
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The registers describe an Intel family 6 processor with AVX enabled, so any use of them would
// give a level above LEVEL_GENERIC.
TEST(GateClassifyNoCpuid, FixedIdFlagMeansGenericWithoutAskingCpuid) {
  gate_test::install_fake_processor();
  fake().id_flag_writable = false;
  fake().leaf0 = gate_test::vendor_leaf("GenuineIntel", 0xd);
  fake().leaf1 = {F6, 0, kAllEcx, 0};
  fake().xcr0 = 7;
  EXPECT_EQ(classify_capability(platform::processor()), LEVEL_GENERIC);
  // Comparing the complete list proves that the flag test was the only query; a single CPUID call
  // would add an entry.
  EXPECT_EQ(fake().calls, std::vector<std::string>{"id flag"});
  gate_test::uninstall_fake_processor();
}

// Unlike classify_capability, which returns its result, classify_processor stores it in the global
// CapabilityLevel.
TEST(GateClassifyStore, ClassifyProcessorPublishesTheSeamsLevel) {
  gate_test::install_fake_processor();
  fake().leaf0 = gate_test::vendor_leaf("GenuineIntel", 0xd);
  fake().leaf1 = {F6, 0, kAvxEcx | bits({F16C}), 0};
  fake().xcr0 = 7;
  // Cleared first so that a level left from earlier cannot satisfy the check.
  CapabilityLevel.store(0);
  classify_processor();
  EXPECT_EQ(CapabilityLevel.load(), LEVEL_AVX_F16C);
  classify_processor();  // a second classification stores the same value
  EXPECT_EQ(CapabilityLevel.load(), LEVEL_AVX_F16C);
  // The level is process-wide, and 0 is the value the gate treats as not yet classified.
  CapabilityLevel.store(0);
  gate_test::uninstall_fake_processor();
}

}  // namespace
