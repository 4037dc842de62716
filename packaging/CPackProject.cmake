# Read by cpack before it makes each package: a Debian package is made only where its
# dependencies can be read off the programs, since a package that names none installs anywhere.
if(CPACK_GENERATOR STREQUAL "DEB")
  # CPack reads the dependencies with dpkg-shlibdeps (Debian's dpkg-dev), after `file` has found
  # the programs; without dpkg-shlibdeps it quietly makes a package that depends on nothing.
  cmake_policy(PUSH)
  cmake_policy(SET CMP0109 NEW)  # a program found is one that can be run, as CPack looks for it
  find_program(SABLEWREN_FILE_PROGRAM file)
  find_program(SABLEWREN_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
  cmake_policy(POP)
  set(missing "")
  if(NOT SABLEWREN_SHLIBDEPS_PROGRAM)
    list(APPEND missing dpkg-shlibdeps)
  endif()
  if(NOT SABLEWREN_FILE_PROGRAM)
    list(APPEND missing file)
  endif()
  if(missing)
    list(JOIN missing " and " missing)
    message(FATAL_ERROR "The Debian package names the libraries it needs (Qt 6, libc, libstdc++) as dpkg-shlibdeps "
                        "reads them off the programs, with `file`, and ${missing} cannot be found here: install "
                        "the Debian packages dpkg-dev and file (tools/install-deps does) and run cpack again. "
                        "No package was made.")
  endif()
endif()
