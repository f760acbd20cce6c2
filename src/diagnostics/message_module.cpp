// The catalogue lookup and the optional localized message module: its loading
// on first use, the texts it replaces, the severity prefixes, program name and
// caption taken from it, and its release at the run-time finish.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "diagnostics/report_internal.h"
#include "platform/process.h"

namespace riroze {

namespace {

constexpr const char* kModuleName = "rododa_dez.dll";
constexpr uint32_t kModuleIdBase = 0x80000000u;
constexpr uint32_t kModuleLanguage = 0x0409;
// Room for a localized text; the platform cuts longer ones.
constexpr std::size_t kLocalizedTextSize = 1024;

struct MessageModule {
  std::atomic<bool> first_use{true};
  std::atomic<bool> use_builtin{true};
  void* handle = nullptr;
};
MessageModule g_module;

// Slots 0 to 4: prefixes of severities 0 to 4 (rows 450 to 454); slot 5: row
// 779. Null means the built-in text; otherwise an allocated localized copy.
constexpr int kPrefixSlots = 6;
char* g_prefix_copies[kPrefixSlots] = {};

// Empty until the module supplies them; then the localized texts, NUL-ended.
char g_program_name[16] = {};
char g_caption[64] = {};

int32_t prefix_row(int slot) {
  return slot < 5 ? DIAG_PREFIX_FIRST + slot : DIAG_PARALLEL_IMAGE;
}

// Copies a text into a fixed buffer, NUL-filled. The last byte always stays
// NUL, so a localized text as long as the buffer is cut by one byte.
template <std::size_t Size>
void copy_into(char (&buffer)[Size], const char* text) {
  std::memset(buffer, 0, Size);
  std::strncpy(buffer, text, Size - 1);
}

void take_module_texts() {
  for (int slot = 0; slot < kPrefixSlots; ++slot) {
    int32_t severity = 0;
    const char* text = nullptr;
    if (lookup_diagnostic(prefix_row(slot), &severity, &text) != 0) continue;
    // A prefix is a format applied to the number: a localized one whose
    // conversions differ is never used.
    text = diag::format_for(prefix_row(slot), text);
    const std::size_t len = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(len + 1));
    if (copy == nullptr) continue;
    std::memcpy(copy, text, len + 1);
    g_prefix_copies[slot] = copy;
  }
  int32_t severity = 0;
  const char* text = nullptr;
  if (lookup_diagnostic(DIAG_PROGRAM_NAME, &severity, &text) == 0) copy_into(g_program_name, text);
  if (lookup_diagnostic(DIAG_CAPTION, &severity, &text) == 0) copy_into(g_caption, text);
}

const char* builtin_text(int32_t number) {
  const DiagnosticEntry* row = diag::find_catalogue_row(number);
  return row != nullptr ? row->text : "";
}

}  // namespace

namespace diag {

const DiagnosticEntry* find_catalogue_row(int32_t number) {
  for (const DiagnosticEntry& row : DiagnosticCatalogue) {
    if (row.number == number) return &row;
  }
  return nullptr;
}

void ensure_message_module() {
  // Acquire and release: the first use publishes the handle and texts it takes.
  if (!g_module.first_use.exchange(false, std::memory_order_acq_rel)) return;
  const platform::ProcessApi& process = platform::process();
  void* handle = process.load_message_module(process.thread_locale(), kModuleName);
  if (handle == nullptr) return;
  g_module.handle = handle;
  // Release: a reader that finds the module in use finds its handle too.
  g_module.use_builtin.store(false, std::memory_order_release);
  take_module_texts();
}

const char* severity_prefix(int32_t severity) {
  if (severity < SEVERITY_NONE || severity > SEVERITY_SEVERE) severity = SEVERITY_SEVERE;
  const char* copy = g_prefix_copies[severity];
  return copy != nullptr ? copy : builtin_text(DIAG_PREFIX_FIRST + severity);
}

const char* program_name() {
  return g_program_name[0] != '\0' ? g_program_name : builtin_text(DIAG_PROGRAM_NAME);
}

const char* caption_text() {
  return g_caption[0] != '\0' ? g_caption : builtin_text(DIAG_CAPTION);
}

void reset_message_module() {
  release_message_module();
  std::memset(g_program_name, 0, sizeof g_program_name);
  std::memset(g_caption, 0, sizeof g_caption);
  g_module.first_use.store(true, std::memory_order_release);
}

}  // namespace diag

int lookup_diagnostic(int32_t number, int32_t* severity, const char** text) {
  diag::ensure_message_module();
  const DiagnosticEntry* row = diag::find_catalogue_row(number);
  if (row == nullptr) return 1;
  *severity = row->severity;
  *text = row->text;
  if (g_module.use_builtin.load(std::memory_order_acquire)) return 0;
  // One buffer per thread: reports may come from the console-control thread
  // while the main thread composes one. Callers copy the text at once.
  thread_local char localized[kLocalizedTextSize];
  const std::size_t len = platform::process().module_message(
      g_module.handle, kModuleIdBase + static_cast<uint32_t>(number), kModuleLanguage, localized,
      sizeof localized);
  if (len == 0 || len >= sizeof localized) return 0;
  localized[len] = '\0';
  if (len >= 2 && localized[len - 2] == '\r' && localized[len - 1] == '\n') localized[len - 2] = '\0';
  *text = localized;
  return 0;
}

void release_message_module() {
  if (g_module.use_builtin.load(std::memory_order_acquire)) return;
  platform::process().free_message_module(g_module.handle);
  g_module.handle = nullptr;
  for (char*& copy : g_prefix_copies) {
    std::free(copy);
    copy = nullptr;
  }
  g_module.use_builtin.store(true, std::memory_order_release);
}

}  // namespace riroze
