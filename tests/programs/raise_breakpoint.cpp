// Test program: a breakpoint instruction (int3) on the main thread.
#include "driver/main_program.h"

extern "C" void main_program() { asm volatile("int3"); }
