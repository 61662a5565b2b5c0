# Installing the desktop application as any Linux desktop application is installed, and the Debian
# package made from the same rules. Included from apps/desktop once the korvane target and its
# resource folder (KORVANE_DESKTOP_RESOURCES, filled by korvane_desktop_assets) exist.
include(GNUInstallDirs)

set(korvane_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(korvane_staged ${CMAKE_BINARY_DIR}/packaging)
set(KORVANE_APPSTREAM_ID dev.korvane.Korvane)

# The installed program finds its data from its own folder, wherever the prefix is.
cmake_path(RELATIVE_PATH CMAKE_INSTALL_FULL_DATADIR BASE_DIRECTORY ${CMAKE_INSTALL_FULL_BINDIR}
  OUTPUT_VARIABLE korvane_data_from_bindir)
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Views/DesignSystem/KVResources.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS KORVANE_DATA_FROM_BINDIR="${korvane_data_from_bindir}/korvane")

# The desktop entry (id "korvane", as the launcher badge and the autostart entry name it), from one
# source: in the build it names the built program and sits under <build>/share, which `make run`
# puts first in XDG_DATA_DIRS; installed it names the program on PATH.
set(KORVANE_DESKTOP_EXEC "\"$<TARGET_FILE:korvane>\"")
configure_file(${korvane_packaging}/korvane.desktop.in ${korvane_staged}/korvane.desktop.build @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/share/applications/korvane.desktop
  INPUT ${korvane_staged}/korvane.desktop.build)
set(KORVANE_DESKTOP_EXEC korvane)
configure_file(${korvane_packaging}/korvane.desktop.in ${korvane_staged}/korvane.desktop @ONLY)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/assets/korvane.svg
  ${CMAKE_BINARY_DIR}/share/icons/hicolor/scalable/apps/korvane.svg COPYONLY)

# The PNG sizes of the icon, rendered from the one SVG at build time.
set(korvane_icon_sides 16 24 32 48 64 128 256 512)
add_executable(korvane_render_icon ${korvane_packaging}/render-icon.cpp)
target_link_libraries(korvane_render_icon PRIVATE Qt6::Svg Qt6::Gui korvane_warnings)
set(korvane_icon_pngs)
foreach(side IN LISTS korvane_icon_sides)
  list(APPEND korvane_icon_pngs ${CMAKE_BINARY_DIR}/share/icons/hicolor/${side}x${side}/apps/korvane.png)
endforeach()
add_custom_command(OUTPUT ${korvane_icon_pngs}
  COMMAND korvane_render_icon ${CMAKE_CURRENT_SOURCE_DIR}/assets/korvane.svg
    ${CMAKE_BINARY_DIR}/share/icons/hicolor ${korvane_icon_sides}
  DEPENDS korvane_render_icon ${CMAKE_CURRENT_SOURCE_DIR}/assets/korvane.svg
  COMMENT "Rendering the application icon"
  VERBATIM)

# AppStream metadata, manual page, changelog and copyright, with this version.
execute_process(COMMAND date -u -R -d "${KORVANE_RELEASE_DATE}"
  OUTPUT_VARIABLE KORVANE_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${korvane_packaging}/${KORVANE_APPSTREAM_ID}.metainfo.xml.in
  ${korvane_staged}/${KORVANE_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${korvane_packaging}/korvane.1.in ${korvane_staged}/korvane.1 @ONLY)
configure_file(${korvane_packaging}/changelog.in ${korvane_staged}/changelog @ONLY)
add_custom_command(OUTPUT ${korvane_staged}/korvane.1.gz ${korvane_staged}/changelog.gz
  # -n: no name or time in the header, so the same sources give the same files.
  COMMAND gzip -9n -c ${korvane_staged}/korvane.1 > ${korvane_staged}/korvane.1.gz
  COMMAND gzip -9n -c ${korvane_staged}/changelog > ${korvane_staged}/changelog.gz
  DEPENDS ${korvane_staged}/korvane.1 ${korvane_staged}/changelog
  VERBATIM)
add_custom_command(OUTPUT ${korvane_staged}/copyright
  COMMAND bash ${korvane_packaging}/compose-copyright.sh ${korvane_packaging}/copyright.in
    ${KORVANE_DESKTOP_RESOURCES}/Licenses ${korvane_staged}/copyright
  DEPENDS korvane_desktop_assets ${korvane_packaging}/copyright.in ${korvane_packaging}/compose-copyright.sh
  VERBATIM)
add_custom_target(korvane_install_files ALL DEPENDS
  ${korvane_icon_pngs} ${korvane_staged}/korvane.1.gz ${korvane_staged}/changelog.gz ${korvane_staged}/copyright)

install(TARGETS korvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Where the libraries are shared (the test build), they go along, found from the program's folder.
if(KORVANE_SHARED_LIBS)
  get_property(korvane_libraries GLOBAL PROPERTY KORVANE_LIBRARIES)
  install(TARGETS ${korvane_libraries} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/korvane)
  set_target_properties(korvane PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}/korvane")
endif()
install(DIRECTORY ${KORVANE_DESKTOP_RESOURCES}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane
  PATTERN Licenses EXCLUDE)
install(FILES ${korvane_staged}/korvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/assets/korvane.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(side IN LISTS korvane_icon_sides)
  install(FILES ${CMAKE_BINARY_DIR}/share/icons/hicolor/${side}x${side}/apps/korvane.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps)
endforeach()
install(FILES ${korvane_staged}/${KORVANE_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${korvane_staged}/korvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${korvane_staged}/copyright ${korvane_staged}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvane)

# The Debian package: `cpack -G DEB` in a release build (`make package`).
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR Korvane)
set(CPACK_PACKAGE_CONTACT "Korvane maintainers <feedback@korvane.dev>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "finds and safely gives back disk space held by developer data")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://korvane.dev/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Run but not linked: Git for repositories, gvfs or trash-cli for Trash interop, a notification server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "git, gvfs | trash-cli, notification-daemon")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The summary above becomes the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korvane is a desktop application that finds disk space held by
rebuildable developer data: installed dependencies, build output, caches,
stale Git worktrees, Docker data, toolchains and models.
.
Nothing moves without a review; what moves goes to the Trash with a receipt
and can be put back exactly where it was.")
include(CPack)

# The program as a user installs it: staged into a temporary root, started with --version, its entry
# and metadata validated, and started from its desktop entry under a virtual X server.
if(KORVANE_TESTS)
  add_test(NAME korvane_installed_application
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/installed-application.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(korvane_installed_application PROPERTIES TIMEOUT 300)
endif()
