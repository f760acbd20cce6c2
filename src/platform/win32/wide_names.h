// Windows backend: file names between their form in the core and UTF-16.
//
// The core holds a file name in the name form of files.h: on Windows the
// UTF-16 name written in UTF-8 (environment_file_name reads values so from
// the wide environment; names the core makes itself, such as "fort.7" or
// "CONOUT$", are ASCII and so already in that form). A lone surrogate, which
// a Windows name may hold, is written in its three-byte form, so every UTF-16
// name has a name form and comes back from it unchanged. Every call that
// opens, expands or splits a name works on its UTF-16 form; the ANSI code
// page is used only for what a report shows, where the ANSI calls would turn
// characters it lacks into look-alikes ("é" into "e" in code page 932, "＼"
// into "\" in code page 1252), which name other files.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace riroze::platform::win32 {

// The longest name taken, in UTF-16 characters with the NUL: as long as the
// longest value environment_file_name hands over.
inline constexpr std::size_t kWideNameChars = 4096;

// A name in the name form as UTF-16, on the stack: no heap, so the report of
// a processor exception may open the files that FORT0 and the log name.
class WideName {
 public:
  explicit WideName(const char* name);
  WideName(const WideName&) = delete;
  WideName& operator=(const WideName&) = delete;

  // Null when `name` is not in the name form (ERROR_NO_UNICODE_TRANSLATION)
  // or longer than kWideNameChars (ERROR_FILENAME_EXCED_RANGE), with that
  // error as the last error.
  const wchar_t* get() const { return ok_ ? text_ : nullptr; }
  // Characters without the NUL.
  std::size_t length() const { return length_; }

 private:
  wchar_t text_[kWideNameChars];
  std::size_t length_ = 0;
  bool ok_ = false;
};

// The name form of `length` UTF-16 characters into `out`: its length without
// the NUL when it fits `size`, else the size needed including the NUL.
std::size_t name_form_of(const wchar_t* wide, std::size_t length, char* out, std::size_t size);

// The bytes of the name form that its first `characters` UTF-16 characters
// take (all of them when it is shorter); a surrogate pair is kept whole.
std::size_t name_form_prefix(const char* name, std::size_t characters);

// The ANSI form of a UTF-16 name, for display, into `out`: its length without
// the NUL when it fits `size`, else the size needed including the NUL. 0, with
// ERROR_NO_UNICODE_TRANSLATION, when the code page cannot carry the name
// (its ANSI form turns back into another UTF-16 name).
uint32_t ansi_display_form(const wchar_t* wide, char* out, uint32_t size);

// What a report shows of a UTF-16 name: its ANSI form, with "?" (which no
// file name holds) for each character that the code page lacks, never a
// look-alike; NUL-terminated and cut at a character to fit `size`. Returns
// its length.
std::size_t ansi_shown_form(const wchar_t* wide, char* out, std::size_t size);

// The file part of a path: what follows its last "\" or "/". Searched in
// UTF-16, where a separator is never part of another character (in code page
// 932 the byte 0x5C is also the trail byte of characters such as 表).
const wchar_t* file_part(const wchar_t* path);

}  // namespace riroze::platform::win32
