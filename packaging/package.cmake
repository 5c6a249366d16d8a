# The Debian package: cpack -G DEB in a build folder (cpack --preset package after the package
# preset's build). Its maintainer is PASCALS_MAINTAINER, set in the top-level CMakeLists.txt.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_CONTACT "${PASCALS_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description, in lines that fit Debian's 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "The scanning front end of a compiler for Pascal-S, a small subset of Pascal.
It asks for the name of a source file and lists the file line by line with
line numbers. Under each line it writes the name of every symbol found on it,
such as programsy, ident or semicolon, and marks lexical errors with a caret
and an error number.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The modes Debian's policy asks for, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
