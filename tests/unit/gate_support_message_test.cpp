// The support-message catalogue and its lookup: the built-in table, the
// once-only probe for the localized module, the line-end rule for module
// texts, module texts printed as data, and formatting with arguments only
// when a localized text takes the built-in text's arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "diagnostics/support_messages.h"
#include "gate/gate.h"
#include "diagnostics/support_lookup.h"
#include "platform/streams.h"
#include "support/fake_process.h"

namespace {

using namespace riroze;

// --- The catalogue ----------------------------------------------------------

TEST(GateSupportCatalogue, EntriesAreNumberedByPositionWithTheirKindAndText) {
  // Only these entries have their wording pinned. The loop below still checks the number, the kind
  // and a non-null text for every other entry, so a new entry needs no line here unless its exact
  // text matters.
  const std::map<uint32_t, const char*> listed = {
      {0, "\n"},
      {27, "Initialization of symbol handler failed. Error code %d"},
      {28, "NTDLL module not found"},
      {29, "RtlCaptureContext function not found in ntdll.dll"},
      {30, " Windows XP 64-bit Edition Version 2003 or newer should be used."},
      {31, "StackWalk is terminated abnormally. Error code %d"},
      {32, "Exception is raised during stack walking"},
      {40, "No error"},
      {49, "Fatal Error: This program was not built to run in your system."},
      {50, "Please verify that both the operating system and the processor support Intel(R) AVX."},
      {51, "Please verify that both the operating system and the processor support Intel(R) AVX, "
           "F16C and RDRAND instructions."},
      {52, "Please verify that both the operating system and the processor support Intel(R) AVX2, "
           "BMI, LZCNT, HLE, RTM and FMA instructions."},
  };
  for (uint32_t i = 0; i < kSupportMessageCount; ++i) {
    const SupportMessageEntry& e = SupportMessageCatalogue[i];
    EXPECT_EQ(e.number, i);
    // Stops the test here, because a null text must not reach the strlen calls after the loop.
    ASSERT_NE(e.text, nullptr) << i;
    // Kind 4 marks the processor-feature and requirement texts, 1 the messages.
    const bool feature_text = (i >= 42 && i <= 48) || (i >= 50 && i <= 52);
    EXPECT_EQ(e.kind, feature_text ? kSupportKindRequirement : kSupportKindMessage) << i;
    const auto it = listed.find(i);
    if (it != listed.end()) {
      EXPECT_STREQ(e.text, it->second) << i;
    }
  }
  // The refusal's byte count depends on these two lengths: 2+62+2+84+2+2 = 154.
  EXPECT_EQ(std::strlen(SupportMessageCatalogue[49].text), 62u);
  EXPECT_EQ(std::strlen(SupportMessageCatalogue[50].text), 84u);
}

// --- Lookup with a fake module ----------------------------------------------

// The module side of the process table, faked: a module under locale 1041.
test_support::FakeProcessState g_module;

class GateSupportLookupTest : public ::testing::Test {
 protected:
  // The lookup remembers the outcome of its probe between calls, so it is reset after the fresh
  // fake is installed; otherwise a module found or missed in an earlier test would decide this
  // one. Tests that change g_module do so before their first lookup, or rely on texts being read
  // again.
  void SetUp() override {
    g_module = test_support::FakeProcessState{};
    g_module.locale = 1041;
    g_module.module_present = true;
    test_support::install_fake_process(&g_module);
    reset_support_lookup();
  }
  void TearDown() override {
    test_support::install_fake_process(nullptr);
    reset_support_lookup();
  }

  // The fake keys its texts by message identifier, which is the entry number with the top bit set:
  // entry 49 is stored under 0x80000031.
  static void module_text(uint32_t number, const std::string& text) {
    g_module.module_texts[0x80000000u + number] = text;
  }

