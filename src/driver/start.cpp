// The start-up frame of every program on the run-time layer: the static
// initialiser, main with its guarded region, and the run-time finish.
#include "diagnostics/exception_filter.h"
#include "driver/main_program.h"
#include "driver/runtime.h"
#include "gate/gate.h"
#include "platform/exceptions.h"

namespace {

// runtime_init runs as the first static initialiser, before main.
struct StaticRuntimeInit {
  StaticRuntimeInit() { riroze::runtime_init(nullptr, nullptr); }
};
__attribute__((init_priority(101))) StaticRuntimeInit g_static_runtime_init;

int* g_argc = nullptr;
char*** g_argv = nullptr;

void guarded_body() {
  riroze::runtime_init(g_argc, g_argv);
  main_program();
}

}  // namespace

int main(int argc, char** argv) {
  riroze::processor_start_check(0);
  g_argc = &argc;
  g_argv = &argv;
  riroze::platform::run_guarded(&guarded_body, &riroze::guard_filter);
  return riroze::runtime_finish();
}
