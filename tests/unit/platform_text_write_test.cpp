// The Linux writers: every LF sent as CR LF, writes that took part of the
// bytes continued, interrupted writes retried, and the standard streams and
// file appends built on them.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/posix/posix_io.h"
#include "platform/streams.h"
#include "platform/text_mode.h"
#include "platform_scratch.h"
#include "units/records/record_write.h"

namespace {

namespace p = riroze::platform;

// What the writer of a console's bytes knows of them: any bytes (text), a
// record with a spare byte behind it, or such a record known to be one line.
enum ConsoleForm : uint32_t { CONSOLE_TEXT, CONSOLE_RECORD, CONSOLE_LINE };

// A console's bytes in `form` as a unit writes them: text mode in the core,
// then the native text-mode descriptor, descriptor 1, and the unit's handle
// `h` when that fails; true when everything went out.
bool console_bytes(p::Handle h, char* data, uint32_t len, uint32_t form, uint32_t* put) {
  if (form == CONSOLE_TEXT) return riroze::write_console_text(p::native_files(), h, data, len, put);
  *put = 0;
  if (len == 0) return true;
  if (!riroze::write_console_record(p::native_files(), h, data, len, form == CONSOLE_LINE)) return false;
  *put = len;
  return true;
}

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Puts a pipe in the place of descriptor `fd` until destroyed; what was
// written is read with `take` once the descriptor is back.
class Capture {
 public:
  explicit Capture(int fd) : fd_(fd) {
    saved_ = dup(fd);
    (void)!pipe(pipe_);
    fcntl(pipe_[0], F_SETPIPE_SZ, 1 << 20);
    dup2(pipe_[1], fd);
    close(pipe_[1]);
  }
  std::string take() {
    restore();
    return platform_test::drain(pipe_[0]);
  }
  // What has arrived so far, without waiting.
  std::string peek() {
    std::string data;
    const int flags = fcntl(pipe_[0], F_GETFL);
    fcntl(pipe_[0], F_SETFL, flags | O_NONBLOCK);
    char buf[65536];
    for (ssize_t n; (n = read(pipe_[0], buf, sizeof buf)) > 0;) data.append(buf, static_cast<size_t>(n));
    fcntl(pipe_[0], F_SETFL, flags);
    return data;
  }
  ~Capture() {
    restore();
    close(pipe_[0]);
  }

 private:
  void restore() {
    if (saved_ >= 0) {
      dup2(saved_, fd_);
      close(saved_);
      saved_ = -1;
    }
  }
  int fd_;
  int saved_;
  int pipe_[2];
};

// The native console write of `len` bytes in `form`, to descriptor 1 in text
// mode, with descriptor 1 as the unit's handle too, as a console's unit has
// it; true when everything went out.
bool console_write(const char* data, std::size_t len, uint32_t form = CONSOLE_TEXT) {
  uint32_t put = 0;
  const bool ok = console_bytes(1, const_cast<char*>(data), static_cast<uint32_t>(len), form, &put);
  if (ok) {
    EXPECT_EQ(put, len);
  }
  return ok;
}

TEST(PlatformTextWrite, EveryLineFeedBecomesCarriageReturnLineFeed) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"\n", "\r\n"},
      {"a\nb", "a\r\nb"},
      {"\r\n", "\r\r\n"},  // text mode does not look behind: CR LF becomes CR CR LF
      {"\n\n", "\r\n\r\n"},
      {std::string(4095, 'x') + "\n" + "y", std::string(4095, 'x') + "\r\n" + "y"},  // LF at the buffer's end
      {std::string(4093, 'x') + "\n", std::string(4093, 'x') + "\r\n"},  // the longest record in one piece
      {std::string(4094, 'x') + "\n", std::string(4094, 'x') + "\r\n"},
      {std::string(4094, 'x'), std::string(4094, 'x')},
      {std::string(4097, 'x'), std::string(4097, 'x')},
      {"ab\ncd\n", "ab\r\ncd\r\n"},
      {std::string(5000, '\n'), with_crlf(std::string(5000, '\n'))},
      {std::string("a\0b\n", 4), std::string("a\0b\r\n", 5)},
  };
  for (const Case& c : cases) {
    Capture out(1);
    ASSERT_TRUE(console_write(c.in.data(), c.in.size()));
    EXPECT_EQ(out.take(), c.out) << "input of " << c.in.size() << " bytes";
  }
}

