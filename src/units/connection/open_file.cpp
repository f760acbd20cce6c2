// Opening a unit's file by name: the retries that fall back to read access,
// and the table that turns the platform's error into a diagnostic number.
#include "runtime/diagnostic_numbers.h"
#include "units/connection/connection.h"

namespace riroze {

namespace {

struct OpenError {
  uint32_t os_error;
  int diagnostic;
};

constexpr OpenError kOpenErrors[] = {
    {platform::err::kFileNotFound, DIAG_FILE_NOT_FOUND},
    {platform::err::kPathNotFound, DIAG_FILE_NOT_FOUND},
    {platform::err::kTooManyOpenFiles, DIAG_OPEN_FAILURE},
    {platform::err::kAccessDenied, DIAG_ACCESS_DENIED},
    {platform::err::kWriteProtect, DIAG_ACCESS_DENIED},
    {platform::err::kInvalidDrive, DIAG_NO_SUCH_DEVICE},
    {platform::err::kBadUnit, DIAG_NO_SUCH_DEVICE},
    {platform::err::kFileExists, DIAG_CANNOT_OVERWRITE},
    {platform::err::kAlreadyExists, DIAG_CANNOT_OVERWRITE},
    {platform::err::kInvalidName, DIAG_NAME_SYNTAX},
    {platform::err::kBadPathname, DIAG_NAME_SYNTAX},
    {platform::err::kFilenameExcedRange, DIAG_NAME_SYNTAX},
};

// The diagnostic number of a failed open by name (30 for unlisted codes).
int open_error_diagnostic(uint32_t os_error) {
  for (const OpenError& row : kOpenErrors) {
    if (row.os_error == os_error) return row.diagnostic;
  }
  return DIAG_OPEN_FAILURE;
}

}  // namespace

// Access denied or write protection, with no action given, retries with read
// access; a sharing violation, with no action given or on a read-only unit,
// retries with read access and sharing for reading and writing. Either retry
// makes the unit read-only. An unlisted error keeps its code in last_os_error.
int open_unit_file(UnitBlock* unit, uint32_t access, uint32_t disposition, bool action_given) {
  const platform::FileApi& api = platform::files();
  const uint32_t share = platform::SHARE_READ;
  platform::Handle handle = api.create_file(unit->connection.file_name, access, share, disposition);
  if (handle == platform::kInvalidHandle) {
    uint32_t error = api.get_last_error();
    const bool denied = error == platform::err::kAccessDenied || error == platform::err::kWriteProtect;
    const bool shared = error == platform::err::kSharingViolation;
    if (denied && !action_given) {
      handle = api.create_file(unit->connection.file_name, platform::ACCESS_READ, share, disposition);
    } else if (shared && (!action_given || unit->connection.has(UNIT_READ_ONLY))) {
      handle = api.create_file(unit->connection.file_name, platform::ACCESS_READ,
                               platform::SHARE_READ | platform::SHARE_WRITE, disposition);
    }
    if (handle == platform::kInvalidHandle) {
      if (denied || shared) error = api.get_last_error();
      const int diagnostic = open_error_diagnostic(error);
      if (diagnostic == DIAG_OPEN_FAILURE && error != platform::err::kTooManyOpenFiles) {
        unit->connection.last_os_error = error;
      }
      return diagnostic;
    }
    unit->connection.set(UNIT_READ_ONLY, true);
  }
  unit->connection.handle = handle;
  return 0;
}

}  // namespace riroze
