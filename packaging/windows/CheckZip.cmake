# cmake -DZIP=<zip> -DTOP=<folder> -P CheckZip.cmake: the Windows zip holds, in its folder, the
# two programs, the README's Windows section, the licence and the notices, and nothing else.
if(NOT EXISTS "${ZIP}")
  message(FATAL_ERROR "${ZIP} is missing: make it with cmake --build --preset windows --target package")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${ZIP}" OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${ZIP} cannot be read as a zip")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")  # the folders
list(SORT entries)
set(expected "${TOP}/LICENSE.txt;${TOP}/README-Windows.txt;${TOP}/THIRD-PARTY-NOTICES.txt;${TOP}/sablewren-cli.exe;${TOP}/sablewren.exe")
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${ZIP} holds\n  ${entries}\nnot\n  ${expected}")
endif()
message(STATUS "${ZIP}: ${entries}")
