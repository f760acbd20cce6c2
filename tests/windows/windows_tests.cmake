# Windows-only tests, built into the Windows build folder beside the other
# test programs:
# - win_*.cpp programs on the run-time layer (faults with the heap or the
#   standard output stream locked);
# - win_debugger.exe, a minimal debugger that passes every exception on;
# - win_console_probe.exe, which tells how many processes share its console
#   and whether the console has a window;
# - win_console_launcher.exe, which starts a program on a console nobody sees
#   (no window, or a hidden one), or with no console and no standard handles
#   (DETACHED_PROCESS);
# - win_group_launcher.exe, which starts a program in a process group of its
#   own and sends it control events;
# - win_append_launcher.exe, which starts a program with its standard output
#   on a file opened for appending or positioned at its end, and appends to
#   that file beside it;
# - kova-check-below.exe, kova-check with a processor below the gate at the
#   processor seam, for the refusal on any host;
# - planted/dbghelp.dll beside a copy of kova-check-avx.exe and of
#   raise_access.exe: a library of the image-help library's name that leaves
#   a mark when loaded, which must never happen.
file(GLOB _win_test_programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/programs/win_*.cpp)
foreach(src ${_win_test_programs})
  get_filename_component(prog ${src} NAME_WE)
  riroze_add_program(${prog} ${src})
endforeach()

add_executable(win_debugger ${CMAKE_CURRENT_LIST_DIR}/tools/win_debugger.c)
add_executable(win_console_probe ${CMAKE_CURRENT_LIST_DIR}/tools/win_console_probe.c)
add_executable(win_console_launcher ${CMAKE_CURRENT_LIST_DIR}/tools/win_console_launcher.c)
add_executable(win_group_launcher ${CMAKE_CURRENT_LIST_DIR}/tools/win_group_launcher.c)
add_executable(win_append_launcher ${CMAKE_CURRENT_LIST_DIR}/tools/win_append_launcher.c)
riroze_add_program(kova-check-below ${CMAKE_SOURCE_DIR}/src/app/main_program.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/tools/below_gate_processor.cpp)

set(_planted_dir ${CMAKE_BINARY_DIR}/planted)
add_library(planted_dbghelp SHARED ${CMAKE_CURRENT_LIST_DIR}/tools/planted_dbghelp.c)
set_target_properties(planted_dbghelp PROPERTIES OUTPUT_NAME dbghelp PREFIX ""
                      RUNTIME_OUTPUT_DIRECTORY ${_planted_dir})
add_custom_command(
  OUTPUT ${_planted_dir}/kova-check-avx.exe ${_planted_dir}/raise_access.exe ${_planted_dir}/diag_issue.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_planted_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kova-check-avx> ${_planted_dir}/kova-check-avx.exe
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:raise_access> ${_planted_dir}/raise_access.exe
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:diag_issue> ${_planted_dir}/diag_issue.exe
  DEPENDS kova-check-avx raise_access diag_issue
  VERBATIM)
add_custom_target(planted_dbghelp_copies ALL
  DEPENDS ${_planted_dir}/kova-check-avx.exe ${_planted_dir}/raise_access.exe ${_planted_dir}/diag_issue.exe)
add_dependencies(planted_dbghelp_copies planted_dbghelp)
