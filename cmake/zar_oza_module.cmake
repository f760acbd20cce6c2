# The gate's localized test module: a resource-only "zar_oza.dll" built from
# tests/modules/zar_oza.mc and placed at <build>/1033/zar_oza.dll, the folder
# that a program of this build looks in under thread locale 1033.
find_program(KOVA_WINDMC NAMES x86_64-w64-mingw32-windmc REQUIRED)

set(_zar_oza_dir ${CMAKE_BINARY_DIR}/modules/zar_oza)
set(_zar_oza_mc ${CMAKE_SOURCE_DIR}/tests/modules/zar_oza.mc)
set(_zar_oza_dll ${_zar_oza_dir}/1033/zar_oza.dll)

add_custom_command(
  OUTPUT ${_zar_oza_dll}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_zar_oza_dir} ${_zar_oza_dir}/1033
  COMMAND ${KOVA_WINDMC} -h ${_zar_oza_dir} -r ${_zar_oza_dir} ${_zar_oza_mc}
  COMMAND ${CMAKE_RC_COMPILER} -I ${_zar_oza_dir} -i ${_zar_oza_dir}/zar_oza.rc
          -o ${_zar_oza_dir}/zar_oza_res.o
  COMMAND ${CMAKE_C_COMPILER} -shared -nostdlib -Wl,-e,0 -o ${_zar_oza_dll}
          ${_zar_oza_dir}/zar_oza_res.o
  DEPENDS ${_zar_oza_mc}
  COMMENT "Building the test message module modules/zar_oza/1033/zar_oza.dll"
  VERBATIM)
add_custom_target(zar_oza_module ALL DEPENDS ${_zar_oza_dll})
