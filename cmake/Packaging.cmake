# Installation into a prefix and the Debian packages.
#
# The installed tree comes in three components, one Debian package each, as
# Debian splits a tool with a window: `cli` (vantrel-cli, its man page and
# completion, the workflow that shards a screen over a cluster, the README and
# the example primer file; no Qt, so that cluster nodes install it alone),
# `python` (the module and its type stubs) and `gui` (the window, its menu
# entry, icon and man page). Every package carries the copyright file. The man
# pages are generated from each program's --help plus the hand-written
# sections under packaging/man, so that they list the options the programs
# really have. The version everywhere is the project's version.

include(GNUInstallDirs)

set(VANTREL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(vantrel_generated_dir ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${vantrel_generated_dir})

find_program(VANTREL_HELP2MAN help2man)
find_program(VANTREL_GZIP gzip)
find_program(VANTREL_RSVG_CONVERT rsvg-convert)

# The Debian package of each component.
set(vantrel_cli_package vantrel-cli)
set(vantrel_python_package python3-vantrel)
set(vantrel_gui_package vantrel)

set(vantrel_components cli)
if(TARGET vantrel_python)
  list(APPEND vantrel_components python)
endif()
if(TARGET vantrel)
  list(APPEND vantrel_components gui)
endif()

# Each package's own documentation folder holds the copyright file, as
# Debian's policy has it.
foreach(component IN LISTS vantrel_components)
  install(FILES ${VANTREL_PACKAGING_DIR}/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${vantrel_${component}_package}
          COMPONENT ${component})
endforeach()

install(TARGETS vantrel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${VANTREL_PACKAGING_DIR}/bash-completion/vantrel-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/examples/primers.txt
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${vantrel_cli_package} COMPONENT cli)
# The workflow and its cluster profiles, so that a cluster user needs no
# clone: `snakemake -s /usr/share/vantrel/workflow/Snakefile ...`.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/workflow/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vantrel/workflow COMPONENT cli
        USE_SOURCE_PERMISSIONS
        PATTERN .snakemake EXCLUDE PATTERN __pycache__ EXCLUDE PATTERN *.pyc EXCLUDE)

# The menu entry and the icon belong to the window: a build without it has
# nothing for them to start. The window's About box points to the README in
# its own package's folder.
if(TARGET vantrel)
  install(TARGETS vantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/examples/primers.txt
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${vantrel_gui_package} COMPONENT gui)
  install(FILES ${VANTREL_PACKAGING_DIR}/vantrel.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES ${VANTREL_PACKAGING_DIR}/icons/vantrel.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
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
    install(FILES ${vantrel_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
            COMPONENT gui)
  else()
    message(WARNING "rsvg-convert (librsvg2-bin) not found: the 256 px icon is not built "
                    "(scripts/install-deps.sh installs it)")
  endif()
endif()

# Writes <program>.1.gz from the program's --help and --version and the
# sections of packaging/man/<program>.h2m. help2man runs help-text.sh, which
# runs the built program. The page goes into the program's component.
function(vantrel_add_man_page target component)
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
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

if(VANTREL_HELP2MAN AND VANTREL_GZIP)
  vantrel_add_man_page(vantrel-cli cli)
  if(TARGET vantrel)
    vantrel_add_man_page(vantrel gui)
  endif()
else()
  message(WARNING "help2man not found: the man pages are not built "
                  "(scripts/install-deps.sh installs it)")
endif()

# The Debian packages: `cpack -G DEB` in the build folder, or `make package`,
# writes one package per component into the build folder.
set(VANTREL_PACKAGE_MAINTAINER "Vantrel maintainers <maintainers@vantrel.invalid>"
    CACHE STRING "Maintainer field of the Debian packages: a name and an address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's Description begins with its own summary line; an empty
# project summary keeps CPack from putting one line in front of all three.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${vantrel_components})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VANTREL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries each package's programs link are found by dpkg-shlibdeps,
# package by package, so that the command line's package names no Qt library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE vantrel_deb_arch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)

string(CONCAT vantrel_package_about
  "Vantrel screens lists of PCR primers for primer-dimers and hairpins. It\n"
  "lays every pair of primers antiparallel at every overlap, folds every\n"
  "primer back on itself with a four- and a five-base loop, scores each\n"
  "alignment and reports every alignment that reaches the minimum score, with\n"
  "a nearest-neighbour estimate of its melting temperature and free energy.")
set(vantrel_cli_summary "Primer-dimer and hairpin screening of PCR primer panels (command line)")
string(CONCAT vantrel_cli_about
  "This package holds the command-line program vantrel-cli, its man page and\n"
  "bash completion, and the Snakemake workflow that shards a screen over a\n"
  "cluster (/usr/share/vantrel/workflow). It needs no display and no Qt.")
set(vantrel_python_summary "Primer-dimer and hairpin screening of PCR primer panels (Python 3)")
string(CONCAT vantrel_python_about
  "This package holds the Python 3 module vantrel: a panel read and screened\n"
  "in one call, the hits as named tuples, the interaction matrix as a NumPy\n"
  "array.")
set(vantrel_gui_summary "Primer-dimer and hairpin screening of PCR primer panels (desktop)")
string(CONCAT vantrel_gui_about
  "This package holds the desktop program vantrel, a Qt 6 window that runs\n"
  "the screens and shows the report, the hits and the interaction matrix.")

foreach(component IN LISTS vantrel_components)
  string(TOUPPER ${component} upper)
  set(package ${vantrel_${component}_package})
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${upper}_DESCRIPTION
      "${vantrel_${component}_summary}\n${vantrel_package_about}\n\n${vantrel_${component}_about}")
  if(vantrel_deb_arch)
    set(CPACK_DEBIAN_${upper}_FILE_NAME ${package}_${PROJECT_VERSION}_${vantrel_deb_arch}.deb)
  else()
    set(CPACK_DEBIAN_${upper}_FILE_NAME DEB-DEFAULT)
  endif()
endforeach()

# The module imports only in the Python it was built for, and its matrix()
# hands out a NumPy array.
if(TARGET vantrel_python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  math(EXPR vantrel_python_next "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${vantrel_python_next}), python3-numpy")
endif()
# Qt loads the plugin that talks to the display at run time, where
# dpkg-shlibdeps cannot see it. The window runs neither the command line nor
# the module: its man page sends its users to the command line's for the file
# formats and batch runs, and the module is there for notebooks.
if(TARGET vantrel)
  set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS qt6-qpa-plugins)
  set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "${vantrel_cli_package} (= ${PROJECT_VERSION})")
  if(TARGET vantrel_python)
    set(CPACK_DEBIAN_GUI_PACKAGE_SUGGESTS "${vantrel_python_package} (= ${PROJECT_VERSION})")
  endif()
endif()
include(CPack)

# `make package-test`: checks the packages that `make package` made.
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
          ${PROJECT_VERSION} ${vantrel_package_kind} ${PROJECT_BINARY_DIR}
  COMMENT "Checking the packages in ${PROJECT_BINARY_DIR}"
  VERBATIM USES_TERMINAL)
