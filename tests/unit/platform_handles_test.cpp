// The Linux file table: opening by name with the Windows dispositions and
// error codes, device names, file types, seeking, cutting, reading and
// writing, and descriptors that are closed.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform_scratch.h"

namespace {

namespace p = riroze::platform;
using platform_test::file_exists;
using platform_test::read_file;
using platform_test::ScratchDir;
using platform_test::write_file;

// The one native file table, which the tests below call through. It keeps a last error per thread,
// so a code has to be read on the thread that made the call.
const p::FileApi& f() { return p::native_files(); }

TEST(PlatformCreateFile, DispositionsOnExistingAndMissingFiles) {
  struct Case {
    uint32_t disposition;
    bool exists;
    bool opens;
    // 12345 is the value set before the call, so it stands here where a success must leave the
    // last error alone. Both "always" dispositions set it even on success: kAlreadyExists if the
    // file was there, kSuccess if it was created.
    uint32_t last_error;  // after the call
    // An empty string means a file that exists with no bytes, either new or cut to nothing, while
    // "old" means the content survived.
    const char* content;  // afterwards; null when there must be no file
  };
  const Case cases[] = {
      {p::DISPOSITION_CREATE_NEW, false, true, 12345, ""},
      {p::DISPOSITION_CREATE_NEW, true, false, p::err::kFileExists, "old"},
      {p::DISPOSITION_CREATE_ALWAYS, true, true, p::err::kAlreadyExists, ""},
      {p::DISPOSITION_CREATE_ALWAYS, false, true, p::err::kSuccess, ""},
      {p::DISPOSITION_OPEN_EXISTING, true, true, 12345, "old"},
      {p::DISPOSITION_OPEN_EXISTING, false, false, p::err::kFileNotFound, nullptr},
      {p::DISPOSITION_OPEN_ALWAYS, true, true, p::err::kAlreadyExists, "old"},
      {p::DISPOSITION_OPEN_ALWAYS, false, true, p::err::kSuccess, ""},
      {9, true, false, p::err::kInvalidParameter, "old"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh folder, which is also the current directory, so the relative name
    // cannot meet a file left by the case before.
    ScratchDir dir;
    if (c.exists) write_file("f.txt", "old");
    f().set_last_error(12345);
    const p::Handle h = f().create_file("f.txt", p::ACCESS_READ | p::ACCESS_WRITE, p::SHARE_READ, c.disposition);
    // Taken at once, since closing the handle and reading the file back below may change the last
    // error.
    const uint32_t code = f().get_last_error();
    SCOPED_TRACE("disposition " + std::to_string(c.disposition) + (c.exists ? " on an existing file" : " on none"));
    EXPECT_EQ(h != p::kInvalidHandle, c.opens);
    EXPECT_EQ(code, c.last_error);
    if (h != p::kInvalidHandle) {
      EXPECT_TRUE(f().close_handle(h));
    }
    EXPECT_EQ(read_file("f.txt"), c.content != nullptr ? c.content : "<missing>");
  }
}

TEST(PlatformCreateFile, FailuresGiveTheWindowsCodes) {
  ScratchDir dir;
  write_file("file.txt", "x");
  ASSERT_EQ(mkdir("adir", 0755), 0);
  struct Case {
    std::string name;
    uint32_t access, disposition, code;
  };
  // The kernel says ENOENT for a missing file, a missing folder on the way and an empty name
  // alike, yet only the first may give kFileNotFound. Linux also lets a folder be opened for
  // reading, so the refusal of "adir" has to come from the backend. The name of 300 bytes is over
  // the usual limit of 255 for one path component.
  const Case cases[] = {
      {"missing.txt", p::ACCESS_READ, p::DISPOSITION_OPEN_EXISTING, p::err::kFileNotFound},
      {"missing-dir/x.txt", p::ACCESS_READ, p::DISPOSITION_OPEN_EXISTING, p::err::kPathNotFound},
      {"missing-dir/x.txt", p::ACCESS_WRITE, p::DISPOSITION_CREATE_ALWAYS, p::err::kPathNotFound},
      {dir.path() + "/missing-dir/x.txt", p::ACCESS_WRITE, p::DISPOSITION_OPEN_ALWAYS, p::err::kPathNotFound},
      {"file.txt/x", p::ACCESS_READ, p::DISPOSITION_OPEN_EXISTING, p::err::kPathNotFound},
      {"adir", p::ACCESS_READ, p::DISPOSITION_OPEN_EXISTING, p::err::kAccessDenied},
      {"adir", p::ACCESS_WRITE, p::DISPOSITION_OPEN_ALWAYS, p::err::kAccessDenied},
      {"", p::ACCESS_READ, p::DISPOSITION_OPEN_EXISTING, p::err::kPathNotFound},
      {std::string(300, 'n'), p::ACCESS_READ, p::DISPOSITION_OPEN_EXISTING, p::err::kFilenameExcedRange},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a code left by the case before cannot pass for this one's.
    f().set_last_error(0);
    EXPECT_EQ(f().create_file(c.name.c_str(), c.access, p::SHARE_READ, c.disposition), p::kInvalidHandle)
        << c.name;
    EXPECT_EQ(f().get_last_error(), c.code) << c.name;
  }
  EXPECT_FALSE(file_exists("missing.txt"));
}

// Opening a file that only its owner may write, as another user (the test
// may run as root, who may write anything).
TEST(PlatformCreateFile, ReadOnlyFileOpenedForWritingIsAccessDenied) {
  ScratchDir dir;
  // The child may run as another user, who needs search permission on the folder to reach the file
  // at all. Without it the read below would fail too.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  write_file("ro.txt", "keep", 0444);
  // Giving up root with setuid cannot be undone, so it happens in a child and the test process
  // keeps its rights.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(200);
    const p::Handle h = f().create_file("ro.txt", p::ACCESS_WRITE, p::SHARE_READ, p::DISPOSITION_OPEN_EXISTING);
    // Opening the same file for reading must work, which shows that the refusal was about writing.
    // A successful open of an existing file leaves the last error as it was, so the code of the
    // failed write open is still there to report.
    const p::Handle r = f().create_file("ro.txt", p::ACCESS_READ, p::SHARE_READ, p::DISPOSITION_OPEN_EXISTING);
    // The child reports through its exit status: 200 to 202 name a step that went wrong, and
    // otherwise it is the Windows code, 5 for access denied, which fits in the eight bits of a
    // status. _exit keeps the child from running the test program's own exit work.
    _exit(h != p::kInvalidHandle ? 201 : r == p::kInvalidHandle ? 202 : static_cast<int>(f().get_last_error()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(p::err::kAccessDenied));
  EXPECT_EQ(read_file("ro.txt"), "keep");
}

TEST(PlatformCreateFile, DeviceNamesOpenDevicesAndNeverCreateFiles) {
  ScratchDir dir;
  ASSERT_EQ(mkdir("sub", 0755), 0);
  // Case, extension and folder play no part in recognising the name, and the folder need not
  // exist. With CREATE_ALWAYS a name that was missed would turn into a plain file, which the type
  // check and the last check of this test would show.
  for (const char* name : {"NUL", "nul", "NUL.txt", "sub/Nul.log", "missing-dir/nul"}) {
    const p::Handle h = f().create_file(name, p::ACCESS_WRITE, p::SHARE_READ, p::DISPOSITION_CREATE_ALWAYS);
    ASSERT_NE(h, p::kInvalidHandle) << name;
    EXPECT_EQ(f().file_type(h), p::FILE_KIND_CHAR) << name;
    uint32_t put = 0;
    EXPECT_TRUE(f().write_file(h, "gone", 4, &put));
    EXPECT_EQ(put, 4u);
    f().close_handle(h);
  }
  // Absent devices fail like missing files.
  struct Absent {
    const char* name;
    const char* device;
  };
  // Windows counts ports from 1 and Linux from 0, so LPT4 is /dev/lp3 and COM9 is /dev/ttyS8.
  // OPEN_ALWAYS would create a file for an ordinary name, so a failure here also shows that the
  // name was taken for a device.
  for (const Absent& a : {Absent{"LPT4", "/dev/lp3"}, Absent{"com9.txt", "/dev/ttyS8"}, Absent{"PRN", "/dev/lp0"}}) {
    // On a machine that has the device the open may succeed, so the case is left out there.
    if (file_exists(a.device)) continue;
    f().set_last_error(0);
    EXPECT_EQ(f().create_file(a.name, p::ACCESS_WRITE, p::SHARE_READ, p::DISPOSITION_OPEN_ALWAYS), p::kInvalidHandle)
        << a.name;
    EXPECT_EQ(f().get_last_error(), p::err::kFileNotFound) << a.name;
  }
  // The console's own names are devices only as whole names.
  const p::Handle file = f().create_file("CONOUT$.txt", p::ACCESS_WRITE, p::SHARE_READ, p::DISPOSITION_CREATE_ALWAYS);
  ASSERT_NE(file, p::kInvalidHandle);
  EXPECT_EQ(f().file_type(file), p::FILE_KIND_DISK);
  f().close_handle(file);
  EXPECT_TRUE(file_exists("CONOUT$.txt"));
  EXPECT_FALSE(file_exists("NUL") || file_exists("nul") || file_exists("NUL.txt") || file_exists("sub/Nul.log") ||
               file_exists("LPT4") || file_exists("com9.txt") || file_exists("PRN"));
}

TEST(PlatformHandles, FileTypes) {
  ScratchDir dir;
  write_file("f.txt", "x");
  int fds[2], sockets[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const int regular = open("f.txt", O_RDONLY);
  const int null_device = open("/dev/null", O_RDONLY);
  const int folder = open(".", O_RDONLY | O_DIRECTORY);
  struct Case {
    int fd;
    p::FileType type;
  };
  // A handle's value is the descriptor number itself, so descriptors opened by the test go
  // straight in. Sockets count as pipes, and a folder has no kind of its own.
  for (const Case& c : {Case{regular, p::FILE_KIND_DISK}, Case{null_device, p::FILE_KIND_CHAR},
                        Case{fds[0], p::FILE_KIND_PIPE}, Case{fds[1], p::FILE_KIND_PIPE},
                        Case{sockets[0], p::FILE_KIND_PIPE}, Case{folder, p::FILE_KIND_UNKNOWN}}) {
    f().set_last_error(777);
    EXPECT_EQ(f().file_type(c.fd), c.type) << c.fd;
    // FILE_KIND_UNKNOWN is also the answer for a bad handle. The last error tells the two apart:
    // kSuccess for a valid descriptor of no known kind, kInvalidHandleError for a closed one.
    if (c.type == p::FILE_KIND_UNKNOWN) {
      EXPECT_EQ(f().get_last_error(), p::err::kSuccess);
    }
  }
  for (int fd : {regular, null_device, folder, fds[0], fds[1], sockets[0], sockets[1]}) close(fd);
}

TEST(PlatformHandles, ClosedDescriptorsAreInvalidHandles) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  // The number stays unused as long as nothing opens a descriptor before the calls below; a new
  // one would take the lowest free number and make the handle valid again.
  const p::Handle h = fds[0];
  char buf[4];
  uint32_t n = 0;
  struct Call {
    const char* name;
    bool ok;
  };
  // The calls run in the order written while the array is being filled, so the last error checked
  // after the loop is that of the final entry.
  const Call calls[] = {
      {"read", f().read_file(h, buf, 4, &n)},
      {"write", f().write_file(h, "x", 1, &n)},
      {"seek", f().set_file_pointer(h, 0, p::SEEK_FROM_BEGIN, nullptr)},
      {"cut", f().set_end_of_file(h)},
      {"close", f().close_handle(h)},
      {"type", f().file_type(h) != p::FILE_KIND_UNKNOWN},
      {"invalid value", f().write_file(p::kInvalidHandle, "x", 1, &n)},
  };
  for (const Call& c : calls) EXPECT_FALSE(c.ok) << c.name;
  EXPECT_EQ(f().get_last_error(), p::err::kInvalidHandleError);
  f().set_last_error(0);
  EXPECT_FALSE(f().read_file(h, buf, 4, &n));
  EXPECT_EQ(f().get_last_error(), p::err::kInvalidHandleError);

  // A standard descriptor that is closed is no standard handle. The start's
  // answer for descriptors 0 to 2 is kept until the run-time layer closes one.
  const int saved = dup(0);
  ASSERT_TRUE(f().close_handle(0));
  const p::Handle in = f().std_handle(p::STD_INPUT);
  // Handle and code are saved first and checked only after descriptor 0 is back, so a failed check
  // cannot leave the later tests without standard input.
  const uint32_t code = f().get_last_error();
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(in, p::kInvalidHandle);
  EXPECT_EQ(code, p::err::kInvalidHandleError);
  // With descriptor 0 open again the answer is 0 once more, so the failure is not remembered.
  EXPECT_EQ(f().std_handle(p::STD_INPUT), 0);
}

TEST(PlatformHandles, SeekCutAndReadToTheEnd) {
  ScratchDir dir;
  const p::Handle h = f().create_file("f.txt", p::ACCESS_READ | p::ACCESS_WRITE, p::SHARE_READ,
                                      p::DISPOSITION_CREATE_ALWAYS);
  ASSERT_NE(h, p::kInvalidHandle);
  uint32_t n = 0;
  ASSERT_TRUE(f().write_file(h, "0123456789", 10, &n));
  int64_t at = -1;
  // Ten bytes written leave the position at 10, and 10 - 6 = 4. The cut below takes place at the
  // current position, which leaves "0123".
  ASSERT_TRUE(f().set_file_pointer(h, -6, p::SEEK_FROM_CURRENT, &at));
  EXPECT_EQ(at, 4);
  ASSERT_TRUE(f().set_end_of_file(h));
  EXPECT_EQ(read_file("f.txt"), "0123");
  ASSERT_TRUE(f().set_file_pointer(h, 0, p::SEEK_FROM_END, &at));
  EXPECT_EQ(at, 4);  // the position stays where the file now ends

  ASSERT_TRUE(f().set_file_pointer(h, 1, p::SEEK_FROM_BEGIN, nullptr));
  char buf[16] = {};
  ASSERT_TRUE(f().read_file(h, buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "123");
  // A value no read could return here, so the 0 below must have been stored by the call.
  n = 99;
  EXPECT_TRUE(f().read_file(h, buf, sizeof buf, &n));  // end of file: success with nothing
  EXPECT_EQ(n, 0u);

  struct Bad {
    int64_t distance;
    uint32_t method;
    uint32_t code;
  };
  // The file is 4 bytes long, so -5 from the end would land at -1, as does -1 from the beginning.
  // 7 is none of the seek methods.
  for (const Bad& b : {Bad{-1, p::SEEK_FROM_BEGIN, p::err::kNegativeSeek}, Bad{-5, p::SEEK_FROM_END, p::err::kNegativeSeek},
                       Bad{0, 7, p::err::kInvalidParameter}}) {
    EXPECT_FALSE(f().set_file_pointer(h, b.distance, b.method, &at));
    EXPECT_EQ(f().get_last_error(), b.code);
  }
  EXPECT_TRUE(f().close_handle(h));

  // A handle for reading only cannot cut the file.
  const p::Handle r = f().create_file("f.txt", p::ACCESS_READ, p::SHARE_READ, p::DISPOSITION_OPEN_EXISTING);
  EXPECT_FALSE(f().set_end_of_file(r));
  EXPECT_EQ(f().get_last_error(), p::err::kAccessDenied);
  EXPECT_EQ(read_file("f.txt"), "0123");
  f().close_handle(r);
}

TEST(PlatformHandles, OnlyADescriptorOpenedForAppendingWritesAtTheEnd) {
  ScratchDir dir;
  write_file("f.txt", "old\n");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const p::Handle by_name = f().create_file("f.txt", p::ACCESS_READ | p::ACCESS_WRITE, p::SHARE_READ,
                                            p::DISPOSITION_OPEN_ALWAYS);
  struct Case {
    const char* what;
    int fd;
    bool at_end;
  };
  // The answer follows the O_APPEND flag of the descriptor, not its access mode or whether the
  // file has content. Opening by name does not set the flag, even with OPEN_ALWAYS on an existing
  // file. 999 stands for a number that is not open, so the loop does not close it.
  const Case cases[] = {
      {">> f", open("f.txt", O_WRONLY | O_APPEND), true},
      {">> f, read and write", open("f.txt", O_RDWR | O_APPEND), true},
      {"> f", open("f.txt", O_WRONLY), false},
      {"1<> f", open("f.txt", O_RDWR), false},
      {"opened by name", static_cast<int>(by_name), false},
      {"a pipe", fds[1], false},
      {"closed", 999, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f().writes_at_end(c.fd), c.at_end) << c.what;
    if (c.fd != 999) close(c.fd);
  }
  close(fds[0]);
}

TEST(PlatformHandles, PipesCannotSeekAndEndQuietly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Even a move by nothing, which on a file just asks for the position, fails on a pipe.
  EXPECT_FALSE(f().set_file_pointer(fds[0], 0, p::SEEK_FROM_CURRENT, nullptr));
  EXPECT_EQ(f().get_last_error(), p::err::kSeekOnDevice);
  // Not the access denied that a read-only file gives: a pipe's refusal to be cut has to be told
  // apart from a missing right to write.
  EXPECT_FALSE(f().set_end_of_file(fds[1]));
  EXPECT_EQ(f().get_last_error(), p::err::kSeekOnDevice);

  uint32_t n = 0;
  ASSERT_TRUE(f().write_file(fds[1], "last", 4, &n));
  // The writing end is closed before the reads. The 4 bytes already in the pipe still arrive, and
  // the read after them finds the end instead of waiting for more.
  close(fds[1]);
  char buf[8];
  ASSERT_TRUE(f().read_file(fds[0], buf, sizeof buf, &n));
  EXPECT_EQ(n, 4u);
  n = 99;
  EXPECT_TRUE(f().read_file(fds[0], buf, sizeof buf, &n));  // the writer has gone: 0 bytes
  EXPECT_EQ(n, 0u);
  close(fds[0]);

  // The reader has gone: the write fails with "broken pipe" and the process lives.
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  // Such a write raises SIGPIPE, whose default action would end the whole test program, so getting
  // past this call is part of the check.
  EXPECT_FALSE(f().write_file(fds[1], "lost", 4, &n));
  EXPECT_EQ(f().get_last_error(), p::err::kBrokenPipe);
  close(fds[1]);
}

// It does nothing but has to exist: an ignored signal would not interrupt the read, and the
// default action of SIGUSR2 would end the process.
void on_signal(int) {}

// A read cut short by a signal that was installed without SA_RESTART fails
// with "operation aborted": the way for another thread to stop a waiting read.
TEST(PlatformHandles, InterruptedReadIsAborted) {
  // Zeroed, so the flags hold no SA_RESTART. With it the kernel would start the read again and the
  // reader would never return.
  struct sigaction action = {};
  action.sa_handler = on_signal;
  struct sigaction old_action;
  ASSERT_EQ(sigaction(SIGUSR2, &action, &old_action), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Starts as the wrong answer, so the test fails unless the read reports a failure. The reader
  // writes ok and code without a lock, and the main thread looks at them only after the join.
  bool ok = true;
  uint32_t code = 0;
  std::atomic<bool> reading{false};
  std::thread reader([&] {
    char buf[8];
    uint32_t n = 0;
    reading = true;
    ok = f().read_file(fds[0], buf, sizeof buf, &n);
    // Fetched inside the reader, since the main thread has a last error of its own. EINTR becomes
    // 995, operation aborted.
    code = f().get_last_error();
  });
  while (!reading) usleep(100);
  // The flag goes up just before the read, so this pause gives the reader time to block in it. A
  // signal handled earlier would have no read to cut short, and the pipe, open at both ends and
  // empty, would keep the reader waiting.
  usleep(20000);
  // Sent to the reader itself; a signal sent to the process could be handled by another thread and
  // leave the read undisturbed.
  pthread_kill(reader.native_handle(), SIGUSR2);
  reader.join();
  sigaction(SIGUSR2, &old_action, nullptr);
  close(fds[0]);
  close(fds[1]);
  EXPECT_FALSE(ok);
  EXPECT_EQ(code, p::err::kOperationAborted);
}

}  // namespace
