// The Linux backend's errors: errno mapped to Windows codes, and the system
// text of a code being the text of the errno that produced it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/posix/posix_io.h"
#include "platform/process.h"
#include "platform_scratch.h"

namespace {

namespace p = riroze::platform;

TEST(PlatformErrnoMapping, EveryErrnoGetsItsWindowsCode) {
  struct Case {
    int e;
    uint32_t code;
  };
  const Case cases[] = {
      {ENOENT, 2},   {ENOTDIR, 3},   {EMFILE, 4},   {ENFILE, 4},     {EACCES, 5},       {EPERM, 5},
      {EISDIR, 5},   {EBADF, 6},     {ENOMEM, 8},   {EROFS, 19},     {ENXIO, 20},       {ENODEV, 20},
      {ETXTBSY, 32}, {EEXIST, 80},   {EINVAL, 87},  {EPIPE, 109},    {ECONNRESET, 109}, {ENOSPC, 112},
      {EDQUOT, 112}, {EFBIG, 112},   {ESPIPE, 132}, {ELOOP, 161},    {ENAMETOOLONG, 206}, {EINTR, 995},
      {EIO, 1117},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(p::posix::windows_error_from_errno(c.e, 30), c.code) << std::strerror(c.e);
  }
  // No closer match: the caller's choice.
  EXPECT_EQ(p::posix::windows_error_from_errno(EAGAIN, 30), 30u);
  EXPECT_EQ(p::posix::windows_error_from_errno(EAGAIN, 29), 29u);
}

TEST(PlatformErrnoMapping, SystemTextIsTheTextOfTheErrnoBehindTheCode) {
  platform_test::ScratchDir dir;
  const p::FileApi& f = p::native_files();
  ASSERT_EQ(f.create_file("missing.txt", p::ACCESS_READ, p::SHARE_READ, p::DISPOSITION_OPEN_EXISTING),
            p::kInvalidHandle);
  ASSERT_EQ(f.get_last_error(), p::err::kFileNotFound);

  char text[1024];
  const std::size_t len = p::system_error_text(p::err::kFileNotFound, text, sizeof text);
  const std::string expected = std::string(std::strerror(ENOENT)) + "\r\n";
  EXPECT_EQ(std::string(text, len), expected);
  EXPECT_EQ(text[len], '\0');

  // Cut to fit, still NUL-terminated.
  char small[5];
  EXPECT_EQ(p::system_error_text(p::err::kFileNotFound, small, sizeof small), 4u);
  EXPECT_EQ(std::string(small), expected.substr(0, 4));

  // The same code from another errno now reads as that errno: cutting a file
  // open for reading only is "access denied" from EINVAL or EBADF.
  platform_test::write_file("ro.txt", "data");
  const p::Handle h = f.create_file("ro.txt", p::ACCESS_READ, p::SHARE_READ, p::DISPOSITION_OPEN_EXISTING);
  ASSERT_NE(h, p::kInvalidHandle);
  errno = 0;
  ASSERT_FALSE(f.set_end_of_file(h));
  ASSERT_EQ(f.get_last_error(), p::err::kAccessDenied);
  const std::size_t denied = p::system_error_text(p::err::kAccessDenied, text, sizeof text);
  const std::string einval = std::string(std::strerror(EINVAL)) + "\r\n";
  const std::string ebadf = std::string(std::strerror(EBADF)) + "\r\n";
  EXPECT_TRUE(std::string(text, denied) == einval || std::string(text, denied) == ebadf) << text;
  f.close_handle(h);
}

TEST(PlatformErrnoMapping, CodesNeverProducedHaveNoText) {
  char text[64] = "untouched";
  // The backend never produces "not supported", whatever has failed before.
  EXPECT_EQ(p::system_error_text(p::err::kNotSupported, text, sizeof text), 0u);
  EXPECT_EQ(p::system_error_text(70000, text, sizeof text), 0u);
  EXPECT_EQ(p::system_error_text(p::err::kFileNotFound, text, 0), 0u);
}

TEST(PlatformErrnoMapping, LastErrorBelongsToTheThread) {
  const p::FileApi& f = p::native_files();
  f.set_last_error(1234);
  uint32_t seen_there = 99;
  std::thread other([&] {
    seen_there = f.get_last_error();
    f.set_last_error(77);
  });
  other.join();
  EXPECT_EQ(seen_there, 0u);
  EXPECT_EQ(f.get_last_error(), 1234u);
}

}  // namespace