// A descriptor write that takes at most 3 bytes and is interrupted before
// every other write; counts its calls.
std::atomic<int> g_raw_calls{0};
ssize_t stingy_write(int fd, const void* data, size_t len) {
  const int call = g_raw_calls.fetch_add(1);
  if (call % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  return write(fd, data, len < 3 ? len : 3);
}

// Writes 5 bytes, then the disk is full.
ssize_t filling_write(int fd, const void* data, size_t len) {
  if (g_raw_calls.fetch_add(1) == 0) return write(fd, data, len < 5 ? len : 5);
  errno = ENOSPC;
  return -1;
}

// A descriptor write that takes at most 3 bytes a call, never interrupted.
ssize_t trickle_write(int fd, const void* data, size_t len) {
  g_raw_calls.fetch_add(1);
  return write(fd, data, len < 3 ? len : 3);
}

ssize_t counting_write(int fd, const void* data, size_t len) {
  g_raw_calls.fetch_add(1);
  return write(fd, data, len);
}

// A file that takes at most g_room bytes in all, refusing whole any write
// that would pass that (as the backend refuses a write past the file-size
// limit): EFBIG.
std::atomic<size_t> g_room{0};
ssize_t limited_write(int fd, const void* data, size_t len) {
  g_raw_calls.fetch_add(1);
  if (len > g_room.load()) {
    errno = EFBIG;
    return -1;
  }
  g_room.fetch_sub(len);
  return write(fd, data, len);
}

struct RawWriteScope {
  explicit RawWriteScope(p::posix::RawWrite fn) {
    g_raw_calls = 0;
    p::posix::set_raw_write(fn);
  }
  ~RawWriteScope() { p::posix::set_raw_write(nullptr); }
};

TEST(PlatformTextWrite, ShortAndInterruptedWritesAreContinued) {
  const std::string text = "record one\nrecord two\n";
  {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    RawWriteScope scope(&stingy_write);
    uint32_t put = 0;
    EXPECT_TRUE(p::native_files().write_file(fds[1], text.data(), static_cast<uint32_t>(text.size()), &put));
    EXPECT_EQ(put, text.size());
    close(fds[1]);
    EXPECT_EQ(platform_test::drain(fds[0]), text);
    close(fds[0]);
  }
  {
    Capture out(1);
    RawWriteScope scope(&stingy_write);
    EXPECT_TRUE(console_write(text.data(), text.size()));
    EXPECT_EQ(out.take(), with_crlf(text));
  }
  {
    Capture err(2);
    RawWriteScope scope(&stingy_write);
    p::stderr_stream_write(text.data(), text.size());
    EXPECT_EQ(err.take(), with_crlf(text));
  }
}

TEST(PlatformTextWrite, EveryShortWriteIsContinuedWhereItStopped) {
  // 23 bytes: eight writes, each taking the next 3 bytes (2 the last time).
  const std::string text = "abcdefghijklmnopqrstuvw";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    RawWriteScope scope(&trickle_write);
    uint32_t put = 0;
    EXPECT_TRUE(p::native_files().write_file(fds[1], text.data(), static_cast<uint32_t>(text.size()), &put));
    EXPECT_EQ(put, text.size());
    EXPECT_EQ(g_raw_calls.load(), 8);
  }
  close(fds[1]);
  EXPECT_EQ(platform_test::drain(fds[0]), text);
  close(fds[0]);

  // The text-mode writes of a record: converted in a buffer, and in place,
  // found to be a line or known as one.
  std::string record = text + "\n";
  record.push_back('#');  // the byte behind the record, which the in-place write may use
  Capture out(1);
  {
    RawWriteScope scope(&trickle_write);
    EXPECT_TRUE(console_write(record.data(), text.size() + 1, CONSOLE_TEXT));
    EXPECT_TRUE(console_write(record.data(), text.size() + 1, CONSOLE_RECORD));
    uint32_t put = 0;
    EXPECT_TRUE(console_bytes(1, record.data(), static_cast<uint32_t>(text.size() + 1), CONSOLE_LINE, &put));
    EXPECT_EQ(put, text.size() + 1);
  }
  EXPECT_EQ(out.take(), text + "\r\n" + text + "\r\n" + text + "\r\n");
  EXPECT_EQ(record, text + "\n#");
}

