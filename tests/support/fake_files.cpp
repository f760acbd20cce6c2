// The fake file table: every entry works on the installed FakeFiles.
#include "fake_files.h"

#include <algorithm>
#include <cstring>

namespace test_support {

namespace p = riroze::platform;
namespace err = riroze::platform::err;

// Null while no FakeFiles object lives. The table's entries dereference it without a check, so
// they may run only between construction and destruction.
FakeFiles* FakeFiles::current = nullptr;

// Keys are UTF-8 characters, values their code page bytes. The second byte of 表 and ソ is 0x5C, the
// ASCII backslash, so a bytewise search for separators finds one inside these characters.
const std::map<std::string, std::string> kCodePage932 = {
    {"表", "\x95\x5C"}, {"示", "\x8E\xA6"}, {"ソ", "\x83\x5C"}};
const std::map<std::string, std::string> kCodePage1252 = {{"é", "\xE9"}};

namespace {

// The bytes of the UTF-8 character that starts at `name[at]` (1 for a byte
// that starts none).
std::size_t character_bytes(const std::string& name, std::size_t at) {
  // Unsigned, because a plain char may be negative for bytes from 0x80 up and would then fail
  // every comparison below.
  const auto lead = static_cast<unsigned char>(name[at]);
  const std::size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A character cut off at the end of the name counts only the bytes that are there, which keeps
  // callers inside the string.
  return std::min(bytes, name.size() - at);
}

// The ANSI form of a name in the installed code page; false when a character
// of it is not there (each is then "?").
bool ansi_form(const std::string& name, std::string* out) {
  // Needs an installed code page. One missing character makes the result false for good, yet the
  // conversion goes on: "aé" in code page 932 gives "a?" and false.
  bool exact = true;
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t bytes = character_bytes(name, at);
    const std::string character = name.substr(at, bytes);
    if (bytes == 1) {
      *out += character;
    } else {
      const auto it = FakeFiles::current->ansi_code_page->find(character);
      exact = exact && it != FakeFiles::current->ansi_code_page->end();
      *out += it != FakeFiles::current->ansi_code_page->end() ? it->second : "?";
    }
    at += bytes;
  }
  return exact;
}

// Per thread, as the platform keeps it.
thread_local uint32_t t_last_error = 0;

FakeFiles& fake() { return *FakeFiles::current; }

// Returns false so that a failing entry can set the error and leave in one statement.
bool fail(uint32_t code) {
  t_last_error = code;
  return false;
}

Handle std_handle(p::StdHandleId which) { return fake().std_handles[which]; }

FileType file_type(Handle h) { return fake().type_of(h); }

Handle create_file(const char* name, uint32_t access, uint32_t share, uint32_t disposition) {
  FakeFiles& f = fake();
  // Recorded before any check, so refused and injected failures appear in the list too.
  f.creates.push_back({name, access, share, disposition});
  if (f.injected(FakeCall::create_file)) return p::kInvalidHandle;
  FakeHandle opened;
  // Devices are matched by the name exactly as given, ahead of files, and ignore access, sharing
  // and disposition.
  auto device = f.devices.find(name);
  if (device != f.devices.end()) {
    opened.type = device->second;
  } else {
    // A relative name is found in the current folder, as the platform's open
    // resolves it.
    const std::string path = name[0] == '/' ? std::string(name) : f.current_directory + "/" + name;
    auto file = f.files.find(path);
    if (file == f.files.end()) {
      // Only this disposition insists on an existing file; with any other, a missing file is
      // created empty.
      if (disposition == p::DISPOSITION_OPEN_EXISTING) {
        fail(err::kFileNotFound);
        return p::kInvalidHandle;
      }
      file = f.files.emplace(path, FakeFile{}).first;
    } else {
      if (disposition == p::DISPOSITION_CREATE_NEW) {
        fail(err::kFileExists);
        return p::kInvalidHandle;
      }
      if (file->second.read_only && (access & p::ACCESS_WRITE) != 0) {
        fail(err::kAccessDenied);
        return p::kInvalidHandle;
      }
      // Another writer has the file open, so the open succeeds only if the caller agrees to share
      // writing.
      if (file->second.other_writer && (share & p::SHARE_WRITE) == 0) {
        fail(err::kSharingViolation);
        return p::kInvalidHandle;
      }
      // Comes after the refusals, so an open that fails leaves the old content intact.
      if (disposition == p::DISPOSITION_CREATE_ALWAYS) file->second.content.clear();
    }
    opened.type = file->second.type;
    opened.path = path;
  }
  const Handle h = f.next_handle++;
  f.handles[h] = opened;
  return h;
}

uint32_t full_path_name(const char* name, uint32_t size, char* out) {
  FakeFiles& f = fake();
  if (f.injected(FakeCall::full_path_name)) return 0;
  // The result means two things: the length without the terminator on success, or the size needed
  // with it when the buffer is too small. "a.txt" in "/work" has a full path of 11 characters:
  // size 12 returns 11, size 11 returns 12 and writes nothing.
  const std::string full = name[0] == '/' ? std::string(name) : f.current_directory + "/" + name;
  std::string ansi;
  // With a code page installed, a name it cannot express is refused. The converted form is only a
  // test; the caller receives the UTF-8 path.
  if (f.ansi_code_page != nullptr && !ansi_form(full, &ansi)) {
    fail(err::kNoUnicodeTranslation);
    return 0;
  }
  if (full.size() + 1 > size) return static_cast<uint32_t>(full.size() + 1);
  std::memcpy(out, full.c_str(), full.size() + 1);
  return static_cast<uint32_t>(full.size());
}

FakeHandle* find(Handle h) {
  auto it = fake().handles.find(h);
  return it == fake().handles.end() ? nullptr : &it->second;
}

bool read_file(Handle h, void* buf, uint32_t len, uint32_t* got) {
  *got = 0;
  FakeHandle* f = find(h);
  if (f == nullptr) return fail(err::kInvalidHandleError);
  // Keeps the size asked for, even when the read then fails by injection.
  f->read_requests.push_back(len);
  if (fake().injected(FakeCall::read_file)) return false;
  if (std::string* content = fake().content_of(*f)) {
    // May be negative after a seek past the end; the read then succeeds with zero bytes, which
    // means end of file.
    const int64_t left = static_cast<int64_t>(content->size()) - f->position;
    const uint32_t n = left <= 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(left, len));
    std::memcpy(buf, content->data() + f->position, n);
    f->position += n;
    *got = n;
    return true;
  }
  if (f->endless) {
    std::memset(buf, f->endless_byte, len);
    *got = len;
    return true;
  }
  // An exhausted script reads as end of input: success with zero bytes.
  if (f->script.empty()) return true;
  ReadStep& step = f->script.front();
  if (step.error != 0) {
    // Copied first, because removing the step destroys what the reference points to.
    const uint32_t code = step.error;
    f->script.pop_front();
    return fail(code);
  }
  // An aborted read also succeeds with zero bytes; only the last error tells it from end of input.
  if (step.aborted) {
    f->script.pop_front();
    t_last_error = err::kOperationAborted;
    return true;
  }
  // One read never joins two steps, but a long step serves several reads: "abcdef" with a length
  // of 4 gives "abcd", then "ef".
  const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(step.bytes.size(), len));
  std::memcpy(buf, step.bytes.data(), n);
  step.bytes.erase(0, n);
  if (step.bytes.empty()) f->script.pop_front();
  *got = n;
  return true;
}

