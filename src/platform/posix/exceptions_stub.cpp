// TEMPORARY stand-in until the guarded region is written.
#include "platform/exceptions.h"
namespace riroze::platform {
bool run_guarded(void (*body)(), int (*)(ExceptionInfo*)) { body(); return false; }
}
