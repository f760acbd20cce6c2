// The format that a catalogue row is filled in with: a localized text only
// when it takes exactly the built-in text's arguments.
#include "diagnostics/conversions.h"
#include "diagnostics/report_internal.h"

namespace riroze::diag {

const char* format_for(int32_t number, const char* text) {
  const DiagnosticEntry* row = find_catalogue_row(number);
  if (row == nullptr) return same_conversions(text, "") ? text : "";
  if (text == row->text || same_conversions(text, row->text)) return text;
  return row->text;
}

}  // namespace riroze::diag
