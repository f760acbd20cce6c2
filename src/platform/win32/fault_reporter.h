// Windows backend: the thread that reports a stack overflow, made at start-up.
//
// An exhausted stack has no room for a report and a stack walk, so the report
// runs on another thread while the faulting one waits. That thread is made
// before the guarded region is entered: making a thread at fault time takes
// the loader lock and the process heap's lock (the new thread's start-up),
// which the faulting thread may hold, and both threads would wait forever.
#pragma once

namespace riroze::platform::win32 {

// Makes the reporter thread and waits until it is ready to take a request.
// False when it cannot be made (the overflow then goes unreported).
bool reserve_fault_reporter();

// Runs fn(arg) on the reporter thread and waits for it to return. False when
// no reporter thread was reserved.
bool run_on_fault_reporter(void (*fn)(void*), void* arg);

// True on the reporter thread itself.
bool on_fault_reporter_thread();

// Called by the guarded thread before it enters the region, and by the
// reporter before it waits: makes the C library's per-thread state and the
// backend's thread-local variables now, so that their first use on a report
// path allocates nothing.
void prepare_thread_for_reports();

}  // namespace riroze::platform::win32
