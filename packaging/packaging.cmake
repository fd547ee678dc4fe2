# What a box-office PC installs, and the Debian package made of it (tools/package.sh).

# Man pages: man/<program>.<section>, installed compressed as Debian has them.
file(GLOB man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.[1-8])
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(man_outputs)
foreach(page ${man_pages})
  get_filename_component(page_name ${page} NAME)
  string(REGEX REPLACE ".*\\.([1-8])$" "\\1" section ${page_name})
  set(out ${CMAKE_BINARY_DIR}/man/${page_name}.gz)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${page} > ${out}
                     DEPENDS ${page} VERBATIM)
  list(APPEND man_outputs ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(manpages ALL DEPENDS ${man_outputs})
add_dependencies(programs manpages)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
install(FILES README.md docs/architecture.md docs/compatibility.md docs/data-files.md
        docs/setup.md DESTINATION ${doc_dir})
# Debian's own: the machine-readable copyright file and the changelog, compressed as Debian
# has it (a native package's changelog.gz).
install(FILES packaging/copyright DESTINATION ${doc_dir})
set(changelog_gz ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
                   COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog
                           > ${changelog_gz}
                   DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${changelog_gz})
add_dependencies(programs changelog)
install(FILES ${changelog_gz} DESTINATION ${doc_dir})
# Examples only: nothing under /etc is installed or activated.
install(DIRECTORY packaging/examples/ DESTINATION ${doc_dir}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The package's maintainer: set BOX_PACKAGE_CONTACT to the address of whoever builds and
# answers for the site's packages.
set(BOX_PACKAGE_CONTACT "Box office maintainers <boxoffice@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
set(CPACK_PACKAGE_CONTACT "${BOX_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # boxoffice_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (libc, libstdc++, ncursesw) come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The ticket terminal in three builds (vendr1 for receipt printers, vendrb1\nand vendrp1 for FGL ticket printers), the refund program retka1, the menu\nkorvelt and the programs around them, for Linux text consoles sharing one\ndata directory. Includes mksite to create the site of a new cinema, mkdemo to\ncreate a demo cinema and viewcap to read printer capture files.")
include(CPack)
