// The in-memory file API and thread API of the unit-table tests.
#include "units_fake_files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace units_test {

namespace p = riroze::platform;
namespace err = riroze::platform::err;

// The API functions below are plain functions with no object argument, so they reach their state
// through this pointer. It is null outside the lifetime of a FakeFiles, and calling a table entry
// then would dereference null.
FakeFiles* FakeFiles::current = nullptr;
FakeThreads* FakeThreads::current = nullptr;

namespace {

// One value per thread, so a failure on one thread does not overwrite the code another is about to
// read. Successful calls leave the old code in place.
thread_local uint32_t t_last_error = 0;

FakeFiles& fake() { return *FakeFiles::current; }

Handle std_handle(p::StdHandleId which) { return fake().std_handles[which]; }

FileType file_type(Handle h) { return fake().type_of(h); }

Handle create_file(const char* name, uint32_t access, uint32_t share, uint32_t disposition) {
  FakeFiles& f = fake();
  // Logged before anything can fail, so refused and injected opens also appear in `creates`.
  f.creates.push_back({name, access, share, disposition});
  if (f.injected(FakeCall::CREATE_FILE)) return p::kInvalidHandle;
  // Device names are matched before files, and neither disposition nor sharing is checked for
  // them.
  auto device = f.devices.find(name);
  if (device != f.devices.end()) {
    const Handle h = f.next_handle++;
    f.handles[h] = {"", 0, device->second};
    return h;
  }
  auto file = f.files.find(name);
  if (file == f.files.end()) {
    // Any other disposition creates the missing file, empty and with the default flags.
    if (disposition == p::DISPOSITION_OPEN_EXISTING) {
      t_last_error = err::FILE_NOT_FOUND;
      return p::kInvalidHandle;
    }
    file = f.files.emplace(name, FakeFile{}).first;
  } else {
    if (disposition == p::DISPOSITION_CREATE_NEW) {
      t_last_error = err::FILE_EXISTS;
      return p::kInvalidHandle;
    }
    if (file->second.read_only && (access & p::ACCESS_WRITE) != 0) {
      t_last_error = err::ACCESS_DENIED;
      return p::kInvalidHandle;
    }
    if (file->second.other_writer && (share & p::SHARE_WRITE) == 0) {
      t_last_error = err::SHARING_VIOLATION;
      return p::kInvalidHandle;
    }
    // Clearing comes after the refusals above, so an open that is denied leaves the content
    // intact.
    if (disposition == p::DISPOSITION_CREATE_ALWAYS) file->second.content.clear();
  }
  const Handle h = f.next_handle++;
  f.handles[h] = {name, 0, file->second.type};
  return h;
}

uint32_t full_path_name(const char* name, uint32_t size, char* out) {
  FakeFiles& f = fake();
  if (f.injected(FakeCall::FULL_PATH_NAME)) return 0;
  const std::string full = name[0] == '/' ? std::string(name) : f.current_directory + "/" + name;
  // The two results differ by the terminating NUL. "a.txt" under "/fake/dir" gives 15 characters:
  // with size 15 nothing is written and 16, the room needed, is returned; with size 16 it is
  // copied and 15 is returned.
  if (full.size() + 1 > size) return static_cast<uint32_t>(full.size() + 1);
  std::memcpy(out, full.c_str(), full.size() + 1);
  return static_cast<uint32_t>(full.size());
}

// Has three outcomes: an unknown handle returns null and leaves `*open` untouched, a handle
// without a file returns null but sets `*open`, and a file handle gives both. Callers therefore
// start `open` at null to tell the first two apart.
FakeFile* file_of(Handle h, FakeFiles::Open** open) {
  FakeFiles& f = fake();
  auto it = f.handles.find(h);
  if (it == f.handles.end()) return nullptr;
  *open = &it->second;
  auto file = f.files.find(it->second.path);
  return file == f.files.end() ? nullptr : &file->second;
}

bool read_file(Handle h, void* buf, uint32_t len, uint32_t* got) {
  FakeFiles::Open* open = nullptr;
  FakeFile* file = file_of(h, &open);
  *got = 0;
  if (file == nullptr) {
    t_last_error = err::INVALID_HANDLE;
    return false;
  }
  const int64_t size = static_cast<int64_t>(file->content.size());
  // Clips the read to what is left: with 5 bytes of content, position 3 and len 10, n is 2. At the
  // end n is 0 and the call still succeeds, which is how end of file shows.
  const int64_t n = std::max<int64_t>(0, std::min<int64_t>(len, size - open->position));
  std::memcpy(buf, file->content.data() + open->position, static_cast<std::size_t>(n));
  open->position += n;
  *got = static_cast<uint32_t>(n);
  return true;
}

bool write_file(Handle h, const void* buf, uint32_t len, uint32_t* put) {
  FakeFiles::Open* open = nullptr;
  FakeFile* file = file_of(h, &open);
  *put = 0;
  if (fake().injected(FakeCall::WRITE_FILE)) return false;
  if (file == nullptr) {
    if (open != nullptr) {  // a device or a standard handle without a file: discarded
      *put = len;
      return true;
    }
    t_last_error = err::INVALID_HANDLE;
    return false;
  }
  // A seek may have gone past the end, so the gap is filled with NUL bytes first; `replace` would
  // throw for a position beyond the size.
  if (file->content.size() < static_cast<std::size_t>(open->position)) {
    file->content.resize(static_cast<std::size_t>(open->position));
  }
  // `replace` clips the overwritten span at the end of the string, so one call both overwrites and
  // extends: 5 bytes at position 4 of a 6-byte file replace 2 and leave 9.
  file->content.replace(static_cast<std::size_t>(open->position), len,
                        static_cast<const char*>(buf), len);
  open->position += len;
  *put = len;
  return true;
}

// Goes through write_file, so it also uses up WRITE_FILE injections.
bool text_write_stdout(const void* buf, uint32_t len) {
  uint32_t put = 0;
  return write_file(fake().std_handles[p::STD_OUTPUT], buf, len, &put);
}

bool set_file_pointer(Handle h, int64_t distance, uint32_t method, int64_t* new_position) {
  if (fake().injected(FakeCall::SET_FILE_POINTER)) return false;
  FakeFiles::Open* open = nullptr;
  FakeFile* file = file_of(h, &open);
  // A non-null file implies `open` was set, so the order of this test keeps `open` from being
  // dereferenced while null.
  if (file == nullptr || open->type != p::FILE_KIND_DISK) {
    t_last_error = err::SEEK_ON_DEVICE;
    return false;
  }
  const int64_t base = method == p::SEEK_FROM_BEGIN     ? 0
                       : method == p::SEEK_FROM_CURRENT ? open->position
                                                        : static_cast<int64_t>(file->content.size());
  if (base + distance < 0) {
    t_last_error = err::NEGATIVE_SEEK;
    return false;
  }
  // Positions past the end are accepted, and the content does not grow until a write or
  // set_end_of_file.
  open->position = base + distance;
  if (new_position != nullptr) *new_position = open->position;
  return true;
}

bool set_end_of_file(Handle h) {
  FakeFiles::Open* open = nullptr;
  FakeFile* file = file_of(h, &open);
  if (file == nullptr) {
    t_last_error = err::INVALID_HANDLE;
    return false;
  }
  // Cuts or extends with NUL bytes to the current position, which itself stays put.
  file->content.resize(static_cast<std::size_t>(open->position));
  return true;
}

bool close_handle(Handle h) {
  FakeFiles& f = fake();
  // Runs while the handle is still in the table, so the callback can query its position or type.
  if (f.on_close) f.on_close(h);
  f.closed.push_back(h);
  // An injected failure returns before the erase, so the handle stays open although `closed`
  // already lists it.
  if (f.injected(FakeCall::CLOSE_HANDLE)) return false;
  if (f.handles.erase(h) == 0) {
    t_last_error = err::INVALID_HANDLE;
    return false;
  }
  return true;
}

uint32_t get_last_error() { return t_last_error; }
void set_last_error(uint32_t code) { t_last_error = code; }

const p::FileApi kFakeFiles = {std_handle,       file_type,      create_file,   full_path_name,
                               read_file,        write_file,     text_write_stdout,
                               set_file_pointer, set_end_of_file, close_handle, get_last_error,
                               set_last_error};

// ---- threads ----

std::atomic<uint32_t> g_next_thread_id{1};
thread_local uint32_t t_thread_id = 0;

uint32_t current_thread_id() {
  // Zero marks a thread not yet numbered. The counter is never reset, so identifiers keep rising
  // across FakeThreads instances.
  if (t_thread_id == 0) t_thread_id = g_next_thread_id.fetch_add(1);
  return t_thread_id;
}

void sleep_ms(uint32_t ms) {
  // Counted before the early return, so instant sleeps are counted too.
  FakeThreads::current->sleeps.fetch_add(1);
  if (FakeThreads::current->instant_sleep) return;
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    // Any nonzero request waits about 1 ms, whatever its length, to keep tests short while still
    // giving up the processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void* mutex_create() {
  FakeThreads& t = *FakeThreads::current;
  if (t.no_mutexes) return nullptr;
  // Several threads may create mutexes at once; `guard` protects the vector, which owns them until
  // the destructor.
  std::lock_guard<std::mutex> lock(t.guard);
  t.mutexes.push_back(new std::mutex);
  return t.mutexes.back();
}

void mutex_wait(void* mutex) { static_cast<std::mutex*>(mutex)->lock(); }
void mutex_release(void* mutex) { static_cast<std::mutex*>(mutex)->unlock(); }
bool mutex_try_wait(void* mutex) { return static_cast<std::mutex*>(mutex)->try_lock(); }

// Entries are matched by position. mutex_wait and mutex_release have the same signature, so
// swapping them would still compile.
const p::ThreadApi kFakeThreads = {current_thread_id, sleep_ms,      mutex_create,
                                   mutex_wait,        mutex_release, mutex_try_wait};

}  // namespace

