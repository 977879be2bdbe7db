# The Windows program: its icon and version in the executables, the program
# folder made complete with every DLL it loads (scripts/windows-deploy), a
# portable ZIP of it and an installer (NSIS).

# The icon from the pictures of data/images/icons; the 256-pixel one kept
# as PNG inside the icon, as Windows does.
set(KMT3_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(KMT3_ICO ${KMT3_WINDOWS_DIR}/kmt3.ico)
set(KMT3_ICO_SOURCES)
foreach(size 16 24 32 48 64 128)
  list(APPEND KMT3_ICO_SOURCES ${KMT3_DATA_DIR}/images/icons/kmt3-${size}.png)
endforeach()
find_program(KMT3_ICOTOOL icotool REQUIRED)
add_custom_command(
  OUTPUT ${KMT3_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KMT3_WINDOWS_DIR}
  COMMAND ${KMT3_ICOTOOL} -c -o ${KMT3_ICO} ${KMT3_ICO_SOURCES} -r ${KMT3_DATA_DIR}/images/icons/kmt3-256.png
  DEPENDS ${KMT3_ICO_SOURCES} ${KMT3_DATA_DIR}/images/icons/kmt3-256.png
  COMMENT "Making the program's icon kmt3.ico"
  VERBATIM)
add_custom_target(kmt3_icon DEPENDS ${KMT3_ICO})

# The version resource: the four numbers of the project's version.
string(REPLACE "." "," KMT3_VERSION_COMMAS ${PROJECT_VERSION})
foreach(program kmt3 kmt3-cli)
  if(program STREQUAL kmt3)
    set(KMT3_RC_DESCRIPTION "KMT-3 (Forma KMT-3, 2012)")
  else()
    set(KMT3_RC_DESCRIPTION "KMT-3 command line")
  endif()
  set(KMT3_RC_FILE ${program}.exe)
  configure_file(${KMT3_DATA_DIR}/windows/kmt3.rc.in ${KMT3_WINDOWS_DIR}/${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${KMT3_WINDOWS_DIR}/${program}.rc)
  set_source_files_properties(${KMT3_WINDOWS_DIR}/${program}.rc PROPERTIES OBJECT_DEPENDS ${KMT3_ICO})
  add_dependencies(${program} kmt3_icon)
endforeach()
set_target_properties(kmt3 PROPERTIES WIN32_EXECUTABLE ON)

# Every DLL the programs load, found by their imports, beside them.
set(KMT3_DEPLOYED ${CMAKE_BINARY_DIR}/program-dlls.txt)
add_custom_command(
  OUTPUT ${KMT3_DEPLOYED}
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/windows-deploy ${KMT3_PROGRAM_DIR} ${KMT3_WINDOWS_PREFIX}
  DEPENDS kmt3 kmt3-cli ${CMAKE_SOURCE_DIR}/scripts/windows-deploy ${KMT3_WINDOWS_PREFIX}/stamps
  COMMENT "Putting the DLLs the programs load into the program folder"
  VERBATIM)
add_custom_target(windows_program ALL DEPENDS ${KMT3_DEPLOYED} program_folder)

# The portable copy: the program folder as the build leaves it (a fresh head
# database among its files), without what a run of it adds.
set(KMT3_PACKAGE_NAME kmt3-${PROJECT_VERSION}-windows-x64)
set(KMT3_PORTABLE_ZIP ${CMAKE_BINARY_DIR}/${KMT3_PACKAGE_NAME}.zip)
add_custom_command(
  OUTPUT ${KMT3_PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KMT3_WINDOWS_DIR}/portable ${KMT3_PORTABLE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KMT3_WINDOWS_DIR}/portable
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${KMT3_PROGRAM_DIR} ${KMT3_WINDOWS_DIR}/portable/${KMT3_PACKAGE_NAME}
  COMMAND sh -c "cd '${KMT3_WINDOWS_DIR}/portable/${KMT3_PACKAGE_NAME}' && rm -rf kmt3.log kmt3.log.1 Temp.txt dbkmt3.ldb DBKMT3.mdb-wal DBKMT3.mdb-shm Outputdata SubmitData Copy SendData"
  COMMAND sh -c "cd '${KMT3_WINDOWS_DIR}/portable' && zip -q -r -9 '${KMT3_PORTABLE_ZIP}' '${KMT3_PACKAGE_NAME}'"
  DEPENDS ${KMT3_DEPLOYED} program_folder
  COMMENT "Packing the portable copy ${KMT3_PACKAGE_NAME}.zip"
  VERBATIM)

# The installer: the programs and their DLLs into bin\, their files into
# share\kmt3\ (so that, as an installed program, it works in the user's own
# folder %LOCALAPPDATA%\kmt3), shortcuts, an uninstaller that leaves the
# user's folder alone.
find_program(KMT3_MAKENSIS makensis REQUIRED)
set(KMT3_INSTALLER ${CMAKE_BINARY_DIR}/${KMT3_PACKAGE_NAME}-setup.exe)
configure_file(${KMT3_DATA_DIR}/windows/kmt3.nsi.in ${KMT3_WINDOWS_DIR}/kmt3.nsi @ONLY)
add_custom_command(
  OUTPUT ${KMT3_INSTALLER}
  COMMAND ${KMT3_MAKENSIS} -V2 -INPUTCHARSET UTF8 ${KMT3_WINDOWS_DIR}/kmt3.nsi
  DEPENDS ${KMT3_DEPLOYED} program_folder ${KMT3_WINDOWS_DIR}/kmt3.nsi ${KMT3_ICO}
  COMMENT "Making the installer ${KMT3_PACKAGE_NAME}-setup.exe"
  VERBATIM)
add_custom_target(windows_packages DEPENDS ${KMT3_PORTABLE_ZIP} ${KMT3_INSTALLER})
