# The libraries of the cross-built Windows programs. Debian's header-only ones (CLI11,
# nlohmann/json, stb) are used as they are, from their own folders under /usr/include only:
# /usr/include itself would put Linux's C headers in front of MinGW's. libsquish and libdeflate
# have no MinGW package: their Debian sources are fetched (checked by apt) and built here as
# static libraries.
set(linux_headers ${CMAKE_BINARY_DIR}/linux-headers)
file(MAKE_DIRECTORY ${linux_headers})
foreach(folder CLI nlohmann stb)
  if(NOT IS_DIRECTORY /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run tools/install-deps")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${linux_headers}/${folder} SYMBOLIC)
endforeach()

add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${linux_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${linux_headers})
set(STB_INCLUDE_DIR ${linux_headers} CACHE PATH "The folder holding stb/")

# The Debian source of `package`, in `<PREFIX>_SOURCE_DIR` if given, else fetched into the build
# folder: sets `<prefix>_source` (the upstream tree) and `<PREFIX>_COPYRIGHT` (Debian's copyright
# file, or `licence` in a given tree).
function(sablewren_debian_source package prefix licence)
  string(TOUPPER ${prefix} upper)
  set(${upper}_SOURCE_DIR "" CACHE PATH "${package}'s source; fetched from Debian when empty")
  set(source ${${upper}_SOURCE_DIR})
  if(NOT source)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/fetch-debian-source ${package} ${CMAKE_BINARY_DIR}/${package}
                    RESULT_VARIABLE fetched)
    if(NOT fetched EQUAL 0)
      message(FATAL_ERROR "${package}'s Debian source could not be fetched; give its folder as ${upper}_SOURCE_DIR")
    endif()
    set(source ${CMAKE_BINARY_DIR}/${package}/source)
    set(${upper}_COPYRIGHT ${CMAKE_BINARY_DIR}/${package}/copyright PARENT_SCOPE)
  else()
    set(${upper}_COPYRIGHT ${source}/${licence} PARENT_SCOPE)
  endif()
  set(${prefix}_source ${source} PARENT_SCOPE)
endfunction()

sablewren_debian_source(libsquish squish LICENSE.txt)
add_library(squish STATIC)
foreach(unit alpha clusterfit colourblock colourfit colourset maths rangefit singlecolourfit squish)
  target_sources(squish PRIVATE ${squish_source}/${unit}.cpp)
endforeach()
target_compile_options(squish PRIVATE -w)  # not our code
set(SQUISH_INCLUDE_DIR ${squish_source} CACHE PATH "The folder holding squish.h")
set(SQUISH_LIBRARY squish CACHE STRING "libsquish")

sablewren_debian_source(libdeflate libdeflate COPYING)
set(deflate_source ${libdeflate_source})
enable_language(C)
# What a PNG's writing and a PC map's bitmap data take: zlib streams both ways (deflate, inflate,
# Adler-32) and CRC-32.
add_library(deflate STATIC)
foreach(unit adler32 crc32 deflate_compress deflate_decompress zlib_compress zlib_decompress utils x86/cpu_features)
  target_sources(deflate PRIVATE ${deflate_source}/lib/${unit}.c)
endforeach()
target_include_directories(deflate PRIVATE ${deflate_source})
target_compile_options(deflate PRIVATE -w -O2)  # not our code
set(LIBDEFLATE_INCLUDE_DIR ${deflate_source} CACHE PATH "The folder holding libdeflate.h")
set(LIBDEFLATE_LIBRARY deflate CACHE STRING "libdeflate")