TEST(PlatformTextWrite, AFailureAfterPartOfTheBytesReportsWhatWentOut) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    RawWriteScope scope(&filling_write);
    uint32_t put = 99;
    EXPECT_FALSE(p::native_files().write_file(fds[1], "0123456789", 10, &put));
    EXPECT_EQ(put, 5u);
    EXPECT_EQ(p::native_files().get_last_error(), p::err::kDiskFull);
  }
  close(fds[1]);
  EXPECT_EQ(platform_test::drain(fds[0]), "01234");
  close(fds[0]);

  Capture out(1);
  bool ok = true;
  {
    RawWriteScope scope(&filling_write);
    ok = console_write("0123\n56789\n", 11);
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(p::native_files().get_last_error(), p::err::kDiskFull);
  EXPECT_EQ(out.take(), "0123\r");
}

TEST(PlatformTextWrite, AReportRefusedPartWayKeepsEachWholeLineThatFitsOnce) {
  // A report of 9,000 bytes of text goes out in writes of whole lines of
  // less than 4 KiB; one line is longer than that and goes out in pieces.
  std::string report;
  for (int i = 0; report.size() < 9000; ++i) report += "line " + std::to_string(i) + std::string(90, '.') + "\n";
  const std::size_t twenty_lines = report.find("line 20.");
  const std::string with_long =
      report.substr(0, twenty_lines) + std::string(5000, 'L') + "\n" + report.substr(twenty_lines);
  const std::string converted = with_crlf(report);
  struct Case {
    const std::string* text;
    size_t room;
  };
  for (const Case& c : {Case{&report, 300}, Case{&report, 4200}, Case{&report, 5120}, Case{&report, 6144},
                        Case{&report, 7168}, Case{&report, converted.size()}, Case{&with_long, 3000},
                        Case{&with_long, 6000}, Case{&with_long, 9000}}) {
    SCOPED_TRACE(testing::Message() << "room " << c.room << (c.text == &with_long ? ", a long line" : ""));
    const std::string whole = with_crlf(*c.text);
    Capture err(2);
    {
      RawWriteScope scope(&limited_write);
      g_room = c.room;
      p::stderr_stream_write(c.text->data(), c.text->size());
    }
    const std::string held = err.take();
    EXPECT_EQ(whole.substr(0, held.size()), held);
    EXPECT_LE(held.size(), c.room);
    if (held.empty() || held.back() == '\n') {
      // Whole lines, as many as fit: the next one would not have.
      if (held.size() < whole.size()) {
        EXPECT_GT(whole.find('\n', held.size()) + 1, c.room);
      }
    } else {
      // Only a line longer than the converter's buffer goes out in part.
      const std::size_t start = whole.rfind('\n', held.size() - 1) + 1;
      EXPECT_GT(whole.find('\n', start) - start, 4096u);
    }
  }
}

TEST(PlatformTextWrite, ARecordGoesOutInOneWrite) {
  // Two line ends, one at the end only, none; either side of the length where
  // a record with its line end last leaves the small converter for the large
  // one; and the longest that still fits the converter's buffer whole.
  for (const std::string& record :
       {std::string(120, 'r') + "\n" + std::string(60, 's') + "\n", std::string(60, 's') + "\n",
        std::string(60, 's'), std::string(511, 's') + "\n", std::string(512, 's') + "\n",
        std::string(4094, 's') + "\n", std::string(4094, 's')}) {
    Capture out(1);
    RawWriteScope scope(&counting_write);
    ASSERT_TRUE(console_write(record.data(), record.size()));
    EXPECT_EQ(g_raw_calls.load(), 1) << record.size() << " bytes";
    EXPECT_EQ(out.take(), with_crlf(record));
  }
}

// The text-mode write of a record with a byte to spare behind it, and of one
// known to end in its only LF, against the write of the same bytes as text:
// the same bytes, writes, result and error for records with no LF, one LF
// last, LFs elsewhere, either side of the length up to which the LF is
// handled in place, and with writes cut short, interrupted or failing; the
// record and the byte behind it are as they were afterwards.
struct WriteOutcome {
  bool ok;
  uint32_t error;
  int raw_calls;
  std::string out;
};

