# What `cmake --install` puts in place, in two parts: "cli" (the program,
# the libraries with their header, CMake and pkg-config files, the manual
# page) and "gui" (the window module, its desktop entry and icon). The
# libraries go to CMAKE_INSTALL_LIBDIR, which Debian's build sets to the
# multiarch folder (lib/x86_64-linux-gnu); debian/ splits what is installed
# into the Debian packages.
include(CMakePackageConfigHelpers)

set(trimwell_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Trimwell)
set(trimwell_libraries trimwell_static)
if(TARGET trimwell_shared)
  list(APPEND trimwell_libraries trimwell_shared)
endif()

install(TARGETS trimwell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(TARGETS ${trimwell_libraries} EXPORT TrimwellTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT cli
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT cli NAMELINK_COMPONENT cli
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES include/trimwell/trimwell.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/trimwell COMPONENT cli)
install(EXPORT TrimwellTargets NAMESPACE Trimwell:: DESTINATION ${trimwell_cmake_dir} COMPONENT cli)
configure_package_config_file(cmake/TrimwellConfig.cmake.in ${CMAKE_BINARY_DIR}/TrimwellConfig.cmake
                              INSTALL_DESTINATION ${trimwell_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TrimwellConfigVersion.cmake
                                 COMPATIBILITY ${trimwell_compatibility})
install(FILES ${CMAKE_BINARY_DIR}/TrimwellConfig.cmake ${CMAKE_BINARY_DIR}/TrimwellConfigVersion.cmake
        DESTINATION ${trimwell_cmake_dir} COMPONENT cli)
# The .pc file finds its prefix from where it lies, so the same file serves
# any prefix and the package.
file(RELATIVE_PATH trimwell_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" trimwell_pc_to_prefix "${trimwell_pc_to_prefix}")
configure_file(cmake/trimwell.pc.in ${CMAKE_BINARY_DIR}/trimwell.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/trimwell.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT cli)

# The manual page is the --help text, laid out by help2man, with the
# sections that --help has not (app/cli/trimwell.h2m).
find_program(TRIMWELL_HELP2MAN help2man)
if(TRIMWELL_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/trimwell.1
                     COMMAND ${TRIMWELL_HELP2MAN} --no-info --section=1 --name=minify\ JavaScript
                             --include=${CMAKE_SOURCE_DIR}/app/cli/trimwell.h2m
                             --output=${CMAKE_BINARY_DIR}/trimwell.1 $<TARGET_FILE:trimwell>
                     DEPENDS trimwell ${CMAKE_SOURCE_DIR}/app/cli/trimwell.h2m VERBATIM)
  add_custom_target(manual ALL DEPENDS ${CMAKE_BINARY_DIR}/trimwell.1)
  install(FILES ${CMAKE_BINARY_DIR}/trimwell.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
elseif(NOT CMAKE_CROSSCOMPILING)
  message(STATUS "help2man not found: no manual page (scripts/setup installs it)")
endif()

if(TRIMWELL_WINDOW)
  install(TARGETS trimwell-window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/trimwell COMPONENT gui)
  install(FILES app/window/trimwell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES app/window/trimwell.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
endif()
