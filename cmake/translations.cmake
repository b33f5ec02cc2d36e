# Translations (gettext): the program's own messages, the desktop entry and the metainfo.
#
#   po/LINGUAS        the languages shipped, one a line
#   po/vornet.pot     the catalogue: every text of _() and N_() in the sources, the desktop
#                     entry's Name, GenericName, Comment and Keywords, the metainfo's texts
#   po/LANG.po        a translation
#
# cmake --build build --target vornet-update-po  makes the catalogue again from the sources and
# merges it into every translation (new texts come in untranslated, changed ones as fuzzy).
find_program(VORNET_MSGFMT msgfmt)
find_program(VORNET_XGETTEXT xgettext)
find_program(VORNET_MSGMERGE msgmerge)
if(NOT VORNET_MSGFMT)
  message(FATAL_ERROR "msgfmt not found: the translations, the desktop entry and the metainfo need it "
                      "(scripts/install-deps.sh installs gettext)")
endif()

set(VORNET_PO_DIR ${CMAKE_SOURCE_DIR}/po)
file(STRINGS ${VORNET_PO_DIR}/LINGUAS VORNET_LANGUAGES REGEX "^[^#]")
set(VORNET_PO_FILES)
foreach(lang IN LISTS VORNET_LANGUAGES)
  list(APPEND VORNET_PO_FILES ${VORNET_PO_DIR}/${lang}.po)
endforeach()

# The catalogues lie where the program looks for them, the same way from bin/ in the build tree
# as in the installed tree (bin/../share/locale).
file(RELATIVE_PATH VORNET_LOCALEDIR_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LOCALEDIR})
get_filename_component(VORNET_BUILD_LOCALEDIR ${VORNET_BIN_DIR}/${VORNET_LOCALEDIR_FROM_BINDIR} ABSOLUTE)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/core/translations.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             VORNET_LOCALEDIR_FROM_BINDIR="${VORNET_LOCALEDIR_FROM_BINDIR}"
             VORNET_LOCALEDIR="${CMAKE_INSTALL_FULL_LOCALEDIR}")
set(VORNET_MO_FILES)
foreach(lang IN LISTS VORNET_LANGUAGES)
  set(mo ${VORNET_BUILD_LOCALEDIR}/${lang}/LC_MESSAGES/vornet.mo)
  add_custom_command(
    OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VORNET_BUILD_LOCALEDIR}/${lang}/LC_MESSAGES
    COMMAND ${VORNET_MSGFMT} --check -o ${mo} ${VORNET_PO_DIR}/${lang}.po
    DEPENDS ${VORNET_PO_DIR}/${lang}.po
    COMMENT "Compiling the ${lang} translation")
  list(APPEND VORNET_MO_FILES ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()

# The desktop entry and the metainfo with every translation merged in.
set(VORNET_DESKTOP_FILE ${VORNET_DATA_BUILD_DIR}/vornet.desktop)
set(VORNET_METAINFO_FILE ${VORNET_DATA_BUILD_DIR}/${VORNET_APP_ID}.metainfo.xml)
configure_file(${VORNET_DATA_SOURCE_DIR}/vornet.metainfo.xml.in ${VORNET_DATA_BUILD_DIR}/vornet.metainfo.xml.in @ONLY)
add_custom_command(
  OUTPUT ${VORNET_DESKTOP_FILE}
  COMMAND ${VORNET_MSGFMT} --desktop --template ${VORNET_DATA_SOURCE_DIR}/vornet.desktop.in
          -d ${VORNET_PO_DIR} -o ${VORNET_DESKTOP_FILE}
  DEPENDS ${VORNET_DATA_SOURCE_DIR}/vornet.desktop.in ${VORNET_PO_FILES} ${VORNET_PO_DIR}/LINGUAS
  COMMENT "Merging the translations into the desktop entry")
add_custom_command(
  OUTPUT ${VORNET_METAINFO_FILE}
  COMMAND ${VORNET_MSGFMT} --xml --template ${VORNET_DATA_BUILD_DIR}/vornet.metainfo.xml.in
          -d ${VORNET_PO_DIR} -o ${VORNET_METAINFO_FILE}
  DEPENDS ${VORNET_DATA_BUILD_DIR}/vornet.metainfo.xml.in ${VORNET_PO_FILES} ${VORNET_PO_DIR}/LINGUAS
  COMMENT "Merging the translations into the metainfo")
add_custom_target(vornet_translations ALL DEPENDS ${VORNET_MO_FILES} ${VORNET_DESKTOP_FILE} ${VORNET_METAINFO_FILE})

# The catalogue made again from the sources (not part of the build: po/ is in the source tree).
file(GLOB_RECURSE VORNET_TRANSLATED_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/map/*.cpp ${CMAKE_SOURCE_DIR}/disc/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/*.cpp)
list(SORT VORNET_TRANSLATED_SOURCES)
list(TRANSFORM VORNET_TRANSLATED_SOURCES REPLACE "^${CMAKE_SOURCE_DIR}/" "")
# The list of sources, for the target below and for the test that the catalogue is complete.
set(VORNET_POTFILES ${CMAKE_BINARY_DIR}/po/POTFILES)
string(REPLACE ";" "\n" _potfiles "${VORNET_TRANSLATED_SOURCES}")
file(WRITE ${VORNET_POTFILES}.new "${_potfiles}\n")
file(COPY_FILE ${VORNET_POTFILES}.new ${VORNET_POTFILES} ONLY_IF_DIFFERENT)
set(VORNET_POT_ARGS --from-code=UTF-8 --keyword=_ --keyword=N_ --add-comments=TRANSLATORS:
    --package-name=vornet --package-version=${PROJECT_VERSION} --msgid-bugs-address=vornet@example.org
    --sort-by-file --no-wrap)
if(VORNET_XGETTEXT AND VORNET_MSGMERGE)
  set(update_commands)
  foreach(po IN LISTS VORNET_PO_FILES)
    list(APPEND update_commands COMMAND ${VORNET_MSGMERGE} --quiet --update --backup=none --no-wrap ${po}
         ${VORNET_PO_DIR}/vornet.pot)
  endforeach()
  add_custom_target(vornet-update-po
    COMMAND ${VORNET_XGETTEXT} ${VORNET_POT_ARGS} --language=C++ -o po/vornet.pot --files-from=${VORNET_POTFILES}
    COMMAND ${VORNET_XGETTEXT} ${VORNET_POT_ARGS} --join-existing -o po/vornet.pot
            data/vornet.desktop.in data/vornet.metainfo.xml.in
    ${update_commands}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Making po/vornet.pot from the sources and merging it into the translations"
    VERBATIM)
endif()