WriteOutcome text_write(const std::string& record, p::posix::RawWrite raw, uint32_t form) {
  std::string buffer = record + '#';
  Capture out(1);
  bool ok;
  {
    RawWriteScope scope(raw);
    p::native_files().set_last_error(0);
    ok = console_write(buffer.data(), record.size(), form);
  }
  const WriteOutcome outcome{ok, p::native_files().get_last_error(), g_raw_calls.load(), out.take()};
  EXPECT_EQ(buffer, record + '#') << "record of " << record.size() << " bytes changed";
  return outcome;
}

TEST(PlatformTextWrite, ARecordWithASpareByteGoesOutAsAnyOther) {
  const std::string records[] = {"\n",
                                 "\n\n",
                                 "r\n",
                                 "\nrecord\n",
                                 "r",
                                 "record\n",
                                 "record\r\n",
                                 "rec\nord\n",
                                 "\nrecord",
                                 "record",
                                 std::string("a\0b\n", 4),
                                 std::string(511, 's') + "\n",
                                 std::string(512, 's'),
                                 std::string(512, 's') + "\n",
                                 std::string(4094, 's') + "\n",
                                 std::string(5000, 's') + "\n"};
  for (const std::string& record : records) {
    const bool line = record.find('\n') == record.size() - 1;
    for (p::posix::RawWrite raw : {&counting_write, &stingy_write, &filling_write}) {
      const WriteOutcome text = text_write(record, raw, CONSOLE_TEXT);
      for (const uint32_t form : {CONSOLE_RECORD, CONSOLE_LINE}) {
        if (form == CONSOLE_LINE && !line) continue;
        const WriteOutcome in_place = text_write(record, raw, form);
        EXPECT_EQ(in_place.ok, text.ok) << record.size() << " bytes, form " << form;
        EXPECT_EQ(in_place.error, text.error) << record.size() << " bytes, form " << form;
        EXPECT_EQ(in_place.raw_calls, text.raw_calls) << record.size() << " bytes, form " << form;
        EXPECT_EQ(in_place.out, text.out) << record.size() << " bytes, form " << form;
      }
    }
  }
}

// Descriptor 1 refuses every write (a reader that has gone); other
// descriptors take what they are given.
ssize_t refusing_stdout_write(int fd, const void* data, size_t len) {
  g_raw_calls.fetch_add(1);
  if (fd == 1) {
    errno = EPIPE;
    return -1;
  }
  return write(fd, data, len);
}

// A console write whose text-mode write fails sends the same bytes, as they
// are, once to the unit's own handle; when that write fails too, its error is
// the one left.
TEST(PlatformTextWrite, AFailedConsoleWriteGoesOnceToTheUnitsHandle) {
  char record[] = "ab\ncd\n#";
  const uint32_t len = sizeof record - 2;
  for (const uint32_t form : {CONSOLE_TEXT, CONSOLE_RECORD}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    uint32_t put = 0;
    bool ok;
    {
      RawWriteScope scope(&refusing_stdout_write);
      ok = console_bytes(fds[1], record, len, form, &put);
      EXPECT_EQ(g_raw_calls.load(), 2) << "form " << form;
    }
    EXPECT_TRUE(ok) << "form " << form;
    EXPECT_EQ(put, len);
    close(fds[1]);
    EXPECT_EQ(platform_test::drain(fds[0]), "ab\ncd\n");
    close(fds[0]);

    {
      RawWriteScope scope(&refusing_stdout_write);
      ok = console_bytes(1, record, len, form, &put);
      EXPECT_EQ(g_raw_calls.load(), 2) << "form " << form;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(put, 0u);
    EXPECT_EQ(p::native_files().get_last_error(), p::err::kBrokenPipe);
    EXPECT_STREQ(record, "ab\ncd\n#");
  }
}

void on_signal(int) {}

bool write_descriptor(void* fd, const char* data, std::size_t len) {
  return p::posix::write_all(*static_cast<const int*>(fd), data, len, nullptr);
}

// Real short writes: a small pipe, a slow reader, and a signal without
// SA_RESTART hitting the writer over and over, so that the kernel returns
// from writes that took only part of the bytes, and interrupts others. The
// text goes out whole through text mode, or record by record through its
// form that moves each record's LF up by its CR.
void write_against_signals(bool by_record) {
  struct sigaction action = {};
  action.sa_handler = on_signal;
  struct sigaction old_action;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old_action), 0);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[1], F_SETPIPE_SZ, 4096);

  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i) + "\n";
  std::string received;
  std::thread reader([&] {
    char buf[1000];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
      received.append(buf, static_cast<size_t>(n));
      usleep(20);
    }
  });
  std::atomic<bool> writing{true};
  const pthread_t writer = pthread_self();
  std::thread pest([&] {
    while (writing.load()) {
      pthread_kill(writer, SIGUSR1);
      usleep(200);
    }
  });
  const p::ByteSink sink = {&write_descriptor, &fds[1]};
  bool ok = true;
  if (by_record) {
    char record[32];
    for (std::size_t at = 0; ok && at < text.size();) {
      const std::size_t len = text.find('\n', at) + 1 - at;
      std::memcpy(record, text.data() + at, len);
      record[len] = '#';
      ok = p::write_text_record(sink, record, len, false);
      ok = ok && record[len] == '#' && std::memcmp(record, text.data() + at, len) == 0;
      at += len;
    }
  } else {
    ok = p::write_text(sink, text.data(), text.size(), p::kTextPiece, false, nullptr);
  }
  writing = false;
  pest.join();
  close(fds[1]);
  reader.join();
  close(fds[0]);
  sigaction(SIGUSR1, &old_action, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(received == with_crlf(text)) << "received " << received.size() << " of "
                                           << with_crlf(text).size() << " bytes";
}

