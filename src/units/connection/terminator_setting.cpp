// FOR_FMT_TERMINATOR: the parser of its value, the terminator it gives each
// unit, and the process's copy, read once.
#include "units/connection/terminator_setting.h"

#include <cstdlib>
#include <cstring>

#include "diagnostics/diagnostics.h"
#include "runtime/environment_variables.h"
#include "runtime/global_lock.h"
#include "units/table/unit_block.h"

namespace riroze {

namespace {

// A terminator name at p (CRLF is tried before its prefix CR); advances p past
// it. 0 when there is none.
uint8_t read_terminator(const char*& p) {
  if (std::strncmp(p, "CRLF", 4) == 0) {
    p += 4;
    return STREAM_CRLF;
  }
  if (std::strncmp(p, "CR", 2) == 0) {
    p += 2;
    return STREAM_CR;
  }
  if (std::strncmp(p, "LF", 2) == 0) {
    p += 2;
    return STREAM_LF;
  }
  return 0;
}

// A terminator followed by `mark`; advances p past both only when it matches.
uint8_t read_terminator_before(const char*& p, char mark) {
  const char* q = p;
  const uint8_t terminator = read_terminator(q);
  if (terminator == 0 || *q != mark) return 0;
  p = q + 1;
  return terminator;
}

// An unsigned decimal unit number that fits 32 signed bits.
bool read_unit_number(const char*& p, int32_t* out) {
  if (*p < '0' || *p > '9') return false;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT32_MAX) return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}

LockWord g_setting_lock{0};
std::atomic<uint32_t> g_setting_read{0};
TerminatorSetting g_setting;

}  // namespace

bool parse_terminator_setting(const char* value, TerminatorSetting* out) {
  *out = TerminatorSetting{};
  if (value == nullptr || value[0] == '\0') return true;

  const char* p = value;
  const uint8_t only = read_terminator(p);
  if (only != 0 && *p == '\0') {
    out->default_terminator = only;
    return true;
  }

  p = value;
  TerminatorSetting setting{};
  setting.default_terminator = read_terminator_before(p, ';');
  setting.listed_terminator = read_terminator_before(p, ':');
  if (setting.listed_terminator == 0) setting.listed_terminator = STREAM_CR;
  for (;;) {
    if (setting.range_count == kTerminatorMaxItems) return false;
    TerminatorRange range{};
    if (!read_unit_number(p, &range.first)) return false;
    range.last = range.first;
    if (*p == '-') {
      ++p;
      if (!read_unit_number(p, &range.last) || range.last < range.first) return false;
    }
    setting.ranges[setting.range_count++] = range;
    if (*p == '\0') break;
    if (*p != ',') return false;
    ++p;
  }
  // Equal terminators make the list irrelevant.
  if (setting.default_terminator == setting.listed_terminator) setting.range_count = 0;
  *out = setting;
  return true;
}

uint8_t terminator_for_unit(const TerminatorSetting& setting, int32_t unit) {
  for (int32_t i = 0; i < setting.range_count; ++i) {
    if (unit >= setting.ranges[i].first && unit <= setting.ranges[i].last) {
      return setting.listed_terminator;
    }
  }
  return setting.default_terminator;
}

const TerminatorSetting& process_terminator_setting() {
  if (g_setting_read.load(std::memory_order_acquire) != 0) return g_setting;
  bool invalid = false;
  // Without the lock (152) the value is still read; at worst twice.
  const bool locked = acquire_global_lock(&g_setting_lock) == 0;
  if (g_setting_read.load(std::memory_order_relaxed) == 0) {
    const char* value = env_text(EnvText::FOR_FMT_TERMINATOR);
    invalid = !parse_terminator_setting(value, &g_setting);
    g_setting_read.store(1, std::memory_order_release);
  }
  if (locked) release_global_lock(&g_setting_lock);
  if (invalid) issue_diagnostic(DIAG_TERMINATOR_SYNTAX, 0);
  return g_setting;
}

void forget_terminator_setting() { g_setting_read.store(0, std::memory_order_release); }

}  // namespace riroze