bool write_file(Handle h, const void* buf, uint32_t len, uint32_t* put) {
  *put = 0;
  FakeHandle* f = find(h);
  if (f == nullptr) return fail(err::kInvalidHandleError);
  if (fake().injected(FakeCall::write_file)) return false;
  if (f->write_takes_nothing) return true;
  // An appending handle moves to the current end before each write, so earlier seeks and writes
  // through other handles do not matter.
  if (f->appends) {
    if (const std::string* content = fake().content_of(*f)) f->position = static_cast<int64_t>(content->size());
  }
  uint32_t n = std::min(len, f->max_write);
  const bool fills_disk = f->disk_space >= 0 && f->position + n > f->disk_space;
  // The part that still fits is stored before the failure is reported. With space 10, position 8
  // and 5 bytes to write, 2 bytes land, the position becomes 10 and the call fails with disk full.
  // Such a partial write is left out of `writes`.
  if (fills_disk) n = f->position >= f->disk_space ? 0 : static_cast<uint32_t>(f->disk_space - f->position);
  const std::string bytes(static_cast<const char*>(buf), n);
  if (!fills_disk) f->writes.push_back(bytes);
  if (std::string* content = fake().content_of(*f)) {
    const std::size_t at = static_cast<std::size_t>(f->position);
    // Writing beyond the end fills the gap with zero bytes.
    if (content->size() < at + n) content->resize(at + n);
    content->replace(at, n, bytes);
    f->position += n;
    if (f->after_write) f->after_write(*content);
  }
  *put = n;
  return fills_disk ? fail(err::kDiskFull) : true;
}

