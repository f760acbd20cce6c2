// The gate's two entries: the start-up check never refuses and only makes the
// level known; the gate passes LEVEL_AVX and above and refuses the rest with
// the four-line refusal on standard output and status 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "diagnostics/support_messages.h"
#include "gate/gate.h"
#include "gate_fake_processor.h"
#include "platform/streams.h"

namespace {

using namespace riroze;
using gate_test::bits;
using gate_test::fake;
using Calls = std::vector<std::string>;

class GateDecisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gate_test::install_fake_processor();
    CapabilityLevel.store(0);
  }
  void TearDown() override {
    CapabilityLevel.store(0);
    gate_test::uninstall_fake_processor();
  }
  // Makes the fake an Intel family 6 part; with `avx`, AVX with its state enabled.
  static void intel_family6(bool avx) {
    fake().leaf0 = gate_test::vendor_leaf("GenuineIntel", 0xd);
    fake().leaf1 = {0x000306c3, 0, bits({0, 1, 25}) | (avx ? bits({27, 28}) : 0u), 0};
    fake().xcr0 = 7;
  }
};

TEST_F(GateDecisionTest, PassingLevelsReturnWithoutTouchingTheProcessor) {
  for (uint32_t level : {LEVEL_AVX, LEVEL_AVX_F16C, LEVEL_AVX2, LEVEL_AVX2_HLE_RTM}) {
    CapabilityLevel.store(level);
    fake().calls.clear();
    processor_gate(0);
    EXPECT_EQ(fake().calls, Calls{}) << std::hex << level;
    EXPECT_EQ(CapabilityLevel.load(), level);
  }
}

TEST_F(GateDecisionTest, GateClassifiesFirstWhenTheLevelIsUnknown) {
  intel_family6(true);
  processor_gate(0);
  EXPECT_EQ(CapabilityLevel.load(), LEVEL_AVX);
}

TEST_F(GateDecisionTest, StartCheckClassifiesAndNeverRefuses) {
  fake().leaf0 = gate_test::vendor_leaf("AuthenticAMD", 0xd);
  processor_start_check(0);
  EXPECT_EQ(CapabilityLevel.load(), LEVEL_GENERIC);
  fake().calls.clear();
  processor_start_check(0);  // known now: no second classification
  EXPECT_EQ(fake().calls, Calls{});
}

// The two entries vouch differently for the float-control bits: the gate
// (known 6) writes denormals-are-zero at once, the start-up check (known 0)
// probes first; the start-up check does nothing at all for LEVEL_GENERIC.
TEST_F(GateDecisionTest, EntriesPassTheirOwnKnownBits) {
  struct Row {
    bool gate;
    uint32_t level;
    Calls calls;
  };
  const Row rows[] = {
      {true, LEVEL_AVX, {"read", "write 0x1fc0"}},
      {false, LEVEL_SSE3, {"fxsave", "read", "write 0x1fc0"}},
      {false, LEVEL_GENERIC, {}},
  };
  for (const Row& row : rows) {
    CapabilityLevel.store(row.level);
    fake().calls.clear();
    fake().mxcsr = 0x1f80;
    if (row.gate) {
      processor_gate(2);
    } else {
      processor_start_check(2);
    }
    EXPECT_EQ(fake().calls, row.calls) << std::hex << row.level;
  }
}

// Runs `refuse` in a death-test child with standard output sent to a file, and
// returns that file's text with CR LF read as LF (the stream's line ends are
// the platform's business).
std::string refusal_output(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string out;
  for (char c : text.str())
    if (c != '\r') out += c;
  return out;
}

void send_stdout_to(const std::string& path) {
  std::fflush(stdout);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) ::dup2(fd, 1);
}

const char kEntry49[] = "Fatal Error: This program was not built to run in your system.";
const char kEntry50[] =
    "Please verify that both the operating system and the processor support Intel(R) AVX.";

TEST_F(GateDecisionTest, GateRefusesBelowAvxWithStatus1AndNothingOnStandardError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = ::testing::TempDir() + "gate_refusal.out";
  struct Row {
    uint32_t level;
    bool unknown_aes_processor;
  };
  const Row rows[] = {{LEVEL_AES, false}, {LEVEL_GENERIC, false}, {LEVEL_SSE4_2, false},
                      {0, true}};
  for (const Row& row : rows) {
    CapabilityLevel.store(row.level);
    if (row.unknown_aes_processor) intel_family6(false);
    EXPECT_EXIT(
        {
          send_stdout_to(path);
          processor_gate(0);
        },
        ::testing::ExitedWithCode(1), "^$")
        << std::hex << row.level;
    EXPECT_EQ(refusal_output(path), std::string("\n") + kEntry49 + "\n" + kEntry50 + "\n\n");
  }
}

TEST_F(GateDecisionTest, RefusalNamesTheRequirementItIsGiven) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = ::testing::TempDir() + "gate_refusal_52.out";
  EXPECT_EXIT(
      {
        send_stdout_to(path);
        refuse_processor(52);
      },
      ::testing::ExitedWithCode(1), "^$");
  EXPECT_EQ(refusal_output(path),
            std::string("\n") + kEntry49 + "\n" + SupportMessageCatalogue[52].text + "\n\n");
}

}  // namespace