  // What print_support_message writes, with CR LF read as LF.
  static std::string printed(uint32_t number, int count, int argument = 0) {
    ::testing::internal::CaptureStdout();
    print_support_message(number, count, argument);
    // The text goes through the platform's own stream, so it is flushed before the capture is
    // read; bytes still held there would be missing from the result.
    platform::stdout_stream_flush();
    std::string out;
    for (char c : ::testing::internal::GetCapturedStdout())
      if (c != '\r') out += c;
    return out;
  }
};

TEST_F(GateSupportLookupTest, EntryZeroNeverProbes) {
  // As a text, entry 0 is empty although its catalogue entry is a line feed. Printing it gives one
  // line feed, not two.
  EXPECT_STREQ(support_message_text(0, 0), "");
  EXPECT_EQ(printed(0, 0), "\n");
  EXPECT_EQ(g_module.loads.size(), 0u);
}

TEST_F(GateSupportLookupTest, ProbesOnceForTheLocalesModule) {
  module_text(49, "Lokalisiert\r\n");
  EXPECT_STREQ(support_message_text(49, 0), "Lokalisiert");
  // The module has no text for entry 50, so the built-in one answers. This second lookup must
  // reuse the module already loaded, which the count of one load below confirms.
  EXPECT_STREQ(support_message_text(50, 0), SupportMessageCatalogue[50].text);
  ASSERT_EQ(g_module.loads.size(), 1u);
  EXPECT_EQ(g_module.loads[0].locale, 1041u);
  EXPECT_EQ(g_module.loads[0].name, "zar_oza.dll");
  ASSERT_FALSE(g_module.module_languages.empty());
  // The module is loaded for the process's locale, 1041, but its texts are requested under
  // language 0x409.
  EXPECT_EQ(g_module.module_languages.back(), 0x409u);
}

TEST_F(GateSupportLookupTest, AbsentModuleIsNeverAskedAgain) {
  g_module.module_present = false;
  EXPECT_STREQ(support_message_text(40, 0), "No error");
  EXPECT_STREQ(support_message_text(28, 0), "NTDLL module not found");
  // The failed load is remembered as well: two lookups, one attempt, and no text request without a
  // module.
  EXPECT_EQ(g_module.loads.size(), 1u);
  EXPECT_EQ(g_module.module_languages.size(), 0u);
}

TEST_F(GateSupportLookupTest, MissingEntryFallsBackAndIsAskedAgainLater) {
  EXPECT_STREQ(support_message_text(40, 0), "No error");
  module_text(40, "Kein Fehler\r\n");
  // A miss for one entry is not remembered, unlike a missing module. The text added after the
  // first lookup is found by the second, and each lookup makes one request, hence two recorded
  // languages.
  EXPECT_STREQ(support_message_text(40, 0), "Kein Fehler");
  EXPECT_EQ(g_module.module_languages.size(), 2u);
}

TEST_F(GateSupportLookupTest, OnlyAFinalCrLfIsRemoved) {
  struct Row {
    const char* module;
    const char* expected;
  };
  // The rule takes off one CR LF pair at the very end and nothing else, so a lone CR or LF stays
  // and so does a pair inside the text. A module text of just CR LF becomes an empty string and
  // does not fall back to the built-in text.
  const Row rows[] = {
      {"text\r\n", "text"},
      {"text\n", "text\n"},
      {"text\r", "text\r"},
      {"two\r\nlines\r\n", "two\r\nlines"},
      {"\r\n", ""},
      {"x", "x"},
  };
  for (const Row& row : rows) {
    module_text(32, row.module);
    EXPECT_STREQ(support_message_text(32, 0), row.expected) << row.module;
  }
}

TEST_F(GateSupportLookupTest, PrintsModuleTextsAsDataWithALineFeed) {
  module_text(49, "100% %s %n %d\r\n");
  module_text(50, "lone line feed\n");
  EXPECT_EQ(printed(49, 0), "100% %s %n %d\n");
  // Two line feeds: the text's own, which stays because no CR precedes it, and the one that
  // printing adds.
  EXPECT_EQ(printed(50, 0), "lone line feed\n\n");
}

TEST_F(GateSupportLookupTest, FormatsALocalizedTextOnlyWhenItTakesTheSameArguments) {
  struct Row {
    const char* module;  // nullptr: no module text for entry 31
    const char* expected;
  };
  // The conversions must match the built-in text's single plain %d exactly. Even %5d and %x, which
  // also consume one int, are turned down, and the whole built-in text is then formatted with the
  // argument instead.
  const Row rows[] = {
      {nullptr, "StackWalk is terminated abnormally. Error code 5"},
      {"Abbruch, Code %d\r\n", "Abbruch, Code 5"},
      {"Abbruch, Code %s\r\n", "StackWalk is terminated abnormally. Error code 5"},
      {"Abbruch %d%n\r\n", "StackWalk is terminated abnormally. Error code 5"},
      {"Abbruch, Code %5d\r\n", "StackWalk is terminated abnormally. Error code 5"},
      {"Abbruch, Code %x\r\n", "StackWalk is terminated abnormally. Error code 5"},
      {"Abbruch %d %d\r\n", "StackWalk is terminated abnormally. Error code 5"},
  };
  for (const Row& row : rows) {
    // Drops the previous row's text, so that a row with nullptr really runs without one.
    g_module.module_texts.clear();
    if (row.module != nullptr) module_text(31, row.module);
    EXPECT_STREQ(support_message_text(31, 1, 5), row.expected) << row.expected;
    EXPECT_EQ(printed(31, 1, 5), std::string(row.expected) + "\n");
  }
}

TEST_F(GateSupportLookupTest, PrintingKeepsTheReturnedTextIntact) {
  const char* returned = support_message_text(27, 1, 7);
  // The pointer from the first call must survive a print that formats another entry with another
  // argument, so printing may not reuse the storage behind it.
  EXPECT_EQ(printed(31, 1, 9), "StackWalk is terminated abnormally. Error code 9\n");
  EXPECT_STREQ(returned, "Initialization of symbol handler failed. Error code 7");
}

TEST_F(GateSupportLookupTest, LongTextsAreCutToTheBuffer) {
  module_text(31, "%d " + std::string(600, 'x') + "\r\n");
  // With a count of 0 nothing is formatted: the %d stays in the text as two characters, and the
  // 603 characters before the CR LF are cut to leave room for the NUL.
  EXPECT_EQ(std::strlen(support_message_text(31, 0)), kSupportTextBufferSize - 1);
  // The cut text still takes one int; formatted, it would outgrow the buffer.
  const std::string formatted = support_message_text(31, 1, 12345);
  // Formatting turns the three characters "%d " into the six of "12345 ", so three more x's are
  // lost at the end and the length stays at the limit.
  EXPECT_EQ(formatted.size(), kSupportTextBufferSize - 1);
  EXPECT_EQ(formatted.substr(0, 8), "12345 xx");
}

}  // namespace