// The standard output's text-mode descriptor: the bytes land in `console`
// as they are. Text mode has made each LF CR LF before they come here; a
// write with a bare LF is refused, and `text_writes` keeps each write as its
// caller had it before text mode, the CR in front of each LF taken out.
bool write_console(const char* bytes, uint32_t len) {
  FakeFiles& f = fake();
  if (f.injected(FakeCall::write_console)) return false;
  std::string before;
  for (uint32_t i = 0; i < len; ++i) {
    if (bytes[i] == '\n') {
      if (i == 0 || bytes[i - 1] != '\r') return fail(err::kInvalidParameter);
      // The CR just checked was the last character added, so this removes exactly it: "a\r\n" is
      // kept as "a\n".
      before.pop_back();
    }
    before += bytes[i];
  }
  // Reached only when the whole text has passed, so a refused write leaves nothing in the console.
  f.console.append(bytes, len);
  f.text_writes.push_back(before);
  return true;
}

bool set_file_pointer(Handle h, int64_t distance, uint32_t method, int64_t* new_position) {
  FakeHandle* f = find(h);
  if (f == nullptr) return fail(err::kInvalidHandleError);
  f->seeks.push_back(distance);
  if (fake().injected(FakeCall::set_file_pointer)) return false;
  const std::string* content = fake().content_of(*f);
  if (content == nullptr || f->type != p::FILE_KIND_DISK) return fail(err::kSeekOnDevice);
  const int64_t base = method == p::SEEK_FROM_BEGIN     ? 0
                       : method == p::SEEK_FROM_CURRENT ? f->position
                                                        : static_cast<int64_t>(content->size());
  // A refused seek leaves the position as it was. Seeking past the end is allowed and does not
  // lengthen the content by itself.
  if (base + distance < 0) return fail(err::kNegativeSeek);
  f->position = base + distance;
  if (new_position != nullptr) *new_position = f->position;
  return true;
}

bool set_end_of_file(Handle h) {
  FakeHandle* f = find(h);
  if (f == nullptr) return fail(err::kInvalidHandleError);
  if (fake().injected(FakeCall::set_end_of_file)) return false;
  f->truncations += 1;
  if (std::string* content = fake().content_of(*f)) {
    // Cuts the content at the position, or extends it with zero bytes when the position lies past
    // the end.
    content->resize(static_cast<std::size_t>(f->position));
  }
  return true;
}

bool close_handle(Handle h) {
  FakeFiles& f = fake();
  // Runs while the handle is still in the table, so the callback can look at its state. An
  // injected failure below leaves the handle open, though it is already listed in `closed`.
  if (f.on_close) f.on_close(h);
  f.closed.push_back(h);
  if (f.injected(FakeCall::close_handle)) return false;
  if (f.handles.erase(h) == 0) return fail(err::kInvalidHandleError);
  return true;
}

// UTF-16 characters of the name form when a code page is installed: a
// four-byte character is a pair of surrogates, kept whole.
uint32_t name_prefix_length(const char* name, uint32_t characters) {
  const std::string text(name);
  // Without a code page each byte counts as one character. The result is a length in bytes in both
  // cases.
  if (fake().ansi_code_page == nullptr) return static_cast<uint32_t>(std::min<std::size_t>(text.size(), characters));
  std::size_t at = 0;
  for (uint32_t counted = 0; at < text.size();) {
    const std::size_t bytes = character_bytes(text, at);
    const uint32_t units = bytes == 4 ? 2 : 1;
    // A four-byte character needs two units; with only one left it is dropped whole.
    if (counted + units > characters) break;
    counted += units;
    at += bytes;
  }
  return static_cast<uint32_t>(at);
}

uint32_t display_name(const char* name, char* out, uint32_t size) {
  std::string shown;
  if (fake().ansi_code_page != nullptr) {
    (void)ansi_form(name, &shown);
  } else {
    shown = name;
  }
  // Leaves room for the terminator; `size` must be at least 1, since 0 would wrap around to a huge
  // limit.
  const std::size_t length = std::min<std::size_t>(shown.size(), size - 1);
  std::memcpy(out, shown.data(), length);
  out[length] = '\0';
  return static_cast<uint32_t>(length);
}

uint32_t get_last_error() { return t_last_error; }
void set_last_error(uint32_t code) { t_last_error = code; }

// One regular file: two disk handles of the same named file.
bool same_file(Handle a, Handle b) {
  const FakeHandle* first = find(a);
  const FakeHandle* second = find(b);
  if (first == nullptr || second == nullptr) return fail(err::kInvalidHandleError);
  // Handles without a path never match, not even a handle with itself. This false sets no error,
  // unlike the one for an unknown handle.
  return first->type == p::FILE_KIND_DISK && second->type == p::FILE_KIND_DISK && !first->path.empty() &&
         first->path == second->path;
}