TEST(PlatformTextWrite, RealPartialWritesOnASmallPipeLoseNothing) { write_against_signals(false); }

TEST(PlatformTextWrite, RealInterruptedRecordWritesLoseNothing) { write_against_signals(true); }

TEST(PlatformStreams, StandardOutputWaitsForAFlush) {
  Capture out(1);
  p::stdout_stream_write("a\nb", 3);
  EXPECT_EQ(out.peek(), "");
  p::stdout_stream_flush();
  EXPECT_EQ(out.peek(), "a\r\nb");
  // More than the buffer holds goes out as it fills; the rest at the flush.
  const std::string big(10000, '\n');
  p::stdout_stream_write(big.data(), big.size());
  const std::string early = out.peek();
  EXPECT_FALSE(early.empty());
  EXPECT_LT(early.size(), 2 * big.size());
  p::stdout_stream_flush();
  EXPECT_TRUE(early + out.take() == with_crlf(big));
}

TEST(PlatformStreams, BigOutputArrivesWholeAndInOrder) {
  Capture out(1);
  std::string text;
  for (int i = 0; text.size() < 20000; ++i) text += std::to_string(i) + "\n";
  p::stdout_stream_write(text.data(), text.size());
  p::stdout_stream_flush();
  EXPECT_EQ(out.take(), with_crlf(text));
}

TEST(PlatformStreams, ErrorStreamReopensInAppendMode) {
  platform_test::ScratchDir dir;
  platform_test::write_file("log.txt", "old\r\n");
  std::string before, after;
  bool missing = true, reopened = false;
  {
    Capture err(2);
    missing = p::stderr_stream_reopen_append("missing-dir/log.txt");
    p::stderr_stream_write("kept\n", 5);
    reopened = p::stderr_stream_reopen_append("log.txt");
    p::stderr_stream_write("new\n", 4);
    p::stderr_handle_write_raw("raw\n", 4);
    before = err.take();
  }
  EXPECT_FALSE(missing);
  EXPECT_TRUE(reopened);
  EXPECT_EQ(before, "kept\r\n");
  EXPECT_EQ(platform_test::read_file("log.txt"), "old\r\nnew\r\nraw\n");
}

TEST(PlatformStreams, AppendsCreateAndExtendFiles) {
  platform_test::ScratchDir dir;
  EXPECT_TRUE(p::append_file_text("t.txt", "x\ny", 3));
  EXPECT_TRUE(p::append_file_text("t.txt", "\n", 1));
  EXPECT_TRUE(p::append_file_raw("r.txt", "x\ny", 3));
  EXPECT_TRUE(p::append_file_raw("r.txt", "\n", 1));
  EXPECT_FALSE(p::append_file_text("missing-dir/t.txt", "x", 1));
  EXPECT_FALSE(p::append_file_raw("missing-dir/r.txt", "x", 1));
  EXPECT_EQ(platform_test::read_file("t.txt"), "x\r\ny\r\n");
  EXPECT_EQ(platform_test::read_file("r.txt"), "x\ny\n");
}

}  // namespace
