# Windows-only test programs (win_*), built into the Windows build folder
# beside the other test programs: the heap-locked faults and the debugger.
file(GLOB _win_test_programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/programs/win_*.cpp)
foreach(src ${_win_test_programs})
  get_filename_component(prog ${src} NAME_WE)
  riroze_add_program(${prog} ${src})
endforeach()
