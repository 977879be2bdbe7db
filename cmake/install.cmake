# Installing (GNUInstallDirs): kmt3 and kmt3-cli into bin; the database's SQL,
# the templates, the sample institution list and the help into share/kmt3,
# where the programs look from their bin/ (KMT3_FILES_FROM_BIN); the icon, the
# menu entry, the AppStream metainfo, the manual pages and the package's
# documents. `make package` turns the same rules into a Debian package.

install(TARGETS kmt3 kmt3-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KMT3_SQL_FILES} DESTINATION ${KMT3_FILES_INSTALL_DIR}/sql)
install(FILES ${KMT3_DATA_DIR}/InfoScriptGenerate.xml DESTINATION ${KMT3_FILES_INSTALL_DIR})
foreach(template ${KMT3_TEMPLATES})
  install(FILES ${KMT3_DATA_DIR}/templates/${template} DESTINATION ${KMT3_FILES_INSTALL_DIR})
endforeach()
install(FILES ${KMT3_HELP_PAGES} DESTINATION ${KMT3_FILES_INSTALL_DIR}/help)
if(KMT3_CHMCMD)
  install(FILES ${KMT3_PROGRAM_DIR}/kmt3help.CHM DESTINATION ${KMT3_FILES_INSTALL_DIR})
endif()

# The icon: the drawing, and pictures of it in the usual sizes.
install(FILES ${KMT3_DATA_DIR}/images/kmt3.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${KMT3_DATA_DIR}/images/icons/kmt3-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kmt3.png)
endforeach()
install(FILES ${KMT3_DATA_DIR}/linux/kmt3.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KMT3_DATA_DIR}/linux/org.example.kmt3.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(KMT3_PACKAGE_MAINTAINER "KMT-3 <support@kmt3.example.org>" CACHE STRING
    "Maintainer of the Debian package (name <e-mail>)")

# The package's documents: its copyright and its changelog (compressed as
# Debian keeps them, without a time stamp).
set(KMT3_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
string(TIMESTAMP KMT3_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)  # SOURCE_DATE_EPOCH when set
configure_file(${KMT3_DATA_DIR}/linux/changelog.in ${KMT3_DOC_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${KMT3_DOC_DIR}/changelog.gz
  COMMAND sh -c "gzip -9n -c '${KMT3_DOC_DIR}/changelog' > '${KMT3_DOC_DIR}/changelog.gz'"
  DEPENDS ${KMT3_DOC_DIR}/changelog
  VERBATIM)
add_custom_target(kmt3_docs ALL DEPENDS ${KMT3_DOC_DIR}/changelog.gz)
install(FILES ${KMT3_DATA_DIR}/linux/copyright ${KMT3_DOC_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages kmt3(1) and kmt3-cli(1) in Russian, made by help2man from
# the programs' own --help and --version, with the sections of
# data/linux/PROGRAM.h2m (the name line among them). help2man speaks Russian in
# a Russian locale, which is compiled into the build tree so the machine needs
# none.
find_program(KMT3_HELP2MAN help2man)
find_program(KMT3_LOCALEDEF localedef)
if(KMT3_HELP2MAN AND KMT3_LOCALEDEF AND EXISTS /usr/share/i18n/locales/ru_RU)
  set(KMT3_MAN_DIR ${CMAKE_BINARY_DIR}/man)
  set(KMT3_MAN_LOCALE ${KMT3_MAN_DIR}/locale/ru_RU.UTF-8)
  add_custom_command(
    OUTPUT ${KMT3_MAN_LOCALE}/LC_CTYPE
    # localedef exits 1 for mere warnings; the locale it wrote is what counts.
    COMMAND sh -c "${KMT3_LOCALEDEF} -i ru_RU -f UTF-8 '${KMT3_MAN_LOCALE}' >/dev/null 2>&1; test -f '${KMT3_MAN_LOCALE}/LC_CTYPE'"
    COMMENT "Compiling the Russian locale for the manual pages"
    VERBATIM)
  set(KMT3_MAN_PAGES)
  foreach(program kmt3 kmt3-cli)
    add_custom_command(
      OUTPUT ${KMT3_MAN_DIR}/${program}.1.gz
      COMMAND ${CMAKE_COMMAND} -E env LOCPATH=${KMT3_MAN_DIR}/locale LANGUAGE=ru QT_QPA_PLATFORM=offscreen
              ${KMT3_HELP2MAN} --no-info --locale=ru_RU.UTF-8 --section=1
              --include=${KMT3_DATA_DIR}/linux/${program}.h2m --output=${KMT3_MAN_DIR}/${program}.1 $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${KMT3_MAN_DIR}/${program}.1
      DEPENDS ${program} ${KMT3_MAN_LOCALE}/LC_CTYPE ${KMT3_DATA_DIR}/linux/${program}.h2m
      COMMENT "Writing the manual page ${program}(1)"
      VERBATIM)
    list(APPEND KMT3_MAN_PAGES ${KMT3_MAN_DIR}/${program}.1.gz)
  endforeach()
  add_custom_target(kmt3_man_pages ALL DEPENDS ${KMT3_MAN_PAGES})
  install(FILES ${KMT3_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man, localedef or the ru_RU locale source not found: no manual pages")
endif()

# The Debian package: kmt3_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kmt3)
set(CPACK_PACKAGE_VENDOR "KMT-3")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KMT3_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KMT3_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, as dpkg-shlibdeps finds them; beside them
# the fonts the PDF files are written in and Qt's Russian texts (file dialogs,
# standard buttons).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"statistical form KMT-3 (2012) of an educational institution
The program with which an educational institution fills in the annual
statistical form KMT-3 (2012) for itself and its branches: the grids of
every section with automatic totals, the form's control ratios with a
protocol of violations, the output file for the head institution or the
federal body and a copy sent to the collection server, merging of branch
files, backups, institution details and printed forms. kmt3-cli runs the
same operations without a window.

Программа, в которой образовательное учреждение заполняет ежегодную
статистическую форму «Форма № КМТ-3 (2012)» за себя и свои филиалы:
таблицы разделов с автоматическими итогами, контрольные соотношения формы
с протоколом нарушений, выходной файл для головного учреждения или для
федерального органа и отправка копии на сервер сбора, объединение файлов
филиалов, резервные копии, реквизиты учреждения и печатные формы.
kmt3-cli выполняет те же операции без окна.")
include(CPack)
