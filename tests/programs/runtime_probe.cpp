// Prints what run-time initialisation made of the environment: the process
// error mode, the four record settings and the reentrancy mode, one per line.
#include <cstdio>

#include "driver/main_program.h"
#include "driver/program_stop.h"
#include "driver/runtime.h"
#include "platform/process.h"
#include "platform/streams.h"
#include "runtime/statement_flags.h"

extern "C" void main_program() {
  const int32_t query = riroze::REENTRANCY_QUERY;
  const riroze::RecordSettings& s = riroze::g_runtime.settings;
  char text[256];
  const int len = std::snprintf(
      text, sizeof text,
      "error mode 0x%x\nblock size %d\nbuffer count %d\nfmt recl %d\nufmt recl %d\nreentrancy %d\n",
      static_cast<unsigned>(riroze::platform::current_error_mode()), s.block_size,
      s.buffer_count, s.fmt_recl, s.ufmt_recl, riroze::set_reentrancy_mode(&query));
  riroze::platform::stdout_stream_write(text, static_cast<std::size_t>(len));
  riroze::program_stop(nullptr, 0, riroze::kDialogueFlags, 0, 0);
}
