// Windows backend: opening a file for appending without the process heap.
#include "platform/win32/append_open.h"

#include <winternl.h>

#include <atomic>
#include <cwchar>

#include "platform/win32/wide_names.h"

namespace riroze::platform::win32 {

namespace {

using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                          PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using StatusToError = ULONG(NTAPI*)(NTSTATUS);

struct NativeOpen {
  std::atomic<NtCreateFileCall> create{nullptr};
  std::atomic<StatusToError> to_error{nullptr};
  std::atomic<bool> looked_up{false};
};
NativeOpen g_native;

// The native form of a full path: "\??\" before a drive path, "\??\UNC\"
// in place of the "\\" of a network path, "\??\" in place of "\\?\". 0 when
// it does not fit `size` or has another form: a device ("\\.\CON", "\\.\NUL"),
// which CreateFileW opens in ways of its own.
std::size_t native_form(const wchar_t* full, wchar_t* out, std::size_t size) {
  const wchar_t* rest = full;
  const wchar_t* prefix = L"\\??\\";
  if (full[0] == L'\\' && full[1] == L'\\') {
    if (full[2] == L'.') return 0;
    if (full[2] == L'?' && full[3] == L'\\') {
      rest = full + 4;
    } else {
      prefix = L"\\??\\UNC\\";
      rest = full + 2;
    }
  } else if (!(full[0] != L'\0' && full[1] == L':' && full[2] == L'\\')) {
    return 0;
  }
  const std::size_t prefix_length = std::wcslen(prefix);
  const std::size_t rest_length = std::wcslen(rest);
  if (prefix_length + rest_length >= size) return 0;
  std::wmemcpy(out, prefix, prefix_length);
  std::wmemcpy(out + prefix_length, rest, rest_length + 1);
  return prefix_length + rest_length;
}

HANDLE open_with_create_file(const wchar_t* name) {
  return CreateFileW(name, FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void find_native_open() {
  if (g_native.looked_up.load(std::memory_order_acquire)) return;
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Relaxed: the two entries are ordered by the release of looked_up, and
  // every reader passes its acquire load first.
  if (ntdll != nullptr) {
    g_native.create.store(reinterpret_cast<NtCreateFileCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile"))),
                        std::memory_order_relaxed);
    g_native.to_error.store(reinterpret_cast<StatusToError>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError"))),
                          std::memory_order_relaxed);
  }
  g_native.looked_up.store(true, std::memory_order_release);
}

HANDLE open_for_append(const wchar_t* name) {
  find_native_open();
  const NtCreateFileCall create = g_native.create.load(std::memory_order_relaxed);
  const StatusToError to_error = g_native.to_error.load(std::memory_order_relaxed);
  wchar_t full[kWideNameChars];
  wchar_t native[kWideNameChars + 8];
  const DWORD full_length = GetFullPathNameW(name, kWideNameChars, full, nullptr);
  const std::size_t length = full_length == 0 || full_length >= kWideNameChars
                                 ? 0
                                 : native_form(full, native, sizeof native / sizeof native[0]);
  if (create == nullptr || to_error == nullptr || length == 0) return open_with_create_file(name);

  UNICODE_STRING object_name;
  object_name.Buffer = native;
  object_name.Length = static_cast<USHORT>(length * sizeof(wchar_t));
  object_name.MaximumLength = static_cast<USHORT>(object_name.Length + sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  IO_STATUS_BLOCK status_block = {};
  HANDLE file = INVALID_HANDLE_VALUE;
  const NTSTATUS status =
      create(&file, FILE_APPEND_DATA | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status_block, nullptr,
             FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN_IF,
             FILE_SYNCHRONOUS_IO_NONALERT | FILE_NON_DIRECTORY_FILE, nullptr, 0);
  if (status < 0) {
    SetLastError(to_error(status));
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace riroze::platform::win32
