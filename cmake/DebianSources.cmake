# Libraries built from their Debian sources, fetched and checked by apt (tools/fetch-debian-source)
# into the build folder: libsquish for every build (Debian's own is built without the vector
# instructions its DXT fit is written for), bcdec for every build (Debian packages it only inside
# OpenImageIO), libdeflate for the Windows build, which has no MinGW package of it.
include_guard(GLOBAL)

# The Debian source of `package`, in `<PREFIX>_SOURCE_DIR` if given, else fetched into the build
# folder: sets `<prefix>_source` (the upstream tree) and `<PREFIX>_COPYRIGHT` (Debian's copyright
# file, or `licence` in a given tree).
# Further arguments: the only files of the tree to unpack.
function(sablewren_debian_source package prefix licence)
  string(TOUPPER ${prefix} upper)
  set(${upper}_SOURCE_DIR "" CACHE PATH "${package}'s source; fetched from Debian when empty")
  set(source ${${upper}_SOURCE_DIR})
  if(NOT source)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/fetch-debian-source ${package} ${CMAKE_BINARY_DIR}/${package} ${ARGN}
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

# libsquish as the static library `squish`, with its SSE2 path on x86 (every x86-64 has SSE2),
# optimized in every build type: the tests encode many pictures. Sets SQUISH_INCLUDE_DIR,
# SQUISH_LIBRARY and SQUISH_COPYRIGHT.
function(sablewren_squish)
  sablewren_debian_source(libsquish squish LICENSE.txt)
  set(SQUISH_COPYRIGHT ${SQUISH_COPYRIGHT} PARENT_SCOPE)
  add_library(squish STATIC)
  foreach(unit alpha clusterfit colourblock colourfit colourset maths rangefit singlecolourfit squish)
    target_sources(squish PRIVATE ${squish_source}/${unit}.cpp)
  endforeach()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
    target_compile_definitions(squish PRIVATE SQUISH_USE_SSE=2)
    target_compile_options(squish PRIVATE -msse2)
  endif()
  target_compile_options(squish PRIVATE -w -O2)  # not our code
  set(SQUISH_INCLUDE_DIR ${squish_source} CACHE INTERNAL "The folder holding squish.h")
  set(SQUISH_LIBRARY squish CACHE INTERNAL "libsquish, built here")
endfunction()

# bcdec, the one-header decoder of the BC4, BC5 and BC7 blocks of DDS files that no chunk holds,
# as Debian's OpenImageIO carries it and decodes those files with: that header alone is unpacked
# from Debian's openimageio source. Sets BCDEC_INCLUDE_DIR and BCDEC_COPYRIGHT (a file of its
# licence, which the header ends with).
function(sablewren_bcdec)
  set(header src/dds.imageio/bcdec.h)
  sablewren_debian_source(openimageio bcdec ${header} ${header})
  file(READ ${bcdec_source}/${header} text)
  string(FIND "${text}" "/* LICENSE:" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${bcdec_source}/${header} holds no licence")
  endif()
  string(SUBSTRING "${text}" ${start} -1 licence)
  file(WRITE ${CMAKE_BINARY_DIR}/bcdec-licence.txt "${licence}")
  set(BCDEC_INCLUDE_DIR ${bcdec_source}/src/dds.imageio CACHE INTERNAL "The folder holding bcdec.h")
  set(BCDEC_COPYRIGHT ${CMAKE_BINARY_DIR}/bcdec-licence.txt CACHE INTERNAL "bcdec's licence")
endfunction()
