# The localized message module of the diagnostics tests, built from
# rododa_dez.mc as a resource-only DLL and placed where the run-time layer
# looks for it: <folder of the executables>/1033/rododa_dez.dll.
find_program(KOVA_WINDMC NAMES x86_64-w64-mingw32-windmc REQUIRED)
find_program(KOVA_WINDRES NAMES x86_64-w64-mingw32-windres REQUIRED)

set(_rododa_mc ${CMAKE_CURRENT_LIST_DIR}/rododa_dez.mc)
set(_rododa_gen ${CMAKE_BINARY_DIR}/modules/rododa_dez)
set(_rododa_dll ${CMAKE_BINARY_DIR}/1033/rododa_dez.dll)

add_custom_command(
  OUTPUT ${_rododa_dll}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_rododa_gen} ${CMAKE_BINARY_DIR}/1033
  COMMAND ${KOVA_WINDMC} -h ${_rododa_gen} -r ${_rododa_gen} ${_rododa_mc}
  COMMAND ${KOVA_WINDRES} -I ${_rododa_gen} -i ${_rododa_gen}/rododa_dez.rc -o ${_rododa_gen}/rododa_dez_res.o
  # No entry point and no run-time library: the module is only ever loaded as data.
  COMMAND ${CMAKE_C_COMPILER} -shared -nostdlib -Wl,-e,0 -o ${_rododa_dll} ${_rododa_gen}/rododa_dez_res.o
  DEPENDS ${_rododa_mc}
  COMMENT "Building the diagnostics message module 1033/rododa_dez.dll"
  VERBATIM)
add_custom_target(diagnostics_message_module ALL DEPENDS ${_rododa_dll})
