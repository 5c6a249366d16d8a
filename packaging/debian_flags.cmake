# Debian's build flags, as the distribution builds its packages: dpkg-buildflags with every
# hardening feature, before the build type's own flags (so -O3 of a release build stays).
find_program(PASCALS_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${PASCALS_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(debian_compile_flags "${debian_CPPFLAGS} ${debian_CXXFLAGS}")

# What later versions of dpkg-buildflags add with hardening=+all, where this one does not.
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "PASCALS_HAS${flag}" result)
  if(NOT debian_compile_flags MATCHES "${flag}")
    check_cxx_compiler_flag(${flag} ${result})
    if(${result})
      string(APPEND debian_compile_flags " ${flag}")
    endif()
  endif()
endforeach()

string(APPEND CMAKE_CXX_FLAGS " ${debian_compile_flags}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debian_LDFLAGS}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${debian_LDFLAGS}")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${debian_LDFLAGS}")
# A position-independent program, whatever the compiler's default.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
message(STATUS "Build flags: Debian's (${debian_compile_flags} | ${debian_LDFLAGS})")