FakeFiles::FakeFiles() {
  for (int i = 0; i < 3; ++i) handles[std_handles[i]] = {"", 0, p::FILE_KIND_CHAR};
  // `current` is set before the table is installed, so no entry can run without an instance; the
  // destructor undoes the two in reverse order.
  current = this;
  p::set_files(&kFakeFiles);
}

FakeFiles::~FakeFiles() {
  p::set_files(nullptr);
  current = nullptr;
}

// The old value's entry is dropped, so that handle becomes unknown. kInvalidHandle gets no entry,
// and type_of then reports FILE_KIND_UNKNOWN for it.
void FakeFiles::set_std(p::StdHandleId which, Handle value, FileType type) {
  handles.erase(std_handles[which]);
  std_handles[which] = value;
  if (value != p::kInvalidHandle) handles[value] = {"", 0, type};
}

// Keeps the present standard input handle and rebinds its entry to a file. A later set_std for
// standard input would drop that binding.
void FakeFiles::set_std_input_file(const std::string& content, int64_t position) {
  const std::string path = "/fake/stdin";
  files[path] = FakeFile{content, false, false, p::FILE_KIND_DISK};
  handles[std_handles[p::STD_INPUT]] = {path, position, p::FILE_KIND_DISK};
}

// Replaces any file already at this path; handles open on it look it up by path at each call and
// so see the new content.
void FakeFiles::add_file(const std::string& path, const std::string& content, bool read_only,
                         bool other_writer) {
  files[path] = FakeFile{content, read_only, other_writer, p::FILE_KIND_DISK};
}

