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

// Every entry is a function that each backend implements under the entry's name.
const ProcessApi kNativeProcess = {
#define RIROZE_PROCESS_CALL(type, name, parameters) name,
#include "platform/process_api.inc"
};

// Each table in force, the native one from the start: a call through the
// seam reads one pointer.
std::atomic<const FileApi*> g_files{&kNativeFiles};
std::atomic<const ThreadApi*> g_threads{&kNativeThreads};
std::atomic<const ProcessorApi*> g_processor{&kNativeProcessor};
std::atomic<const ProcessApi*> g_process{&kNativeProcess};

// Installs `api`, or the native table for null.
template <typename Api>
void install(std::atomic<const Api*>& in_force, const Api* api, const Api& native) {
  in_force.store(api != nullptr ? api : &native, std::memory_order_release);
}
}  // namespace

const FileApi& files() { return *g_files.load(std::memory_order_acquire); }
void set_files(const FileApi* api) { install(g_files, api, kNativeFiles); }

const ThreadApi& threads() { return *g_threads.load(std::memory_order_acquire); }
void set_threads(const ThreadApi* api) { install(g_threads, api, kNativeThreads); }

const ProcessorApi& processor() { return *g_processor.load(std::memory_order_acquire); }
void set_processor(const ProcessorApi* api) { install(g_processor, api, kNativeProcessor); }

const ProcessApi& process() { return *g_process.load(std::memory_order_acquire); }
void set_process(const ProcessApi* api) { install(g_process, api, kNativeProcess); }
const ProcessApi& native_process() { return kNativeProcess; }

}  // namespace riroze::platform
