// Whether two handles reach one disk file: the test behind refusing a
// program's own output as its input.
#include "platform/win32/same_file.h"

#include <windows.h>

namespace riroze::platform::win32 {

// Both disk files, on the same volume, with the same file index: one file,
// whatever names or handles reach it. A handle that cannot be asked leaves
// its error and counts as no match.
bool same_file(Handle a, Handle b) {
  const HANDLE first = reinterpret_cast<HANDLE>(a);
  const HANDLE second = reinterpret_cast<HANDLE>(b);
  if (GetFileType(first) != FILE_TYPE_DISK || GetFileType(second) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION one;
  BY_HANDLE_FILE_INFORMATION other;
  if (!GetFileInformationByHandle(first, &one) || !GetFileInformationByHandle(second, &other)) return false;
  if ((one.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
         one.nFileIndexLow == other.nFileIndexLow;
}

}  // namespace riroze::platform::win32
