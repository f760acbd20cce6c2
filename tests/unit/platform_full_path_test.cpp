// The Linux full path of a name: the current directory and the name joined
// and folded on the text alone, with the Windows call's return convention.
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform_scratch.h"

namespace {

namespace p = riroze::platform;

std::string full_path(const char* name) {
  char out[4096];
  const uint32_t len = p::native_files().full_path_name(name, sizeof out, out);
  return len == 0 || len >= sizeof out ? "<failed>" : std::string(out, len);
}

TEST(PlatformFullPath, FoldsDotsOnTheTextAlone) {
  platform_test::ScratchDir dir;
  const std::string cwd = dir.path();
  const std::string parent = cwd.substr(0, cwd.rfind('/'));
  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"a.txt", cwd + "/a.txt"},
      {"./a.txt", cwd + "/a.txt"},
      {"missing/../a.txt", cwd + "/a.txt"},  // no folder needs to exist
      {"../a.txt", parent + "/a.txt"},
      {"a//b/./c", cwd + "/a/b/c"},
      {".", cwd},
      {"..", parent},
      {"sub/", cwd + "/sub/"},  // a trailing separator stays
      {"/abs/./x/../y", "/abs/y"},
      {"/..", "/"},
      {"/../../x", "/x"},
      {"/", "/"},
      {"a b/ c", cwd + "/a b/ c"},
  };
  for (const Case& c : cases) EXPECT_EQ(full_path(c.name), c.expected) << c.name;
}

TEST(PlatformFullPath, SymbolicLinksAreNotResolved) {
  platform_test::ScratchDir dir;
  ASSERT_EQ(mkdir("real", 0755), 0);
  ASSERT_EQ(symlink("real", "link"), 0);
  EXPECT_EQ(full_path("link/../x"), dir.path() + "/x");
  EXPECT_EQ(full_path("link/f"), dir.path() + "/link/f");
}

TEST(PlatformFullPath, AnswersTheSizeNeededWhenTheBufferIsShort) {
  platform_test::ScratchDir dir;
  const std::string expected = dir.path() + "/name";
  const uint32_t len = static_cast<uint32_t>(expected.size());
  char out[512];
  std::memset(out, '#', sizeof out);
  // Exactly the length: no room for the NUL, so the size with the NUL comes back
  // and the buffer is left alone.
  EXPECT_EQ(p::native_files().full_path_name("name", len, out), len + 1);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(p::native_files().full_path_name("name", 0, nullptr), len + 1);
  EXPECT_EQ(p::native_files().full_path_name("name", len + 1, out), len);
  EXPECT_EQ(std::string(out), expected);
}

TEST(PlatformFullPath, EmptyNameFails) {
  char out[64];
  EXPECT_EQ(p::native_files().full_path_name("", sizeof out, out), 0u);
  EXPECT_EQ(p::native_files().get_last_error(), p::err::kInvalidName);
}

}  // namespace