bool writes_at_end(Handle h) {
  const FakeHandle* f = find(h);
  return f != nullptr && f->appends;
}

// The include expands to one function name per listed call. The functions above must therefore
// carry the list's names, and the list must follow the order of FileApi's members.
const p::FileApi kFakeFiles = {
#define RIROZE_FILE_CALL(type, name, parameters) name,
#include "platform/file_api.inc"
};

}  // namespace

FakeFiles::FakeFiles() {
  // Set before the table is installed, because the entries reach the object through it; the
  // destructor undoes the two in reverse order.
  current = this;
  t_last_error = 0;
  p::set_files(&kFakeFiles);
}

FakeFiles::~FakeFiles() {
  p::set_files(nullptr);
  current = nullptr;
}

FakeHandle& FakeFiles::set_std(p::StdHandleId which, Handle h, FileType type) {
  handles.erase(std_handles[which]);
  std_handles[which] = h;
  if (h == p::kInvalidHandle) {
    // No handle exists to configure, so the caller gets a fresh scratch entry whose settings no
    // call sees.
    scratch_ = FakeHandle{};
    return scratch_;
  }
  FakeHandle& f = handles[h];
  // Drops any state left under this number, such as scripts, position and recorded writes.
  f = FakeHandle{};
  f.type = type;
  return f;
}

void FakeFiles::set_console_std_handles() {
  set_std(p::STD_INPUT, kStdIn, p::FILE_KIND_CHAR);
  set_std(p::STD_OUTPUT, kStdOut, p::FILE_KIND_CHAR);
  set_std(p::STD_ERROR, kStdErr, p::FILE_KIND_CHAR);
}

void FakeFiles::set_std_input_file(const std::string& content, int64_t position) {
  const std::string path = "/fake/stdin";
  files[path] = FakeFile{content, false, false, p::FILE_KIND_DISK};
  FakeHandle& f = set_std(p::STD_INPUT, std_handles[p::STD_INPUT], p::FILE_KIND_DISK);
  f.path = path;
  f.position = position;
}

void FakeFiles::add_file(const std::string& path, const std::string& content, bool read_only,
                         bool other_writer) {
  // Replaces an existing entry of that path; handles already open on it see the new content, since
  // they find it by path.
  files[path] = FakeFile{content, read_only, other_writer, p::FILE_KIND_DISK};
}

void FakeFiles::add_device(const std::string& name, FileType type) { devices[name] = type; }

bool FakeFiles::exists(const std::string& path) const { return files.count(path) != 0; }

void FakeFiles::fail_call(FakeCall call, int nth, uint32_t code, bool persist) {
  std::lock_guard<std::mutex> lock(injection_guard_);
  injections_[static_cast<int>(call)] = Injection{true, nth, code, persist};
}

void FakeFiles::clear_failures() {
  std::lock_guard<std::mutex> lock(injection_guard_);
  // Disarms the failures but keeps the call counts.
  for (Injection& injection : injections_) injection = Injection{};
}

int FakeFiles::calls(FakeCall call) const {
  std::lock_guard<std::mutex> lock(injection_guard_);
  return calls_[static_cast<int>(call)];
}

bool FakeFiles::injected(FakeCall call) {
  std::lock_guard<std::mutex> lock(injection_guard_);
  ++calls_[static_cast<int>(call)];
  Injection& injection = injections_[static_cast<int>(call)];
  // With nth 3 the count goes 2, 1, 0 and the third call fails. If the failure persists, it stays
  // armed and every later call fails as well, the count running below zero.
  if (!injection.armed || --injection.remaining > 0) return false;
  if (!injection.persist) injection.armed = false;
  t_last_error = injection.code;
  return true;
}

std::string FakeFiles::written(Handle h) {
  std::string all;
  for (const std::string& w : handles[h].writes) all += w;
  return all;
}

int64_t FakeFiles::position(Handle h) const {
  auto it = handles.find(h);
  return it == handles.end() ? -1 : it->second.position;
}

FileType FakeFiles::type_of(Handle h) const {
  auto it = handles.find(h);
  return it == handles.end() ? p::FILE_KIND_UNKNOWN : it->second.type;
}

std::string* FakeFiles::content_of(FakeHandle& h) {
  // Handles of one path share the content in `files`, so each sees the other's writes. A disk
  // handle without a path has content of its own; other kinds have none, and reads fall back to
  // the endless byte or the script.
  if (!h.path.empty()) {
    auto file = files.find(h.path);
    return file == files.end() ? nullptr : &file->second.content;
  }
  return h.type == p::FILE_KIND_DISK ? &h.content : nullptr;
}

}  // namespace test_support
