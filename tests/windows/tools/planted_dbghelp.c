/* Windows test tool: a library named dbghelp.dll that no program of this
   project may ever load. Planted beside an executable, it leaves a mark when
   it is loaded: it creates the file named by the environment variable
   KOVA_PLANTED_MARK. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("KOVA_PLANTED_MARK", path, sizeof path);
    if (length > 0 && length < sizeof path) {
      HANDLE mark = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
      if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
    }
  }
  return TRUE;
}

/* The functions a program takes from the image-help library, so that a
   program importing them at load time finds them here and is run with this
   library: each fails, as an unusable walker would. */
__declspec(dllexport) BOOL WINAPI SymInitialize(HANDLE process, PCSTR path, BOOL invade) {
  (void)process; (void)path; (void)invade;
  return FALSE;
}
__declspec(dllexport) BOOL WINAPI SymCleanup(HANDLE process) {
  (void)process;
  return TRUE;
}
__declspec(dllexport) BOOL WINAPI StackWalk64(DWORD machine, HANDLE process, HANDLE thread, LPVOID frame,
                                              PVOID context, PVOID read, PVOID table, PVOID base,
                                              PVOID translate) {
  (void)machine; (void)process; (void)thread; (void)frame; (void)context;
  (void)read; (void)table; (void)base; (void)translate;
  return FALSE;
}
__declspec(dllexport) PVOID WINAPI SymFunctionTableAccess64(HANDLE process, DWORD64 address) {
  (void)process; (void)address;
  return NULL;
}
__declspec(dllexport) DWORD64 WINAPI SymGetModuleBase64(HANDLE process, DWORD64 address) {
  (void)process; (void)address;
  return 0;
}
