// Windows backend: file names between the ANSI code page and UTF-16.
//
// Names reach the backend in the ANSI code page (they come from environment
// variables, or are built from such names). Each is turned into UTF-16 once,
// with that code page, and every call that opens, expands or splits a name
// works on the UTF-16 form: the ANSI calls would convert the current folder's
// or the executable's folder name to the code page on the way back, and a
// folder named outside it would come back as "?" or a look-alike (best fit),
// which names another file. The ANSI form is made only for what is shown.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace riroze::platform::win32 {

// A name in the ANSI code page as UTF-16. Short names live in the object;
// longer ones on the heap.
class WideName {
 public:
  explicit WideName(const char* ansi);
  ~WideName();
  WideName(const WideName&) = delete;
  WideName& operator=(const WideName&) = delete;

  // Null when the conversion failed; its error is the last error.
  const wchar_t* get() const { return text_; }
  // Characters without the NUL.
  std::size_t length() const { return length_; }

 private:
  wchar_t local_[MAX_PATH + 1];
  wchar_t* text_ = nullptr;
  std::size_t length_ = 0;
};

// The ANSI form of a UTF-16 name, for display, into `out`: its length without
// the NUL when it fits `size`, else the size needed including the NUL. 0, with
// ERROR_NO_UNICODE_TRANSLATION, when the code page cannot carry the name
// (its ANSI form turns back into another UTF-16 name).
uint32_t ansi_display_form(const wchar_t* wide, char* out, uint32_t size);

// The file part of a path: what follows its last "\" or "/". Searched in
// UTF-16, where a separator is never part of another character (in code page
// 932 the byte 0x5C is also the trail byte of characters such as 表).
const wchar_t* file_part(const wchar_t* path);

}  // namespace riroze::platform::win32
