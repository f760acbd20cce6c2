// The implicit connection of a unit at its first statement: the defaults of
// the preconnected units, then open_connection, which names the unit, opens
// or takes its handle and sets its attributes, record length, buffering,
// record terminator and buffer.
#include <cstdlib>
#include <cstring>

#include "runtime/diagnostic_numbers.h"
#include "runtime/environment_variables.h"
#include "runtime/statement_flags.h"
#include "units/connection/connection.h"
#include "units/connection/device_names.h"
#include "units/formats/format.h"
#include "units/connection/own_output.h"
#include "units/records/record_buffer.h"
#include "units/connection/terminator_setting.h"
#include "units/table/unit_table.h"

namespace riroze {

namespace {

constexpr uint64_t kDefaultBlockSize = 131072;
constexpr uint64_t kDefaultBufferUnit = 8192;
constexpr uint64_t kDefaultRecl = 132;

bool equals(const char* text, const char* word) {
  return text != nullptr && std::strcmp(text, word) == 0;
}

enum DefaultDirection { DEFAULT_INPUT, DEFAULT_OUTPUT, DEFAULT_BOTH };

// The statement's arguments give way to the pending default connection of a
// preconnected unit. Units -4 to -1 keep the statement's arguments, and are
// preconnected to the environment instead, when their variable names a file.
void apply_preconnection_defaults(UnitBlock* unit, ConnectionRequest* request) {
  if (unit->connection.preconnection() != 1) return;
  DefaultDirection direction;
  switch (unit->unit_number) {
    case -4: case -3: case 5: direction = DEFAULT_INPUT; break;
    case -2: case -1: case 6: direction = DEFAULT_OUTPUT; break;
    case 0: direction = DEFAULT_BOTH; break;
    default: return;
  }
  EnvName variable;
  if (reader_variable_value(unit->unit_number, unit->connection_flags, &variable) != nullptr) {
    unit->connection.set_preconnection(2);
    return;
  }
  request->access = "SEQUENTIAL";
  request->form = "FORMATTED";
  request->status = direction == DEFAULT_INPUT ? "OLD" : "UNKNOWN";
  request->action = direction == DEFAULT_INPUT    ? "READ"
                    : direction == DEFAULT_OUTPUT ? "WRITE"
                                                  : nullptr;
}

// Replaces the block's name; 41 without memory.
int store_name(UnitBlock* unit, const char* name) {
  const std::size_t len = std::strlen(name);
  char* copy = static_cast<char*>(std::malloc(len + 1));
  if (copy == nullptr) return DIAG_NO_MEMORY;
  std::memcpy(copy, name, len + 1);
  std::free(unit->connection.file_name);
  unit->connection.file_name = copy;
  unit->connection.file_name_length = static_cast<uint16_t>(len > 0xFFFF ? 0xFFFF : len);
  return 0;
}

// Carriage control, which nothing has decided before the connection: units
// -2, -1 and 6 take the flags word's carriage-control default; a formatted
// unit on a console takes FIRST_CHARACTER under FLAG_CONSOLE_CONTROL;
// everything else is LIST.
uint8_t default_carriage_control(const UnitBlock* unit) {
  const uint64_t flags = unit->connection_flags;
  const int32_t number = unit->unit_number;
  if (number == -2 || number == -1 || number == 6) {
    const uint8_t chosen = carriage_control_default(flags);
    if (chosen != 0) return chosen;
  }
  if (flag_set(flags, FLAG_CONSOLE_CONTROL) && unit->connection.has(UNIT_FORMATTED) &&
      unit->connection.file_type == platform::FILE_KIND_CHAR) {
    return FIRST_CHARACTER;
  }
  return LIST;
}

// Whether the first record may cut the file behind itself, where what follows
// it is the file's old content. Only a unit that writes from the start of the
// file, through a handle that does not append: one that appends (a shell's
// >> on Linux) or whose opener placed it elsewhere (cmd's >> on Windows, which
// moves it to the end) writes behind content that is not the unit's, and what
// comes after its records is someone else's. Asked of the platform once, here;
// a position that cannot be asked cuts nothing. A unit that only reads never
// writes a record, and is not asked.
bool first_record_may_cut(UnitBlock* unit) {
  if (unit->connection.has(UNIT_READ_ONLY)) return true;
  const platform::FileApi& files = platform::files();
  unit->connection.set(UNIT_APPENDS, files.writes_at_end(unit->connection.handle));
  if (unit->connection.has(UNIT_APPENDS)) return false;
  int64_t position = -1;
  return files.set_file_pointer(unit->connection.handle, 0, platform::SEEK_FROM_CURRENT, &position) && position == 0;
}

}  // namespace

int connect_implicitly(UnitBlock* unit, const char* access, const char* status, const char* form) {
  ConnectionRequest request{};
  request.access = access;
  request.status = status;
  request.form = form;
  apply_preconnection_defaults(unit, &request);
  if (equals(request.form, "FORMATTED")) {
    const bool pad = unit->connection.has(UNIT_PAD_ON) || flag_set(unit->connection_flags, FLAG_PAD_SHORT_RECORDS);
    request.pad = pad ? "YES" : "NO";
  }
  return open_connection(request, unit);
}

int open_connection(const ConnectionRequest& request, UnitBlock* unit) {
  const uint64_t flags = unit->connection_flags;
  const RecordSettings& settings = g_runtime.settings;

  DefaultName name;
  const int named = resolve_default_name(unit, &name);
  if (named == DIAG_NO_MEMORY) return named;
  if (store_name(unit, name.text) != 0) return DIAG_NO_MEMORY;
  if (named != 0) return named;
  unit->connection.next_record_number = 1;

  uint32_t access = platform::ACCESS_READ | platform::ACCESS_WRITE;
  if (equals(request.action, "READ")) {
    access = platform::ACCESS_READ;
    unit->connection.set(UNIT_READ_ONLY, true);
  } else if (equals(request.action, "WRITE")) {
    access = platform::ACCESS_WRITE;
    unit->connection.set(UNIT_WRITE_ONLY, true);
  }

  if (equals(request.access, "SEQUENTIAL")) unit->connection.set_access(ACCESS_SEQUENTIAL);

  uint32_t disposition = platform::DISPOSITION_OPEN_ALWAYS;
  if (equals(request.status, "OLD") || (equals(request.status, "UNKNOWN") && unit->connection.has(UNIT_READ_ONLY))) {
    disposition = platform::DISPOSITION_OPEN_EXISTING;
    unit->connection.set(UNIT_MUST_EXIST, true);
  }

  // Any other form is UNFORMATTED: an opened unit is one or the other.
  unit->connection.set(UNIT_FORMATTED, equals(request.form, "FORMATTED"));

  if (unit->connection.has(UNIT_FORMATTED) && unit->connection.access() == ACCESS_SEQUENTIAL) {
    unit->connection.set_record_type(STREAM_CRLF);
  }

  if (settings.fmt_recl == kSettingInvalid) {
    return DIAG_FMT_RECL_SYNTAX;
  } else if (settings.fmt_recl > 0) {
    unit->connection.recl = unit->record.area_length = static_cast<uint64_t>(settings.fmt_recl);
  } else {
    unit->connection.recl = kDefaultRecl;
    unit->record.area_length = kDefaultRecl + 1;
    unit->connection.set(UNIT_RECL_DEFAULTED, true);
  }

  if (equals(request.pad, "YES")) unit->connection.set(UNIT_PAD_ON, flag_set(flags, FLAG_PAD_SHORT_RECORDS));
  if (equals(request.pad, "NO")) unit->connection.set(UNIT_PAD_ON, false);

  if (std::strcmp(unit->connection.file_name, "USER") == 0 && store_name(unit, "CON") != 0) {
    return DIAG_NO_MEMORY;
  }

  // The device code may cut the stored name at its extension; "COM1", "AUX"
  // and "LINE" all become "COM1".
  int64_t device_code = device_code_of(unit, unit->connection.file_name);
  unit->connection.file_name_length = static_cast<uint16_t>(std::strlen(unit->connection.file_name));
  if (device_code == -4 && store_name(unit, "COM1") != 0) return DIAG_NO_MEMORY;
  const bool buffer_by_default = flag_set(flags, FLAG_BUFFER_BY_DEFAULT);
  unit->connection.set(UNIT_BUFFERED,
                       (buffer_by_default || env_on(EnvFlag::FORT_BUFFERED)) && device_code == kDeviceOrdinaryFile);
  if (unit->connection.has(UNIT_FORMATTED) && unit->connection.access() == ACCESS_SEQUENTIAL) {
    unit->connection.organisation = device_code == kDeviceOrdinaryFile ? 3 : 1;
  }

  if (name.by_name) {
    const int opened = open_unit_file(unit, access, disposition, request.action != nullptr);
    if (opened != 0) return opened;
  } else {
    unit->connection.handle = name.handle;
    // CON is filed as standard output; a first statement that reads takes
    // standard input, as every later one does.
    if (unit->connection.has(UNIT_CONSOLE_SWITCH)) {
      unit->connection.device_code = device_code;
      follow_statement_direction(unit, unit->statement_kind);
      device_code = unit->connection.device_code;
    }
  }

  unit->connection.file_type = static_cast<uint8_t>(platform::files().file_type(unit->connection.handle));
  const int own_output = refuse_own_output(unit);
  if (own_output != 0) return own_output;
  note_standard_handle(unit);
  unit->connection.set_carriage_control(default_carriage_control(unit));
  if (unit->connection.carriage_control() != NONE) {
    unit->record.area_length += 1;
    if (unit->connection.carriage_control() == FIRST_CHARACTER) unit->record.area_length += 5;
  }
  unit->connection.set(UNIT_SEEKABLE, unit->connection.file_type == platform::FILE_KIND_DISK);

  if (unit->connection.has(UNIT_FORMATTED)) attach_file_node(unit);

  if (unit->connection.has(UNIT_SEEKABLE) && first_record_may_cut(unit)) {
    unit->connection.set(UNIT_TRUNCATE_AFTER_WRITE, true);
  }

  if (settings.buffer_count == kSettingInvalid) return DIAG_BUFFERCOUNT_SYNTAX;
  const uint64_t buffer_count = settings.buffer_count > 0 ? settings.buffer_count : 1;

  if (settings.block_size == kSettingInvalid) return DIAG_BLOCKSIZE_SYNTAX;
  uint64_t buffer_unit = kDefaultBufferUnit;
  unit->connection.block_size = kDefaultBlockSize;
  if (settings.block_size > 0) {
    buffer_unit = unit->connection.block_size = static_cast<uint64_t>(settings.block_size);
  }

  unit->record.buffer_capacity = buffer_count * buffer_unit;
  if (unit->record.buffer_capacity < unit->record.area_length + 4) unit->record.buffer_capacity = unit->record.area_length + 4;

  if (unit->connection.has(UNIT_FORMATTED)) {
    unit->connection.format_state = allocate_format_state();
    if (unit->connection.format_state == nullptr) return DIAG_NO_MEMORY;
    const uint8_t terminator = terminator_for_unit(process_terminator_setting(), unit->unit_number);
    if (terminator != 0) {
      unit->connection.set_record_type(terminator);
      unit->connection.set_carriage_control(NONE);
    }
  }

  unit->record.buffer = static_cast<char*>(std::malloc(unit->record.buffer_capacity));
  if (unit->record.buffer == nullptr) return DIAG_NO_MEMORY;
  unit->record.cur = unit->record.record_start = unit->record.record_high = unit->record.buffer;
  unit->record.record_limit = unit->record.buffer + unit->record.area_length;
  unit->connection.device_code = device_code;

  unit->connection.set(UNIT_OPENED, true);
  g_runtime.units_created.store(1, std::memory_order_seq_cst);
  return 0;
}

}  // namespace riroze
