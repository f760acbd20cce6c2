// The fake file API and the unit blocks of the record statement tests.
#include "units_records_fake_files.h"

#include <cstdlib>
#include <cstring>

#include "units/format.h"
#include "units/record_buffer.h"

namespace units_records_test {

namespace rp = riroze::platform;

// The API tables hold plain function pointers with no context argument, so the functions below
// find their state through this pointer. It allows one FakeFiles at a time.
FakeFiles* FakeFiles::current = nullptr;

namespace {

// Not checked for null: the fake functions may be called only while a FakeFiles lives.
FakeFiles& fake() { return *FakeFiles::current; }

// Returns false so that a failing call can set its code and leave in one statement. Successful
// calls do not clear the code, so an older one stays readable.
bool fail(uint32_t code) {
  fake().last_error = code;
  return false;
}

rp::Handle std_handle(rp::StdHandleId which) { return fake().std_[which]; }

rp::FileType file_type(rp::Handle h) {
  // Uses find, since operator[] would add an entry and make an unknown handle look known to later
  // calls.
  auto it = fake().handles_.find(h);
  return it == fake().handles_.end() ? rp::FILE_KIND_UNKNOWN : it->second.type;
}

rp::Handle create_file(const char*, uint32_t, uint32_t, uint32_t) {
  // Every open fails; tests get their handles from handle() or set_std() instead.
  fail(rp::err::FILE_NOT_FOUND);
  return rp::kInvalidHandle;
}

uint32_t full_path_name(const char*, uint32_t, char*) { return 0; }

bool read_file(rp::Handle h, void* buf, uint32_t len, uint32_t* got) {
  *got = 0;
  auto it = fake().handles_.find(h);
  if (it == fake().handles_.end()) return fail(rp::err::INVALID_HANDLE);
  FakeHandle& f = it->second;
  // Noted before the outcome is known, so failed and empty reads count as well.
  f.read_requests.push_back(len);
  if (f.type == rp::FILE_KIND_DISK) {
    // With 5 bytes of content, position 3 and a request of 10, left is 2 and 2 bytes are
    // delivered. At the end of the content the read succeeds with 0 bytes.
    const int64_t left = static_cast<int64_t>(f.content.size()) - f.position;
    const uint32_t n = left <= 0 ? 0 : static_cast<uint32_t>(left < len ? left : len);
    std::memcpy(buf, f.content.data() + f.position, n);
    f.position += n;
    *got = n;
    return true;
  }
  if (f.endless) {
    std::memset(buf, f.endless_byte, len);
    *got = len;
    return true;
  }
  if (f.script.empty()) return true;
  ReadStep& step = f.script.front();
  if (step.error != 0) {
    // Copied first, because step refers into the deque and pop_front destroys it.
    const uint32_t code = step.error;
    f.script.pop_front();
    return fail(code);
  }
  if (step.aborted) {
    f.script.pop_front();
    // The read reports success with 0 bytes, as at the end of the script; only the last error
    // tells the two apart.
    fake().last_error = rp::err::OPERATION_ABORTED;
    return true;
  }
  // What does not fit stays in the step for the next read: "OK\r\n" with requests of 3 arrives as
  // "OK\r" and then "\n". A step with no bytes gives one read of 0 bytes and is dropped.
  const uint32_t n = step.bytes.size() < len ? static_cast<uint32_t>(step.bytes.size()) : len;
  std::memcpy(buf, step.bytes.data(), n);
  step.bytes.erase(0, n);
  if (step.bytes.empty()) f.script.pop_front();
  *got = n;
  return true;
}

bool write_file(rp::Handle h, const void* buf, uint32_t len, uint32_t* put) {
  *put = 0;
  auto it = fake().handles_.find(h);
  if (it == fake().handles_.end()) return fail(rp::err::INVALID_HANDLE);
  FakeHandle& f = it->second;
  // Both early returns come before the write is recorded, so writes holds only calls that took the
  // bytes noted there.
  if (f.write_error != 0) return fail(f.write_error);
  if (f.write_takes_nothing) return true;
  // With max_write 3, a request of 8 takes 3 bytes and reports 3; the caller has to send the rest.
  const uint32_t n = len < f.max_write ? len : f.max_write;
  const std::string bytes(static_cast<const char*>(buf), n);
  f.writes.push_back(bytes);
  if (f.type == rp::FILE_KIND_DISK) {
    // Grows the content but never cuts it: "XY" written at position 2 of "abcdef" gives "abXYef".
    // After a seek beyond the end the gap is filled with zero bytes.
    if (static_cast<int64_t>(f.content.size()) < f.position + n) f.content.resize(f.position + n);
    f.content.replace(static_cast<std::size_t>(f.position), n, bytes);
    f.position += n;
  }
  *put = n;
  return true;
}

bool text_write_stdout(const void* buf, uint32_t len) {
  if (fake().text_write_fails) return fail(rp::err::WRITE_FAULT);
  const std::string bytes(static_cast<const char*>(buf), len);
  fake().text_writes.push_back(bytes);
  for (char c : bytes) {
    // Added before every LF whatever precedes it, so "\r\n" reaches the console as "\r\r\n", while
    // text_writes keeps the bytes as given.
    if (c == '\n') fake().console += '\r';
    fake().console += c;
  }
  return true;
}

bool set_file_pointer(rp::Handle h, int64_t distance, uint32_t method, int64_t* new_position) {
  auto it = fake().handles_.find(h);
  if (it == fake().handles_.end()) return fail(rp::err::INVALID_HANDLE);
  FakeHandle& f = it->second;
  // Recorded ahead of the checks, so a refused seek still counts as a platform call.
  f.seeks.push_back(distance);
  if (f.seek_error != 0) return fail(f.seek_error);
  if (f.type != rp::FILE_KIND_DISK) return fail(rp::err::SEEK_ON_DEVICE);
  int64_t base = 0;
  if (method == rp::SEEK_FROM_CURRENT) base = f.position;
  if (method == rp::SEEK_FROM_END) base = static_cast<int64_t>(f.content.size());
  // A refused seek leaves the position as it was: from position 3, a distance of -5 fails and -3
  // goes to 0. Going beyond the end is allowed and does not change the content.
  if (base + distance < 0) return fail(rp::err::NEGATIVE_SEEK);
  f.position = base + distance;
  if (new_position != nullptr) *new_position = f.position;
  return true;
}

bool set_end_of_file(rp::Handle h) {
  auto it = fake().handles_.find(h);
  if (it == fake().handles_.end()) return fail(rp::err::INVALID_HANDLE);
  FakeHandle& f = it->second;
  if (f.truncate_error != 0) return fail(f.truncate_error);
  f.truncations += 1;
  // Cuts at the current position, or extends with zero bytes when that lies beyond the end. Other
  // kinds of handle only count the call.
  if (f.type == rp::FILE_KIND_DISK) f.content.resize(static_cast<std::size_t>(f.position));
  return true;
}

// The entry stays in handles_, so a test can still look at the writes of a closed handle.
bool close_handle(rp::Handle) { return true; }
uint32_t get_last_error() { return fake().last_error; }
void set_last_error(uint32_t code) { fake().last_error = code; }

// Filled by position, so the order must be that of the members of FileApi. The compiler would not
// notice set_end_of_file and close_handle changing places, as both take a handle and return bool.
const rp::FileApi kFakeFiles = {std_handle,       file_type,       create_file,  full_path_name,
                                read_file,        write_file,      text_write_stdout,
                                set_file_pointer, set_end_of_file, close_handle, get_last_error,
                                set_last_error};

uint32_t thread_id() { return rp::native_threads().current_thread_id(); }
// Returns at once for every duration, so waiting loops run without delay; only yields are counted.
void sleep_ms(uint32_t ms) {
  if (ms == 0) fake().zero_sleeps += 1;
}
// Locking is real: the mutex functions pass straight through to the native ones.
void* mutex_create() { return rp::native_threads().mutex_create(); }
void mutex_wait(void* m) { rp::native_threads().mutex_wait(m); }
void mutex_release(void* m) { rp::native_threads().mutex_release(m); }
bool mutex_try_wait(void* m) { return rp::native_threads().mutex_try_wait(m); }

const rp::ThreadApi kFakeThreads = {thread_id,  sleep_ms,      mutex_create,
                                    mutex_wait, mutex_release, mutex_try_wait};

}  // namespace

FakeFiles::FakeFiles() {
  // Set before the tables are installed, so that no call can arrive without an object behind it;
  // the destructor clears it last for the same reason.
  current = this;
  rp::set_files(&kFakeFiles);
  rp::set_threads(&kFakeThreads);
}

FakeFiles::~FakeFiles() {
  rp::set_files(nullptr);
  rp::set_threads(nullptr);
  current = nullptr;
}

FakeHandle& FakeFiles::set_std(rp::StdHandleId which, Handle h, FileType type) {
  std_[which] = h;
  // Takes over an existing entry with its content and script and changes only the type. The
  // returned reference stays valid while other handles are added, as map entries do not move.
  FakeHandle& f = handles_[h];
  f.type = type;
  return f;
}

std::string FakeFiles::written(Handle h) {
  std::string all;
  // operator[] adds an entry for a handle not seen before, which then gives an empty string.
  for (const std::string& w : handles_[h].writes) all += w;
  return all;
}

int FakeFiles::total_platform_calls() const {
  int calls = static_cast<int>(text_writes.size());
  for (const auto& entry : handles_) {
    // Reads and seeks count even when they failed, writes and truncations only when they went
    // through.
    calls += static_cast<int>(entry.second.writes.size() + entry.second.read_requests.size() +
                              entry.second.seeks.size()) +
             entry.second.truncations;
  }
  return calls;
}

TestUnit::TestUnit(int32_t unit_number, Handle h, FileType type) : block_{}, name_{} {
  riroze::UnitBlock& u = block_;
  // Only unit 5 is set up for input; any other number gives an output unit.
  const bool input = unit_number == 5;
  std::strcpy(name_, input ? "CONIN$" : "CONOUT$");
  u.unit_number = unit_number;
  u.connection.handle = h;
  u.connection.file_type = static_cast<uint8_t>(type);
  // Points into this object, which is one reason why a TestUnit must not be copied.
  u.connection.file_name = name_;
  u.connection.file_name_length = static_cast<uint16_t>(std::strlen(name_));
  u.record.buffer_capacity = 8192;
  // From malloc, to match the free in the destructor. The bytes are not initialised.
  u.record.buffer = static_cast<char*>(std::malloc(u.record.buffer_capacity));
  u.record.area_length = 134;
  u.connection.recl = 132;
  u.connection.recl_defaulted = true;
  u.connection.record_type = riroze::STREAM_CRLF;
  u.connection.carriage_control = riroze::LIST;
  u.connection.pad_on = true;
  u.connection.organisation = 1;
  u.connection.device_code = input ? riroze::DEVICE_STANDARD_INPUT : riroze::DEVICE_STANDARD_OUTPUT;
  u.connection.read_only = input;
  u.connection.write_only = !input;
  u.connection.opened = true;
  u.connection.formatted = true;
  u.connection.sequential = true;
  u.connection.seekable = type == rp::FILE_KIND_DISK;
  u.connection.next_record_number = 1;
  // These pointers lead into the buffer, so they can be set only after it and area_length are.
  u.record.cur = u.record.buffer;
  u.record.record_limit = u.record.buffer + u.record.area_length;
  u.lock.owner_thread = riroze::NO_THREAD;
  u.connection.format_state = riroze::allocate_format_state();
  riroze::note_standard_handle(&u);  // as the connection does, against the standard handles set before
}

TestUnit::~TestUnit() {
  // Frees the buffer the block holds at the end, which need not be the one allocated in the
  // constructor; a test that changes these pointers must put them back first.
  std::free(block_.record.buffer);
  riroze::free_format_state(block_.connection.format_state);
}

}  // namespace units_records_test
