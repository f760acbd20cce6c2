// append_traceback on the real stack of this test: the frames of the walk
// itself, of this program's image and of the system library, innermost first.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/diagnostics.h"
#include "platform/stack.h"
#include "support/fake_environment.h"

namespace {

// Walks the live stack of the test process and checks the text table, the visitor's control over
// the walk and the image lookup by address. lines_of splits the report at line feeds, so a
// carriage return before one stays at the end of its line. The address of lines_of then serves the
// last test as a code address that lies in this executable.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(TracebackWalk, BriefTableOfTheCurrentThread) {
  test_support::FakeEnvironment env;  // no verbose variable set
  std::vector<char> buffer(riroze::kReportBufferSize, '\0');
  std::strcpy(buffer.data(), "riroze: error (140): floating inexact\r\n");
  riroze::append_traceback(nullptr, buffer.data());
  const std::vector<std::string> lines = lines_of(buffer.data());
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "riroze: error (140): floating inexact\r");
  EXPECT_EQ(lines[1],
            "Image              PC                Routine            Line        Source             ");
  // The first frame is the walk's own routine, in this program's image.
  EXPECT_EQ(lines[2].substr(0, 19), "riroze_unit_tests  ");
  // Columns 0 to 18 hold the image name and 19 to 34 sixteen hex digits, so the text after the
  // address starts at 35.
  EXPECT_EQ(lines[2].substr(35), "  Unknown               Unknown  Unknown");
  for (std::size_t i = 2; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 75u) << lines[i];  // 69 bytes with the line feed, plus "Unknown"
    EXPECT_EQ(lines[i].find_first_not_of("0123456789ABCDEF", 19), 35u) << lines[i];
  }
  bool system_library = false;
  for (const std::string& line : lines) system_library |= line.rfind("libc.so", 0) == 0;
  EXPECT_TRUE(system_library);
}

TEST(TracebackWalk, VisitorCanStopTheWalk) {
  int frames = 0;
  const int status = riroze::platform::walk_stack(
      nullptr,
      [](const riroze::platform::StackFrame& frame, void* arg) {
        // The lambda captures nothing, so the frame count travels through arg. The second visit
        // returns VISIT_OVERFLOW, which must end the walk with the count at 2.
        ++*static_cast<int*>(arg);
        EXPECT_NE(frame.pc.offset, 0u);
        EXPECT_EQ(frame.pc.mode, riroze::platform::ADDRESS_MODE_FLAT);
        return *static_cast<int*>(arg) == 2 ? int{riroze::platform::VISIT_OVERFLOW}
                                           : int{riroze::platform::VISIT_CONTINUE};
      },
      &frames);
  EXPECT_EQ(status, riroze::platform::WALK_OVERFLOW);
  EXPECT_EQ(frames, 2);
}

TEST(TracebackWalk, ImagesWithoutTraceSection) {
  riroze::platform::TraceSection section;
  EXPECT_FALSE(riroze::platform::trace_section_of(
      reinterpret_cast<uint64_t>(&lines_of), &section));
  char name[64];
  riroze::platform::image_name_of(reinterpret_cast<uint64_t>(&lines_of), name, sizeof name);
  EXPECT_STREQ(name, "riroze_unit_tests");
  // Address 8 lies in no image. The buffer still holds the name from the call before, so the empty
  // result shows that a failed lookup overwrites it.
  riroze::platform::image_name_of(8, name, sizeof name);
  EXPECT_STREQ(name, "");
}

}  // namespace
