# Installs the program the way a Linux desktop expects it, under the chosen
# prefix only (DESTDIR works): the executable, its desktop entry, MIME type,
# hicolor icons, AppStream metainfo and the language files; and packs the
# same tree into a .deb with CPack.
include(GNUInstallDirs)

set(KM_APP_ID net.kestrelmonde.Kestrelmonde)
set(km_desktop_dir ${CMAKE_SOURCE_DIR}/resources/desktop)
set(km_data_dir ${CMAKE_INSTALL_DATADIR}/kestrelmonde)

# The program finds its data folder from its own location; the relative
# path is the one these rules use.
file(RELATIVE_PATH km_data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/kestrelmonde)
target_compile_definitions(km_platform PRIVATE KM_DATA_FROM_BIN="${km_data_from_bin}")

if(NOT TARGET kestrelmonde)
  return()
endif()

# Every language file the build provides. The program looks for its
# "Language" folder beside itself first (the build folder gets a copy, kept
# current on every build), then in the installed data folder.
file(GLOB km_language_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/Language/*.[xX][mM][lL])
if(km_language_files)
  add_custom_target(km_language_files ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:kestrelmonde>/Language
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${km_language_files} $<TARGET_FILE_DIR:kestrelmonde>/Language
    VERBATIM)
  add_dependencies(kestrelmonde km_language_files)
endif()

# The installed entry starts the program from the PATH; the one written at
# first start from a build folder names that build's executable instead.
set(KM_DESKTOP_EXEC kestrelmonde)
configure_file(${km_desktop_dir}/${KM_APP_ID}.desktop.in ${CMAKE_BINARY_DIR}/${KM_APP_ID}.desktop @ONLY)

install(TARGETS kestrelmonde RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/${KM_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${km_desktop_dir}/${KM_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${KM_APP_ID}.xml)
install(FILES ${km_desktop_dir}/${KM_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${km_desktop_dir}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
# The folder exists even with no file in it: it is where the program looks.
install(DIRECTORY DESTINATION ${km_data_dir}/Language)
if(km_language_files)
  install(FILES ${km_language_files} DESTINATION ${km_data_dir}/Language)
endif()
install(FILES ${km_desktop_dir}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrelmonde)

# cpack -G DEB in the build folder: the install tree under /usr, stripped,
# with the Debian packages of the shared libraries found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrelmonde)
set(CPACK_PACKAGE_VENDOR Kestrelmonde)
set(CPACK_PACKAGE_CONTACT "Kestrelmonde support <support@kestrelmonde.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Plan and track agile projects")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrelmonde helps a team plan and track an agile project, XP or SCRUM: iterations, stories, tasks and their day-by-day work, resources and budget, with grids, burn-down and track charts, export to spreadsheets and a project server shared by several users.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.kestrelmonde.net/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so dpkg-shlibdeps cannot see them: without a
# platform plugin the window cannot open, and without the toolkit's
# translations its dialogs stay English in another language.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
include(CPack)
