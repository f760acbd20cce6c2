# The localized message module of the diagnostics tests, built from
# rododa_dez.mc as a resource-only DLL.
#
# The run-time layer looks for it in <folder of the executable>/<locale>/, so
# a module in the build folder itself would change the reports of every
# Windows program there. It goes instead into localized/1033/, beside a copy
# of the test program diag_issue: only that copy finds it.
find_program(KOVA_WINDMC NAMES x86_64-w64-mingw32-windmc REQUIRED)
find_program(KOVA_WINDRES NAMES x86_64-w64-mingw32-windres REQUIRED)

set(_rododa_mc ${CMAKE_CURRENT_LIST_DIR}/rododa_dez.mc)
set(_rododa_gen ${CMAKE_BINARY_DIR}/modules/rododa_dez)
set(_localized_dir ${CMAKE_BINARY_DIR}/localized)
set(_rododa_dll ${_localized_dir}/1033/rododa_dez.dll)

add_custom_command(
  OUTPUT ${_rododa_dll}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_rododa_gen} ${_localized_dir}/1033
  COMMAND ${KOVA_WINDMC} -h ${_rododa_gen} -r ${_rododa_gen} ${_rododa_mc}
  COMMAND ${KOVA_WINDRES} -I ${_rododa_gen} -i ${_rododa_gen}/rododa_dez.rc -o ${_rododa_gen}/rododa_dez_res.o
  # No entry point and no run-time library: the module is only ever loaded as data.
  COMMAND ${CMAKE_C_COMPILER} -shared -nostdlib -Wl,-e,0 -o ${_rododa_dll} ${_rododa_gen}/rododa_dez_res.o
  DEPENDS ${_rododa_mc}
  COMMENT "Building the diagnostics message module localized/1033/rododa_dez.dll"
  VERBATIM)
add_custom_command(
  OUTPUT ${_localized_dir}/diag_issue.exe
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:diag_issue> ${_localized_dir}/diag_issue.exe
  DEPENDS diag_issue
  VERBATIM)
add_custom_target(diagnostics_message_module ALL
  DEPENDS ${_rododa_dll} ${_localized_dir}/diag_issue.exe)