void FakeFiles::add_device(const std::string& name, FileType type) { devices[name] = type; }

bool FakeFiles::exists(const std::string& path) const { return files.count(path) != 0; }

void FakeFiles::fail_call(FakeCall call, int nth, uint32_t code) {
  injections.push_back({call, nth, code});
}

bool FakeFiles::injected(FakeCall call) {
  for (auto it = injections.begin(); it != injections.end(); ++it) {
    // Only injections for this function count down. With nth 3, `remaining` goes 2, 1, 0 and the
    // third call fails; the injection is then erased, so it fires once.
    if (it->call != call || --it->remaining > 0) continue;
    t_last_error = it->code;
    injections.erase(it);
    return true;
  }
  return false;
}

int64_t FakeFiles::position(Handle h) const {
  auto it = handles.find(h);
  return it == handles.end() ? -1 : it->second.position;
}

FileType FakeFiles::type_of(Handle h) const {
  auto it = handles.find(h);
  return it == handles.end() ? p::FILE_KIND_UNKNOWN : it->second.type;
}

FakeThreads::FakeThreads(bool instant) : instant_sleep(instant) {
  current = this;
  p::set_threads(&kFakeThreads);
}

// Threads using these mutexes must have finished and released them by now, since destroying a
// locked std::mutex is undefined.
FakeThreads::~FakeThreads() {
  p::set_threads(nullptr);
  current = nullptr;
  for (std::mutex* m : mutexes) delete m;
}

}  // namespace units_test
