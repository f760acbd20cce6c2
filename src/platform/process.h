// The process: ending it, the debugger query, error boxes, locale and the
// optional localized message modules. What the diagnostics layer and the gate
// reach of it (with the error stream of streams.h) goes through the table
// `process()`, which is the native backend unless a test has installed a fake
// with `set_process`.
#pragma once

#include <cstddef>
#include <cstdint>

namespace riroze::platform {

// Ends the process through the platform's normal exit: the exit-time list runs
// and buffered streams are flushed. Only the first caller proceeds; a caller on
// another thread while an exit is under way waits for the process to end; the
// exiting thread calling again (from exit-time code) ends the process at once
// with the first status.
[[noreturn]] void exit_process(int status);

// Abnormal end with exit status 3 and no normal exit processing: no exit-time
// list, no flush of buffered streams, nothing printed. Stands in for the
// platform's fault reporting of a fatal application exit (0x40000015).
[[noreturn]] void abort_process();

// Registers a function with the platform's exit-time list.
void at_exit(void (*fn)());

// IsDebuggerPresent. On Linux: a tracer (TracerPid in /proc/self/status)
// that consumes a breakpoint trap; a tracer that hands the trap back to the
// process (strace, ltrace) is no debugger.
bool debugger_present();

// A breakpoint trap (int3). On Linux a trap that no debugger consumes comes
// back to the process and changes nothing.
void breakpoint_trap();

// SetErrorMode(0x8003) on Windows: no boxes for critical errors, faults or
// files that cannot be opened. Linux shows no such boxes; the mode is only kept.
void set_error_mode_no_dialogs();
// The process error mode in force (GetErrorMode; on Linux the kept value).
uint32_t current_error_mode();

// The calling thread's locale identifier (GetThreadLocale); 0 where there is none.
uint32_t thread_locale();

// Loads a localized message module named "<locale>/<name>" from the folder of
// the executable, as data only (never run, never searched for in the current
// directory). Null when absent or on a platform without such modules.
void* load_message_module(uint32_t locale, const char* name);
void free_message_module(void* module);

// Message identifier `id` of the module in language `lang`. On success copies
// the text (NUL-terminated, cut to fit) into `out` and returns its length; 0
// when the module has no such message.
std::size_t module_message(void* module, uint32_t id, uint32_t lang, char* out,
                           std::size_t out_size);

// The platform's own text for a Windows error code (system messages, default
// language), ending in CR LF as the Windows texts do; cut to fit `out`,
// NUL-terminated; returns its length, 0 when there is none. On Linux it is
// the text of the errno that last produced the code, and there is none for a
// code the backend never produced.
std::size_t system_error_text(uint32_t code, char* out, std::size_t out_size);

// True when the executable image is of the windowed subsystem.
bool windowed_image();

// The process-level services that reports and support texts use, one member
// per row of process_api.inc: each behaves like the function of this header,
// of streams.h or of console_window.h that it is named after.
struct ProcessApi {
#define RIROZE_PROCESS_CALL(type, name, parameters) type(*name) parameters;
#include "platform/process_api.inc"
};

// The table in force: the native backend by default.
const ProcessApi& process();
// Installs a replacement table (tests); nullptr restores the native backend.
void set_process(const ProcessApi* api);
// The native backend's table.
const ProcessApi& native_process();

}  // namespace riroze::platform
