// The full path of a file name on Linux, worked out on the text alone: the
// current directory and the name joined, "." and ".." folded, symbolic links
// left as they are (as the Windows call does, which never touches the disk);
// and the length of a name's first characters, which on Linux are its bytes.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/posix/posix_io.h"

namespace riroze::platform::posix {

namespace {

// Appends path `part` to the folded path in `out` (which starts with "/" and
// has `*len` bytes), folding "." and ".." as it goes. ".." never climbs above
// the root.
void fold_into(char* out, std::size_t* len, const char* part) {
  const char* p = part;
  while (*p != '\0') {
    while (*p == '/') ++p;
    const char* end = p;
    while (*end != '\0' && *end != '/') ++end;
    const std::size_t n = static_cast<std::size_t>(end - p);
    if (n == 0 || (n == 1 && p[0] == '.')) {
      // nothing to add
    } else if (n == 2 && p[0] == '.' && p[1] == '.') {
      while (*len > 1 && out[*len - 1] != '/') --*len;
      if (*len > 1) --*len;  // the slash before the removed component
    } else {
      if (out[*len - 1] != '/') out[(*len)++] = '/';
      std::memcpy(out + *len, p, n);
      *len += n;
    }
    p = end;
  }
}

}  // namespace

// GetFullPathNameA's convention: the length without the NUL when the result
// fits `size` (and it is then copied into `out`), otherwise the size needed
// including the NUL, with `out` untouched; 0 on failure. A name that ends in a
// slash keeps one, as a name ending in a backslash does on Windows.
uint32_t full_path_name(const char* name, uint32_t size, char* out) {
  if (name == nullptr) {
    record_failure(EINVAL, err::kInvalidParameter);
    return 0;
  }
  if (name[0] == '\0') {
    record_code(err::kInvalidName, ENOENT);
    return 0;
  }
  char* cwd = nullptr;
  if (name[0] != '/') {
    cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) {
      record_failure(errno, err::kPathNotFound);
      return 0;
    }
  }
  const std::size_t room = (cwd != nullptr ? std::strlen(cwd) : 0) + std::strlen(name) + 3;
  char* work = static_cast<char*>(std::malloc(room));
  if (work == nullptr) {
    std::free(cwd);
    record_failure(ENOMEM, err::kNotEnoughMemory);
    return 0;
  }
  std::size_t len = 1;
  work[0] = '/';
  if (cwd != nullptr) fold_into(work, &len, cwd);
  fold_into(work, &len, name);
  if (name[std::strlen(name) - 1] == '/' && work[len - 1] != '/') work[len++] = '/';
  std::free(cwd);

  if (len > 0xFFFFFFFEu) {
    std::free(work);
    record_failure(ENAMETOOLONG, err::kFilenameExcedRange);
    return 0;
  }
  uint32_t result;
  if (out != nullptr && len < size) {
    std::memcpy(out, work, len);
    out[len] = '\0';
    result = static_cast<uint32_t>(len);
  } else {
    result = static_cast<uint32_t>(len + 1);
  }
  std::free(work);
  return result;
}

// A Linux file name is a string of bytes, and its limits count bytes.
uint32_t name_prefix_length(const char* name, uint32_t characters) {
  const std::size_t length = std::strlen(name);
  return static_cast<uint32_t>(length < characters ? length : characters);
}

// A name is shown as its bytes.
uint32_t display_name(const char* name, char* out, uint32_t size) {
  if (size == 0) return 0;
  const std::size_t length = std::min<std::size_t>(std::strlen(name), size - 1);
  std::memcpy(out, name, length);
  out[length] = '\0';
  return static_cast<uint32_t>(length);
}

}  // namespace riroze::platform::posix
