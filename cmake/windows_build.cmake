# The Windows build (cross-compiled with MinGW-w64, see
# cmake/mingw-w64-x86_64.cmake and scripts/windows-deps): what its compiling
# needs, and Wine to run its programs at build and test time.

enable_language(RC)
# The wide-character Windows API only; windows.h without its min/max macros.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

if(CMAKE_CROSSCOMPILING)
  # The programs built run under Wine: the bundled database is made by
  # kmt3-cli.exe, the tests run there (make windows-test).
  find_program(KMT3_WINE wine REQUIRED)
  set(KMT3_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-libgcc-file-name OUTPUT_VARIABLE KMT3_LIBGCC
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(KMT3_GCC_RUNTIME_DIR ${KMT3_LIBGCC} DIRECTORY)
  set(KMT3_WINE_PATH_DIRS ${KMT3_PROGRAM_DIR} ${KMT3_WINDOWS_PREFIX}/bin ${KMT3_GCC_RUNTIME_DIR}
      /usr/x86_64-w64-mingw32/lib)
  # Wine takes Unix paths as the drive Z: it maps to /.
  set(KMT3_WINE_PATH)
  foreach(dir ${KMT3_WINE_PATH_DIRS})
    string(REPLACE "/" "\\" dir "Z:${dir}")
    list(APPEND KMT3_WINE_PATH "${dir}")
  endforeach()
  list(JOIN KMT3_WINE_PATH ";" KMT3_WINE_PATH)
  string(REPLACE "/" "\\" KMT3_WINE_PLUGIN_PATH "Z:${KMT3_PROGRAM_DIR}")
  set(KMT3_FONT_DIR /usr/share/fonts/truetype/dejavu)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
  # The tests are listed when ctest runs, not at every build.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
