// The replaceable seam tables: the native backend unless a test installs a fake.
#include <atomic>

#include "platform/console_window.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/processor.h"
#include "platform/streams.h"
#include "platform/threads.h"

namespace riroze::platform {

namespace {
std::atomic<const FileApi*> g_files{nullptr};
std::atomic<const ThreadApi*> g_threads{nullptr};
std::atomic<const ProcessorApi*> g_processor{nullptr};
std::atomic<const ProcessApi*> g_process{nullptr};

// Every entry is a function that each backend implements under the entry's name.
const ProcessApi kNativeProcess = {
#define RIROZE_PROCESS_CALL(type, name, parameters) name,
#include "platform/process_api.inc"
};

// The table installed in `installed`, or the native one while none is.
template <typename Api>
const Api& in_force(const std::atomic<const Api*>& installed, const Api& native) {
  const Api* const api = installed.load(std::memory_order_acquire);
  return api != nullptr ? *api : native;
}
}  // namespace

const FileApi& files() { return in_force(g_files, native_files()); }
void set_files(const FileApi* api) { g_files.store(api, std::memory_order_release); }

const ThreadApi& threads() { return in_force(g_threads, native_threads()); }
void set_threads(const ThreadApi* api) { g_threads.store(api, std::memory_order_release); }

const ProcessorApi& processor() { return in_force(g_processor, native_processor()); }
void set_processor(const ProcessorApi* api) { g_processor.store(api, std::memory_order_release); }

const ProcessApi& process() { return in_force(g_process, kNativeProcess); }
void set_process(const ProcessApi* api) { g_process.store(api, std::memory_order_release); }
const ProcessApi& native_process() { return kNativeProcess; }

}  // namespace riroze::platform
