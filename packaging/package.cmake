# The Debian packages: cpack -G DEB in a build folder (cpack --preset package after the package
# preset's build). pascals-scan holds the programs, their manual pages and the examples;
# pascals-scan-dev the in-process scanner: headers, archive, CMake package and pkg-config file.
# Their maintainer is PASCALS_MAINTAINER, set in the top-level CMakeLists.txt.
# CPack makes binary packages, which have no Build-Depends: what the build needs is installed by
# `bash tools/deps build` (nlohmann-json3-dev among it, header-only, so no run-time dependency).
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_CONTACT "${PASCALS_MAINTAINER}")
# Each package's description below begins with its own synopsis. CPack puts the common summary
# in front of a description unless that summary is its default one, so it is left at it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_NAME} built using CMake")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${PROJECT_NAME}-dev)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "${PROJECT_DESCRIPTION}
The scanning front end of a compiler for Pascal-S, a small subset of Pascal.
It asks for the name of a source file and lists the file line by line with
line numbers. Under each line it writes the name of every symbol found on it,
such as programsy, ident or semicolon, and marks lexical errors with a caret
and an error number. pascals-symbols writes the same symbols and marks, with
their places in the source, as JSON Lines. pascals-judge runs another
implementation of pascals-scan on sample, error and generated cases, in a
sandbox where bubblewrap runs, and explains how its output differs.")
# The judge runs its programs under bwrap when it is there, and without it otherwise.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS bubblewrap)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "Pascal-S scanner as a C++ library
The scanner of pascals-scan for C++ programs: a source held in memory or
named by a path is scanned in-process, and each symbol and lexical error mark
is handed over as a record with its places in the listing and the source.
This package holds the headers, the static library, a CMake package
(find_package(pascals-scan CONFIG), target pascals::scan), a pkg-config file
and an example program.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The modes Debian's policy asks for, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
