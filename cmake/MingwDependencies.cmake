# The libraries of the cross-built Windows programs. Debian's header-only ones (CLI11,
# nlohmann/json, stb) are used as they are, from their own folders under /usr/include only:
# /usr/include itself would put Linux's C headers in front of MinGW's. libsquish and libdeflate
# have no MinGW package: their Debian sources are fetched (checked by apt) and built as static
# libraries (DebianSources.cmake).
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

include(${PROJECT_SOURCE_DIR}/cmake/DebianSources.cmake)
sablewren_squish()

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
