# Installation into a prefix and the Debian package.
#
# The installed tree: the programs in bin/; the window's menu entry and icon;
# the man pages, generated from each program's --help plus the hand-written
# sections under packaging/man, so that they list the options the programs
# really have; the bash completion of vantrel-cli; the README and the example
# primer file. The version everywhere is the project's version.

include(GNUInstallDirs)

set(VANTREL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(vantrel_generated_dir ${PROJECT_BINARY_DIR}/packaging)
set(vantrel_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/vantrel)
file(MAKE_DIRECTORY ${vantrel_generated_dir})

find_program(VANTREL_HELP2MAN help2man)
find_program(VANTREL_GZIP gzip)
find_program(VANTREL_RSVG_CONVERT rsvg-convert)

install(TARGETS vantrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VANTREL_PACKAGING_DIR}/bash-completion/vantrel-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/examples/primers.txt
        DESTINATION ${vantrel_doc_dir})

# The menu entry and the icon belong to the window: a build without it has
# nothing for them to start.
if(TARGET vantrel)
  install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${VANTREL_PACKAGING_DIR}/vantrel.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VANTREL_PACKAGING_DIR}/icons/vantrel.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  if(VANTREL_RSVG_CONVERT)
    set(vantrel_png ${vantrel_generated_dir}/vantrel.png)
    add_custom_command(
      OUTPUT ${vantrel_png}
      COMMAND ${VANTREL_RSVG_CONVERT} --width=256 --height=256 --format=png
              --output=${vantrel_png} ${VANTREL_PACKAGING_DIR}/icons/vantrel.svg
      DEPENDS ${VANTREL_PACKAGING_DIR}/icons/vantrel.svg
      COMMENT "Rendering the 256 px icon"
      VERBATIM)
    add_custom_target(vantrel_icon ALL DEPENDS ${vantrel_png})
    install(FILES ${vantrel_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
  else()
    message(WARNING "rsvg-convert (librsvg2-bin) not found: the 256 px icon is not built "
                    "(scripts/install-deps.sh installs it)")
  endif()
endif()

# Writes <program>.1.gz from the program's --help and --version and the
# sections of packaging/man/<program>.h2m. help2man runs help-text.sh, which
# runs the built program.
function(vantrel_add_man_page target)
  set(page ${vantrel_generated_dir}/${target}.1)
  set(include ${VANTREL_PACKAGING_DIR}/man/${target}.h2m)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env VANTREL_MAN_PROGRAM=$<TARGET_FILE:${target}>
            ${VANTREL_HELP2MAN} --no-info --include=${include} --output=${page}
            ${VANTREL_PACKAGING_DIR}/man/help-text.sh
    COMMAND ${VANTREL_GZIP} -9 --no-name --force ${page}
    DEPENDS ${target} ${include} ${VANTREL_PACKAGING_DIR}/man/help-text.sh
    COMMENT "Writing the man page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

if(VANTREL_HELP2MAN AND VANTREL_GZIP)
  vantrel_add_man_page(vantrel-cli)
  if(TARGET vantrel)
    vantrel_add_man_page(vantrel)
  endif()
else()
  message(WARNING "help2man not found: the man pages are not built "
                  "(scripts/install-deps.sh installs it)")
endif()

# The Debian package: `cpack -G DEB` in the build folder, or `make package`.
set(VANTREL_PACKAGE_MAINTAINER "Vantrel maintainers <maintainers@vantrel.invalid>"
    CACHE STRING "Maintainer field of the Debian package: a name and an address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
if(TARGET vantrel)
  set(vantrel_package_programs "the desktop program vantrel and the command-line\nprogram vantrel-cli")
else()
  set(vantrel_package_programs "the command-line program vantrel-cli")
endif()
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Vantrel screens lists of PCR primers for primer-dimers and hairpins. It lays\n"
  "every pair of primers antiparallel at every overlap, folds every primer back\n"
  "on itself with a four- and a five-base loop, scores each alignment and\n"
  "reports every alignment that reaches the minimum score, with a\n"
  "nearest-neighbour estimate of its melting temperature and free energy.\n"
  "\n"
  "The package holds ${vantrel_package_programs}.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE vantrel_deb_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(vantrel_deb_arch)
  set(CPACK_DEBIAN_FILE_NAME vantrel_${PROJECT_VERSION}_${vantrel_deb_arch}.deb)
else()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VANTREL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link are found by dpkg-shlibdeps. Qt loads the
# plugin that talks to the display at run time, where dpkg-shlibdeps cannot
# see it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET vantrel)
  list(APPEND vantrel_package_depends qt6-qpa-plugins)
endif()
# The Python module imports only in the Python it was built for, and its
# matrix() hands out a NumPy array.
if(TARGET vantrel_python)
  math(EXPR vantrel_python_next "${Python_VERSION_MINOR} + 1")
  list(APPEND vantrel_package_depends
       "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR})"
       "python3 (<< ${Python_VERSION_MAJOR}.${vantrel_python_next})" python3-numpy)
endif()
if(vantrel_package_depends)
  list(JOIN vantrel_package_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
include(CPack)

# `make package-test`: checks the package that `make package` made.
if(TARGET vantrel)
  set(vantrel_package_kind gui)
else()
  set(vantrel_package_kind nogui)
endif()
if(TARGET vantrel_python)
  set(vantrel_package_env VANTREL_PYTHON_MODULE=$<TARGET_FILE_NAME:vantrel_python>)
else()
  set(vantrel_package_env VANTREL_PYTHON_MODULE=)
endif()
add_custom_target(vantrel_package_test
  COMMAND ${CMAKE_COMMAND} -E env ${vantrel_package_env} bash ${PROJECT_SOURCE_DIR}/tests/install/check-package.sh ${PROJECT_BINARY_DIR}
          ${PROJECT_VERSION} ${vantrel_package_kind} ${PROJECT_BINARY_DIR}/${CPACK_DEBIAN_FILE_NAME}
  COMMENT "Checking ${CPACK_DEBIAN_FILE_NAME}"
  VERBATIM USES_TERMINAL)
