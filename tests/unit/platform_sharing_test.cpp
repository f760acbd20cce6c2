// The sharing modes of the Linux backend's CreateFileA: the Windows rule that
// a second open stands only when each open's sharing allows the other's
// access, a cut that waits for that rule, and marks that go with the handle.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform_scratch.h"

namespace {

namespace p = riroze::platform;
using platform_test::ScratchDir;

const p::FileApi& f() { return p::native_files(); }

constexpr uint32_t R = p::ACCESS_READ;
constexpr uint32_t W = p::ACCESS_WRITE;
constexpr uint32_t SR = p::SHARE_READ;
constexpr uint32_t SW = p::SHARE_WRITE;

TEST(PlatformSharing, SecondOpenStandsOnlyWhenBothSharingsAllowIt) {
  struct Case {
    uint32_t first_access, first_share, second_access, second_share;
    bool stands;
  };
  const Case cases[] = {
      // A unit's file (read and write, shared for reading) and a second writer.
      {R | W, SR, R | W, SR, false},
      // ... the fall-back of that second open: reading, sharing both ways.
      {R | W, SR, R, SR | SW, true},
      // A reader that shares reading only keeps writers out, but not readers.
      {R, SR, R | W, SR, false},
      {R, SR, R, SR, true},
      {R, SR | SW, R | W, SR, true},
      // Write access alone (no read access on the handle).
      {W, SR, W, SR, false},
      {W, SR | SW, W, SR | SW, true},
      {W, SR, R, SR | SW, true},
      // Sharing nothing keeps every other open out.
      {R, 0, R, SR | SW, false},
      {R | W, SR | SW, R, 0, false},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_access << "/" << c.first_share << " then "
                                    << c.second_access << "/" << c.second_share);
    const p::Handle first = f().create_file("f.txt", c.first_access, c.first_share,
                                            p::DISPOSITION_OPEN_ALWAYS);
    ASSERT_NE(first, p::kInvalidHandle);
    const p::Handle second = f().create_file("f.txt", c.second_access, c.second_share,
                                             p::DISPOSITION_OPEN_EXISTING);
    EXPECT_EQ(c.stands, second != p::kInvalidHandle);
    if (second != p::kInvalidHandle) {
      f().close_handle(second);
    } else {
      EXPECT_EQ(p::err::kSharingViolation, f().get_last_error());
    }
    f().close_handle(first);
  }
}

TEST(PlatformSharing, ClosingReleasesAndARefusedReplaceCutsNothing) {
  ScratchDir dir;
  platform_test::write_file("f.txt", "kept");
  const p::Handle first = f().create_file("f.txt", R | W, SR, p::DISPOSITION_OPEN_EXISTING);
  ASSERT_NE(first, p::kInvalidHandle);
  EXPECT_EQ(p::kInvalidHandle, f().create_file("f.txt", R | W, SR, p::DISPOSITION_CREATE_ALWAYS));
  EXPECT_EQ(p::err::kSharingViolation, f().get_last_error());
  EXPECT_EQ("kept", platform_test::read_file("f.txt"));
  f().close_handle(first);
  const p::Handle again = f().create_file("f.txt", R | W, SR, p::DISPOSITION_CREATE_ALWAYS);
  ASSERT_NE(again, p::kInvalidHandle);
  EXPECT_EQ(p::err::kAlreadyExists, f().get_last_error());
  EXPECT_EQ("", platform_test::read_file("f.txt"));
  f().close_handle(again);
}

}  // namespace
