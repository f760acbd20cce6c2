// Printing and returning support-message texts, looked up first in the
// optional localized module "zar_oza.dll" and otherwise taken from the
// built-in catalogue.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "diagnostics/conversions.h"
#include "diagnostics/support_messages.h"
#include "diagnostics/support_lookup.h"
#include "platform/process.h"
#include "platform/streams.h"

namespace riroze {

namespace {

constexpr char kModuleName[] = "zar_oza.dll";
constexpr uint32_t kMessageIdBase = 0x80000000u;
constexpr uint32_t kMessageLanguage = 0x409;

// Process-wide lookup state. No lock: the gate runs on the main thread before
// any other exists, and callers of the text lookup must not overlap.
struct SupportLookupState {
  bool probe_pending;
  bool use_built_in;
  void* module;
  char module_text[kSupportTextBufferSize];  // shared by both operations
  char print_text[kSupportTextBufferSize];
  char returned_text[kSupportTextBufferSize];
};

SupportLookupState g_lookup = {true, true, nullptr, {}, {}, {}};

// The text of entry `number` (non-zero) and whether it came from the module.
// The module is probed at the first call; a module that did not load is never
// asked again, while one that lacks an entry is asked again next time. A module
// text that ends in CR LF loses those two bytes; a text of 512 bytes or more is
// cut to 511.
const char* lookup_entry(uint32_t number, bool* localized) {
  *localized = false;
  if (number >= kSupportMessageCount) return "";
  if (g_lookup.probe_pending) {
    g_lookup.probe_pending = false;
    const platform::ProcessApi& process = platform::process();
    g_lookup.module = process.load_message_module(process.thread_locale(), kModuleName);
    if (g_lookup.module != nullptr) g_lookup.use_built_in = false;
  }
  const char* text = SupportMessageCatalogue[number].text;
  if (g_lookup.use_built_in) return text;

  const std::size_t len = platform::process().module_message(
      g_lookup.module, kMessageIdBase + number, kMessageLanguage, g_lookup.module_text,
      sizeof g_lookup.module_text);
  if (len == 0) return text;
  if (len >= 2 && g_lookup.module_text[len - 2] == '\r' && g_lookup.module_text[len - 1] == '\n') {
    g_lookup.module_text[len - 2] = '\0';
  }
  *localized = true;
  return g_lookup.module_text;
}

// Formats entry `number` with the caller's arguments into `out`. A localized
// text is used as the format only when it takes the same arguments as the
// built-in one; otherwise the built-in text is formatted.
const char* format_entry(uint32_t number, const char* text, bool localized, char* out,
                         std::size_t out_size, va_list args) {
  const char* format = text;
  if (localized && !diag::same_conversions(text, SupportMessageCatalogue[number].text)) {
    format = SupportMessageCatalogue[number].text;
  }
  std::vsnprintf(out, out_size, format, args);
  return out;
}

}  // namespace

void reset_support_lookup() {
  g_lookup.probe_pending = true;
  g_lookup.use_built_in = true;
  g_lookup.module = nullptr;
}

// Contract: prints the entry and a line feed on standard output; entry 0 is a
// bare line feed and never probes the module. The text is written as data:
// with count 0 it is never interpreted as a format.
void print_support_message(uint32_t number, int count, ...) {
  if (number == kSupportLineFeed) {
    platform::stdout_stream_write("\n", 1);
    return;
  }
  bool localized = false;
  const char* text = lookup_entry(number, &localized);
  if (count > 0) {
    va_list args;
    va_start(args, count);
    text = format_entry(number, text, localized, g_lookup.print_text, sizeof g_lookup.print_text,
                        args);
    va_end(args);
  }
  platform::stdout_stream_write(text, std::strlen(text));
  platform::stdout_stream_write("\n", 1);
}

// Contract: the entry's text, formatted when count > 0, in static storage
// valid until the next lookup; entry 0 is the empty text.
const char* support_message_text(uint32_t number, int count, ...) {
  if (number == kSupportLineFeed) return "";
  bool localized = false;
  const char* text = lookup_entry(number, &localized);
  if (count > 0) {
    va_list args;
    va_start(args, count);
    text = format_entry(number, text, localized, g_lookup.returned_text,
                        sizeof g_lookup.returned_text, args);
    va_end(args);
  }
  return text;
}

}  // namespace riroze
