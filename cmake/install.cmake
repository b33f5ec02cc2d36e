# The installed program: files, data directory, desktop integration, the man page and the .deb.
#
#   bin/vornet
#   share/vornet/             TAVEN.DRV, TAVEN32.DRV, hinttext.txt (the program directory of an
#                             installed program; in the build tree these lie next to bin/vornet)
#   share/applications/vornet.desktop, share/metainfo/org.example.vornet.metainfo.xml,
#   share/mime/packages/vornet.xml, share/icons/hicolor/*/apps/vornet.{png,svg},
#   share/man/man1/vornet.1, share/bash-completion/completions/vornet,
#   share/doc/vornet/ (README.md, copyright)
include(GNUInstallDirs)

set(VORNET_RELEASE_DATE 2026-12-23)
set(VORNET_APP_ID org.example.vornet)
set(VORNET_DATA_SOURCE_DIR ${CMAKE_SOURCE_DIR}/data)
set(VORNET_DATA_BUILD_DIR ${CMAKE_BINARY_DIR}/data)
set(VORNET_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vornet)
set(VORNET_FULL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/vornet)
file(RELATIVE_PATH VORNET_DATADIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${VORNET_FULL_DATADIR})

# One version, from project(): --version, the metainfo and the package.
target_compile_definitions(vornet PRIVATE
  VORNET_VERSION="${PROJECT_VERSION}"
  VORNET_DATADIR_FROM_BINDIR="${VORNET_DATADIR_FROM_BINDIR}"
  VORNET_DATADIR="${VORNET_FULL_DATADIR}")

# --- the desktop's media keys (MPRIS on the session bus) use GDBus from GIO, in the platform ------
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(vornet_platform PRIVATE PkgConfig::GIO)

# --- files made in the build --------------------------------------------------------------------
configure_file(${VORNET_DATA_SOURCE_DIR}/vornet.metainfo.xml.in
               ${VORNET_DATA_BUILD_DIR}/${VORNET_APP_ID}.metainfo.xml @ONLY)

find_program(VORNET_SCDOC scdoc)
if(VORNET_SCDOC)
  add_custom_command(
    OUTPUT ${VORNET_DATA_BUILD_DIR}/vornet.1
    COMMAND ${CMAKE_COMMAND} -DSCDOC=${VORNET_SCDOC} -DIN=${VORNET_DATA_SOURCE_DIR}/vornet.1.scd
            -DOUT=${VORNET_DATA_BUILD_DIR}/vornet.1 -P ${CMAKE_SOURCE_DIR}/cmake/scdoc.cmake
    DEPENDS ${VORNET_DATA_SOURCE_DIR}/vornet.1.scd ${CMAKE_SOURCE_DIR}/cmake/scdoc.cmake
    COMMENT "Rendering the man page")
  add_custom_target(vornet_man ALL DEPENDS ${VORNET_DATA_BUILD_DIR}/vornet.1)
  install(FILES ${VORNET_DATA_BUILD_DIR}/vornet.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "scdoc not found: the man page is neither built nor installed (scripts/install-deps.sh installs it)")
endif()

# --- install rules ------------------------------------------------------------------------------
install(TARGETS vornet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The file chooser module, loaded from <prefix>/lib/vornet when the chooser first opens.
install(TARGETS vornet_file_chooser LIBRARY DESTINATION lib/vornet)
# The map's layout module (Graphviz), loaded from there by --pbc-map.
install(TARGETS vornet_pbc_map LIBRARY DESTINATION lib/vornet)
# FFmpeg's demuxers for streams that are not program streams, loaded from there on first need.
install(TARGETS vornet_demux LIBRARY DESTINATION lib/vornet)
install(FILES ${CMAKE_SOURCE_DIR}/resources/driver.txt DESTINATION ${VORNET_INSTALL_DATADIR} RENAME TAVEN.DRV)
install(FILES ${CMAKE_SOURCE_DIR}/resources/driver.txt DESTINATION ${VORNET_INSTALL_DATADIR} RENAME TAVEN32.DRV)
install(FILES ${VORNET_DATA_SOURCE_DIR}/hinttext.txt DESTINATION ${VORNET_INSTALL_DATADIR})
install(FILES ${VORNET_DATA_SOURCE_DIR}/vornet.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VORNET_DATA_BUILD_DIR}/${VORNET_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VORNET_DATA_SOURCE_DIR}/vornet-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME vornet.xml)
install(DIRECTORY ${VORNET_DATA_SOURCE_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${VORNET_DATA_SOURCE_DIR}/vornet.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vornet)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# --- the .deb: cpack -G DEB in the build folder -------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vornet")
set(CPACK_PACKAGE_CONTACT "Vornet developers <vornet@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Video CD and MPEG player, with the discs' own menus")
set(CPACK_PACKAGE_DESCRIPTION "Vornet plays Video CDs the way a hardware player walks them: the
disc's own menus, play lists, waits, loops and time-outs, with menu entries chosen by number keys
or by clicking the picture. It also plays Video CDs without menus and MPEG files, from CD-ROM
drives or disc images (cue/bin, nrg, toc, ccd, mds, iso).")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vornet.example.org")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the libraries: the font the panel's texts are drawn with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
