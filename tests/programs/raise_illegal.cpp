// Test program: an illegal instruction (ud2) on the main thread.
#include "driver/main_program.h"

extern "C" void main_program() { asm volatile("ud2"); }
