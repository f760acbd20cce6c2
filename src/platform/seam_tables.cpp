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
}  // namespace

const FileApi& files() {
  const FileApi* api = g_files.load(std::memory_order_acquire);
  return api != nullptr ? *api : native_files();
}
void set_files(const FileApi* api) { g_files.store(api, std::memory_order_release); }

const ThreadApi& threads() {
  const ThreadApi* api = g_threads.load(std::memory_order_acquire);
  return api != nullptr ? *api : native_threads();
}
void set_threads(const ThreadApi* api) { g_threads.store(api, std::memory_order_release); }

const ProcessorApi& processor() {
  const ProcessorApi* api = g_processor.load(std::memory_order_acquire);
  return api != nullptr ? *api : native_processor();
}
void set_processor(const ProcessorApi* api) { g_processor.store(api, std::memory_order_release); }

const ProcessApi& process() {
  const ProcessApi* api = g_process.load(std::memory_order_acquire);
  return api != nullptr ? *api : kNativeProcess;
}
void set_process(const ProcessApi* api) { g_process.store(api, std::memory_order_release); }
const ProcessApi& native_process() { return kNativeProcess; }

}  // namespace riroze::platform
