# The installed program: files, data directory, desktop integration, the man page and the .deb.
#
#   bin/vornet
#   share/vornet/             TAVEN.DRV, TAVEN32.DRV, hinttext.txt (the program directory of an
#                             installed program; in the build tree these lie next to bin/vornet)
#   share/applications/vornet.desktop, share/metainfo/org.example.vornet.metainfo.xml,
#   share/mime/packages/vornet.xml, share/icons/hicolor/*/apps/vornet.{png,svg},
#   share/man/man1/vornet.1.gz, share/bash-completion/completions/vornet,
#   share/doc/vornet/ (README.md, copyright, changelog.gz), share/locale/*/LC_MESSAGES/vornet.mo
#   lib.../vornet/            the modules loaded on demand (CMAKE_INSTALL_LIBDIR)
include(GNUInstallDirs)

set(VORNET_RELEASE_DATE 2026-12-23)
set(VORNET_APP_ID org.example.vornet)
set(VORNET_DATA_SOURCE_DIR ${CMAKE_SOURCE_DIR}/data)
set(VORNET_DATA_BUILD_DIR ${CMAKE_BINARY_DIR}/data)
set(VORNET_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vornet)
set(VORNET_FULL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR}/vornet)
file(RELATIVE_PATH VORNET_DATADIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${VORNET_FULL_DATADIR})
set(VORNET_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/vornet)
file(RELATIVE_PATH VORNET_MODULEDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/vornet)

