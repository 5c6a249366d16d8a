# Run by cmake --install: writes the manual page PAGE, its documents' paths made those of this
# installation's prefix (the build configured them for CONFIGURED_DOCDIR), compressed as Debian's
# policy asks (gzip -9, no name or time in the header: every build gives the same bytes), into
# the manual section folder MANDIR.
file(READ "${PAGE}" text)
if(IS_ABSOLUTE "${DOCDIR}")
  set(docdir "${DOCDIR}")
else()
  set(docdir "${CMAKE_INSTALL_PREFIX}/${DOCDIR}")
endif()
string(REPLACE "${CONFIGURED_DOCDIR}" "${docdir}" text "${text}")
get_filename_component(name "${PAGE}" NAME)
file(MAKE_DIRECTORY "${STAGING}")
set(staged "${STAGING}/${name}")
file(WRITE "${staged}" "${text}")
execute_process(COMMAND "${GZIP}" -9 -n -f "${staged}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${staged}")
endif()
file(INSTALL "${staged}.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${MANDIR}")
