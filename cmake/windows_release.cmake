# What makes kova-check.exe a file to hand over: its version resource and
# application manifest (every build), and in the Release build the lean,
# reproducible form that scripts/release.sh ships. The manifest asks for the
# caller's rights (asInvoker), names Windows 7 to 11 as supported, and sets
# no active code page: the console's code page stays the user's.

enable_language(RC)

set(KOVA_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(KOVA_MANIFEST_FILE ${CMAKE_BINARY_DIR}/res/kova-check.manifest)
configure_file(${CMAKE_SOURCE_DIR}/res/kova-check.manifest.in ${KOVA_MANIFEST_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/res/kova-check.rc.in ${CMAKE_BINARY_DIR}/res/kova-check.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/res/kova-check.rc PROPERTIES
                            OBJECT_DEPENDS ${KOVA_MANIFEST_FILE})
target_sources(kova-check PRIVATE ${CMAKE_BINARY_DIR}/res/kova-check.rc)

# No link time in the PE header, in any build: the same objects give the same file.
target_link_options(kova-check PRIVATE -Wl,--no-insert-timestamp)

# Release: no debug information (-s), no functions or data that nothing
# reaches (one section each, then collected), and no build folder in the
# bytes, so that two builds of one commit in different folders are identical.
set(_kova_release_compile -ffunction-sections -fdata-sections
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
foreach(target riroze_core riroze_start kova-check)
  target_compile_options(${target} PRIVATE
    "$<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:C,CXX>>:${_kova_release_compile}>")
endforeach()
target_link_options(kova-check PRIVATE "$<$<CONFIG:Release>:-Wl,--gc-sections;-s>")
