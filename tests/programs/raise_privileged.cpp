// Test program: a privileged instruction (hlt) on the main thread.
#include "driver/main_program.h"

extern "C" void main_program() { asm volatile("hlt"); }
