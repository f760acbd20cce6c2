// The program's own logic. The run-time library supplies `main` (start-up
// frame, guarded region, finish); every program linked with it supplies this.
#pragma once

extern "C" void main_program();
