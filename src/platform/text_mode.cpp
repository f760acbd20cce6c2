// The text-mode converter (text_mode.h).
#include "platform/text_mode.h"

#include <cstring>

namespace riroze::platform {

bool write_text(ByteSink sink, const char* data, std::size_t len, std::size_t piece, bool whole_lines,
                std::size_t* sent) {
  if (piece > kTextPiece) piece = kTextPiece;
  if (len > 0 && len + 2 <= piece && std::memchr(data, '\n', len) == nullptr) {
    const bool ok = sink.write(sink.context, data, len);
    if (sent != nullptr) *sent = ok ? len : 0;
    return ok;
  }
  char out[kTextPiece];
  std::size_t used = 0;       // converted bytes in `out`
  std::size_t whole = 0;      // of them, those up to the end of its last whole line
  std::size_t whole_end = 0;  // the end of that line in `data`
  std::size_t done = 0;       // the bytes of `data` that went out
  std::size_t i = 0;
  while (i < len) {
    // Copy up to the next LF, as far as the piece holds.
    const void* lf = std::memchr(data + i, '\n', len - i);
    const std::size_t run_end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : len;
    std::size_t take = run_end - i;
    if (take > piece - used) take = piece - used;
    std::memcpy(out + used, data + i, take);
    used += take;
    i += take;
    if (i == run_end && lf != nullptr && used + 2 <= piece) {
      out[used++] = '\r';
      out[used++] = '\n';
      ++i;
      whole = used;
      whole_end = i;
    }
    if (used + 2 > piece) {
      // Full: with whole lines, its whole lines go out and the start of the
      // next one moves up.
      const std::size_t cut = whole_lines && whole > 0 ? whole : used;
      if (!sink.write(sink.context, out, cut)) {
        if (sent != nullptr) *sent = done;
        return false;
      }
      done = cut == whole ? whole_end : i;
      std::memmove(out, out + cut, used - cut);
      used -= cut;
      whole = 0;
    }
  }
  const bool ok = used == 0 || sink.write(sink.context, out, used);
  if (sent != nullptr) *sent = ok ? len : done;
  return ok;
}

bool write_text_record_any(ByteSink sink, char* data, std::size_t len) {
  if (len == 0 || len + 1 > kTextPiece || data[len - 1] != '\n' || std::memchr(data, '\n', len - 1) != nullptr) {
    return write_text(sink, data, len, kTextPiece, false, nullptr);
  }
  return write_text_record(sink, data, len, true);
}

}  // namespace riroze::platform
