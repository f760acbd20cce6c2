// Windows backend: opening a file for appending without the process heap.
//
// The report of a processor exception opens the files that FORT0 and
// FOR_DIAGNOSTIC_LOG_FILE name while the faulting thread may hold the heap's
// lock; a stack overflow is reported by another thread, which would wait for
// that lock forever. CreateFileW makes the system's native form of the name
// on the heap, so this open makes it on the stack (the full path with its
// native prefix) and opens it with NtCreateFile, looked up in advance.
#pragma once

#include <windows.h>

namespace riroze::platform::win32 {

// Looks NtCreateFile up, before the guarded region is entered: the lookup
// takes the loader's lock. Later calls do nothing.
void find_native_open();

// Opens `name`, creating the file when missing, with append access only
// (every write goes to its end), shared for reading and writing. Without
// NtCreateFile, or for a name whose native form it cannot make, it opens
// with CreateFileW. INVALID_HANDLE_VALUE with the last error on failure.
HANDLE open_for_append(const wchar_t* name);

}  // namespace riroze::platform::win32
