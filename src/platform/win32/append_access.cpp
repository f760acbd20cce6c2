// Whether a handle was opened for appending: the access that its opener was
// granted, as the system keeps it with the handle. A handle with
// FILE_APPEND_DATA but without FILE_WRITE_DATA writes at the end of the file
// whatever its position; GENERIC_WRITE grants both, and such a handle writes
// where its position is (cmd's >> opens so and moves the position to the end).
#include "platform/win32/append_access.h"

#include <windows.h>
#include <winternl.h>

namespace riroze::platform::win32 {

namespace {

using QueryInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);

// Looked up by name, so that the executable imports nothing from NTDLL.
QueryInformationFile query_information_file() {
  static const QueryInformationFile query = [] {
    HMODULE ntdll = GetModuleHandleA("NTDLL.DLL");
    return ntdll == nullptr ? nullptr
                            : reinterpret_cast<QueryInformationFile>(
                                  reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationFile")));
  }();
  return query;
}

}  // namespace

bool writes_at_end(Handle h) {
  const QueryInformationFile query = query_information_file();
  if (query == nullptr) return false;
  FILE_ACCESS_INFORMATION access = {};
  IO_STATUS_BLOCK status = {};
  if (query(reinterpret_cast<HANDLE>(h), &status, &access, sizeof access, FileAccessInformation) < 0) return false;
  return (access.AccessFlags & FILE_APPEND_DATA) != 0 && (access.AccessFlags & FILE_WRITE_DATA) == 0;
}

}  // namespace riroze::platform::win32
