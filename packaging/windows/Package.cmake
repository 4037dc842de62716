# The zip a Windows user unpacks anywhere and runs from: sablewren.exe (the window) and
# sablewren-cli.exe (the command line), both static with no DLL beside them, the README's Windows
# section, the licence and the notices of the libraries built into them.
# Text files get Windows line ends.
set(windows_package ${CMAKE_BINARY_DIR}/windows-package)

# The README's "## Windows" section, up to the next section.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "\n## Windows\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no \"## Windows\" section for the Windows package")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${readme}" ${start} -1 section)
string(FIND "${section}" "\n## " end)
string(SUBSTRING "${section}" 0 ${end} section)
file(CONFIGURE OUTPUT ${windows_package}/README-Windows.txt CONTENT "${section}\n" NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${windows_package}/LICENSE.txt NEWLINE_STYLE CRLF)

# The libraries in the .exe, each with its copyright file as Debian ships it.
set(notices "sablewren.exe and sablewren-cli.exe are built with these libraries, linked into them statically.\n")
foreach(library
        "libsquish (DXT encoding and decoding)|${SQUISH_COPYRIGHT}"
        "CLI11 (the command line's arguments)|/usr/share/doc/libcli11-dev/copyright"
        "nlohmann/json (list --json)|/usr/share/doc/nlohmann-json3-dev/copyright"
        "stb_image (PNG and TGA reading)|/usr/share/doc/libstb-dev/copyright"
        "bcdec (BC4, BC5 and BC7 decoding), as Debian's OpenImageIO carries it|${BCDEC_COPYRIGHT}"
        "libdeflate (PNG files)|${LIBDEFLATE_COPYRIGHT}"
        "The MinGW-w64 runtime and winpthreads|/usr/share/doc/mingw-w64-common/copyright"
        "The GCC runtime libraries (libstdc++, libgcc), under the GCC Runtime Library Exception|/usr/share/doc/gcc-mingw-w64-base/copyright")
  string(REPLACE "|" ";" parts "${library}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file}, the copyright of ${name}, is missing: run tools/install-deps")
  endif()
  file(READ "${file}" text)
  string(APPEND notices "\n==============================================================================\n"
         "${name}\n==============================================================================\n\n${text}")
endforeach()
file(CONFIGURE OUTPUT ${windows_package}/THIRD-PARTY-NOTICES.txt CONTENT "${notices}" NEWLINE_STYLE CRLF)

install(FILES ${windows_package}/README-Windows.txt ${windows_package}/LICENSE.txt
              ${windows_package}/THIRD-PARTY-NOTICES.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME sablewren-cli)
set(CPACK_PACKAGE_VENDOR "Sablewren")
set(windows_zip sablewren-cli-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_FILE_NAME ${windows_zip})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)  # unpacks into a folder of its own name
set(CPACK_STRIP_FILES ON)
include(CPack)

# The zip holds what it must (the package target makes it before the tests run).
add_test(NAME windows_zip
         COMMAND ${CMAKE_COMMAND} -DZIP=${CMAKE_BINARY_DIR}/${windows_zip}.zip -DTOP=${windows_zip} -P ${CMAKE_CURRENT_LIST_DIR}/CheckZip.cmake)
