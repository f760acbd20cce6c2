// Text mode, the one converter of the program's text: every LF goes out as
// CR LF, so that the standard streams, the diagnostic log and a console's
// records carry the same bytes on every platform. The converted bytes go to a
// byte writer of the caller's, which writes them as they are.
#pragma once

#include <cstddef>

namespace riroze::platform {

// Where converted bytes go: `write` writes all `len` bytes or fails, its
// error current.
struct ByteSink {
  bool (*write)(void* context, const char* data, std::size_t len);
  void* context;
};

// The most bytes that one piece of converted text carries.
inline constexpr std::size_t kTextPiece = 4096;

// Sends `len` bytes with every LF as CR LF, in pieces of at most `piece`
// bytes (at most kTextPiece), each as full as it can be; text without LF that
// fits a piece (but for two bytes) goes out as it is, in one write. With
// `whole_lines`, a piece ends at the end of its last whole line, and the rest
// starts the next piece (a line longer than a piece goes out in pieces).
// `*sent` (if given) is the number of bytes of `data` that went out: all of
// them, or after a failed write (false, the sink's error current) those
// before the piece that failed.
bool write_text(ByteSink sink, const char* data, std::size_t len, std::size_t piece, bool whole_lines,
                std::size_t* sent);

// The record form below, out of line, for the records that need a search for
// LFs or a copy.
bool write_text_record_any(ByteSink sink, char* data, std::size_t len);

// write_text of a record whose caller owns the byte at data[len]: a record
// of at least one byte whose only LF is its last byte, and that fits a piece
// with its CR, has its LF moved up by the CR for the write, without a copy.
// The same writes as write_text, in pieces of kTextPiece; the record and the
// byte behind it are as they were afterwards. `line` says that the caller
// knows the record to be such, of at least one byte: no search for LFs.
__attribute__((always_inline)) inline bool write_text_record(ByteSink sink, char* data, std::size_t len, bool line) {
  if (!line || len + 1 > kTextPiece) return write_text_record_any(sink, data, len);
  const char behind = data[len];
  data[len - 1] = '\r';
  data[len] = '\n';
  const bool ok = sink.write(sink.context, data, len + 1);
  data[len - 1] = '\n';
  data[len] = behind;
  return ok;
}

}  // namespace riroze::platform
