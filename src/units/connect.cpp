// TEMPORARY stand-in until the implicit connection is written.
#include "units/unit_block.h"
namespace riroze {
int connect_implicitly(UnitBlock*, const char*, const char*, const char*) { return 30; }
void reset_unit_connection(UnitBlock*) {}
}