# The release's date, as the man page and the changelog carry it. SOURCE_DATE_EPOCH from the
# environment wins (a distribution's build sets it); otherwise it is the release date's, so two
# builds of one release make the same files.
execute_process(COMMAND date -u -d ${VORNET_RELEASE_DATE} +%s OUTPUT_VARIABLE VORNET_RELEASE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND env LC_ALL=C date -u -R -d ${VORNET_RELEASE_DATE} OUTPUT_VARIABLE VORNET_RELEASE_DATE_RFC2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VORNET_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(VORNET_SOURCE_DATE_EPOCH ${VORNET_RELEASE_EPOCH})
endif()

# One version, from project(): --version, the metainfo and the package.
target_compile_definitions(vornet PRIVATE
  VORNET_VERSION="${PROJECT_VERSION}"
  VORNET_DATADIR_FROM_BINDIR="${VORNET_DATADIR_FROM_BINDIR}"
  VORNET_DATADIR="${VORNET_FULL_DATADIR}")
# The modules are looked for beside the program (a build) and in their folder under the libdir.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/module.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             VORNET_MODULEDIR_FROM_BINDIR="${VORNET_MODULEDIR_FROM_BINDIR}")

# --- the desktop's media keys (MPRIS on the session bus) use GDBus from GIO, in the platform ------
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(vornet_platform PRIVATE PkgConfig::GIO)

# --- files made in the build --------------------------------------------------------------------
# The translations, and the desktop entry and metainfo with them merged in.
include(${CMAKE_CURRENT_LIST_DIR}/translations.cmake)

find_program(VORNET_SCDOC scdoc)
if(VORNET_SCDOC)
  add_custom_command(
    OUTPUT ${VORNET_DATA_BUILD_DIR}/vornet.1.gz
    COMMAND ${CMAKE_COMMAND} -DSCDOC=${VORNET_SCDOC} -DIN=${VORNET_DATA_SOURCE_DIR}/vornet.1.scd
            -DOUT=${VORNET_DATA_BUILD_DIR}/vornet.1.gz -DEPOCH=${VORNET_SOURCE_DATE_EPOCH}
            -P ${CMAKE_SOURCE_DIR}/cmake/scdoc.cmake
    DEPENDS ${VORNET_DATA_SOURCE_DIR}/vornet.1.scd ${CMAKE_SOURCE_DIR}/cmake/scdoc.cmake
            ${CMAKE_SOURCE_DIR}/cmake/gzip.cmake
    COMMENT "Rendering the man page")
  add_custom_target(vornet_man ALL DEPENDS ${VORNET_DATA_BUILD_DIR}/vornet.1.gz)
  install(FILES ${VORNET_DATA_BUILD_DIR}/vornet.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "scdoc not found: the man page is neither built nor installed (scripts/install-deps.sh installs it)")
endif()

# The changelog, in Debian's form, gzipped.
configure_file(${VORNET_DATA_SOURCE_DIR}/debian/changelog.in ${VORNET_DATA_BUILD_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${VORNET_DATA_BUILD_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${VORNET_DATA_BUILD_DIR}/changelog -DOUT=${VORNET_DATA_BUILD_DIR}/changelog.gz
          -P ${CMAKE_SOURCE_DIR}/cmake/gzip.cmake
  DEPENDS ${VORNET_DATA_BUILD_DIR}/changelog ${CMAKE_SOURCE_DIR}/cmake/gzip.cmake
  COMMENT "Compressing the changelog")
add_custom_target(vornet_changelog ALL DEPENDS ${VORNET_DATA_BUILD_DIR}/changelog.gz)

# --- install rules ------------------------------------------------------------------------------
install(TARGETS vornet RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The file chooser module, loaded from <libdir>/vornet when the chooser first opens; private to
# the program, so no ldconfig: the program opens it by its path.
install(TARGETS vornet_file_chooser LIBRARY DESTINATION ${VORNET_INSTALL_MODULEDIR})
# The map's layout module (Graphviz), loaded from there by --pbc-map.
install(TARGETS vornet_pbc_map LIBRARY DESTINATION ${VORNET_INSTALL_MODULEDIR})
# FFmpeg's demuxers for streams that are not program streams, loaded from there on first need.
install(TARGETS vornet_demux LIBRARY DESTINATION ${VORNET_INSTALL_MODULEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/driver.txt DESTINATION ${VORNET_INSTALL_DATADIR} RENAME TAVEN.DRV)
install(FILES ${CMAKE_SOURCE_DIR}/resources/driver.txt DESTINATION ${VORNET_INSTALL_DATADIR} RENAME TAVEN32.DRV)
install(FILES ${VORNET_DATA_SOURCE_DIR}/hinttext.txt DESTINATION ${VORNET_INSTALL_DATADIR})
install(FILES ${VORNET_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VORNET_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VORNET_DATA_SOURCE_DIR}/vornet-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME vornet.xml)
install(DIRECTORY ${VORNET_DATA_SOURCE_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${VORNET_DATA_SOURCE_DIR}/vornet.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vornet)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The machine-readable copyright points at the system's copy of the licence.
install(FILES ${VORNET_DATA_SOURCE_DIR}/debian/copyright ${VORNET_DATA_BUILD_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- the .deb: cpack -G DEB in the build folder -------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vornet")
set(CPACK_PACKAGE_CONTACT "Vornet developers <vornet@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Video CD and MPEG player, with the discs' own menus")
# Lines under 80 characters: the control file keeps them as written.
set(CPACK_PACKAGE_DESCRIPTION "Vornet plays Video CDs the way a hardware player walks them: the disc's
own menus, play lists, waits, loops and time-outs, with menu entries chosen
by number keys or by clicking the picture. It also plays Video CDs without
menus and MPEG files, from CD-ROM drives or disc images (cue/bin, nrg, toc,
ccd, mds, iso).")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vornet.example.org")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Depends and Recommends come from dpkg-shlibdeps, run by cmake/deb_depends.cmake once the files
# are staged: GTK (the file chooser) and Graphviz (the map) are Recommends, as their modules are
# loaded on demand only. CPack's own dpkg-shlibdeps run is off: it would make them Depends, and
# it adds ldconfig calls for the modules, which are no shared libraries of the system.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/deb_depends.cmake)
set(CPACK_VORNET_RECOMMENDED_MODULES vornet-file-chooser.so vornet-pbc-map.so)
# Beside the libraries: the font the panel's texts are drawn with.
set(CPACK_VORNET_EXTRA_DEPENDS "fonts-dejavu-core")
# What lintian says and is left so, each with its reason.
install(FILES ${VORNET_DATA_SOURCE_DIR}/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vornet)
set(CPACK_STRIP_FILES ON)
include(CPack)
