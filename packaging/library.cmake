# The in-process scanner as users' projects find it: its headers, its archive, a CMake package
# (find_package(pascals-scan CONFIG), target pascals::scan) and a pkg-config file.
include(CMakePackageConfigHelpers)
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pascals-scan)

set_target_properties(pascals_scan PROPERTIES POSITION_INDEPENDENT_CODE ON)
install(TARGETS pascals_scan EXPORT pascals-scan-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/pascals
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT pascals-scan-targets NAMESPACE pascals:: DESTINATION ${config_dir}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pascals-scan-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/pascals-scan-config.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/pascals-scan-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pascals-scan-config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/pascals-scan-config-version.cmake
        DESTINATION ${config_dir} COMPONENT development)

# The pkg-config file finds the prefix from where it lies, so that it holds wherever the tree
# is installed.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH pc_prefix /root/${pc_dir} /root)
string(REGEX REPLACE "/$" "" pc_prefix "${pc_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/pascals-scan.pc.in
               ${CMAKE_CURRENT_BINARY_DIR}/pascals-scan.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pascals-scan.pc DESTINATION ${pc_dir}
        COMPONENT development)

# The examples, where the manual pages say they are.
file(GLOB example_files ${PROJECT_SOURCE_DIR}/examples/*.pas ${PROJECT_SOURCE_DIR}/examples/*.listing
     ${PROJECT_SOURCE_DIR}/examples/*.jsonl)
install(FILES ${example_files} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/consumer ${PROJECT_SOURCE_DIR}/examples/parser
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT development)
