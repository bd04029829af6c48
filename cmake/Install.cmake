# Install rules, the exported CMake package, the pkg-config file and the Debian package.
#
# Layout under the prefix:
#   bin/kestrune                          the tool
#   bin/kestrune-listen                   the receiver
#   share/man/man1/kestrune.1.gz          their manual pages, compressed
#   share/man/man1/kestrune-listen.1.gz
#   share/doc/kestrune/{copyright,changelog.gz}  of the Debian package
#   (lib/<multiarch> is Debian's lib/x86_64-linux-gnu; elsewhere lib)
#   lib/<multiarch>/libkestrune-snmp.a    the message library (static; its users also link
#                                         nettle's libnettle.a, from nettle-dev)
#   include/kestrune/{ber,values,message,security,transport}/*.h
#                                         its headers, included as "message/packet.h"
#   lib/<multiarch>/cmake/Kestrune/                  find_package(Kestrune) -> Kestrune::snmp
#   lib/<multiarch>/pkgconfig/kestrune-snmp.pc       pkg-config --cflags --libs kestrune-snmp
#
# The fuzz build has no tool and no install rules.
if(NOT TARGET kestrune)
    return()
endif()

include(CMakePackageConfigHelpers)

set(KESTRUNE_PACKAGE_MAINTAINER "Kestrune developers <kestrune@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(KESTRUNE_PACKAGE_HOMEPAGE "https://kestrune.example.org/"
    CACHE STRING "Homepage of the project, in the Debian package and the pkg-config file")

set(KESTRUNE_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Kestrune")
set(KESTRUNE_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# Consumers link Kestrune::snmp; the headers need C++20, so the requirement travels with
# the target instead of being left to each consumer.
set_target_properties(kestrune_snmp PROPERTIES EXPORT_NAME snmp)
target_compile_features(kestrune_snmp PUBLIC cxx_std_20)

install(TARGETS kestrune kestrune-listen
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT tool)
# Manual pages are installed compressed (gzip -9n: smallest, and the same bytes on every
# build), as Debian policy asks; man reads them as they are. Every installed page goes through
# this function.
function(kestrune_install_man_page source section)
    get_filename_component(name ${source} NAME)
    set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND gzip -9nc ${source} > ${compressed}
        DEPENDS ${source}
        VERBATIM)
    add_custom_target(man-${name} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT tool)
endfunction()
kestrune_install_man_page(${PROJECT_SOURCE_DIR}/doc/kestrune.1 1)
kestrune_install_man_page(${PROJECT_SOURCE_DIR}/doc/kestrune-listen.1 1)

# The copyright file and the changelog every Debian package carries (under share/doc/kestrune;
# a native package's changelog is changelog.gz).
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog
    @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
    VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT tool)

install(TARGETS kestrune_snmp
    EXPORT KestruneTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT library)
# Every header of the five library folders: the public ones include some of the others.
foreach(folder IN ITEMS ber values message security transport)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kestrune/${folder}
        COMPONENT library
        FILES_MATCHING PATTERN "*.h")
endforeach()

install(EXPORT KestruneTargets
    NAMESPACE Kestrune::
    FILE KestruneTargets.cmake
    DESTINATION ${KESTRUNE_CMAKE_DIR}
    COMPONENT library)
configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/KestruneConfig.cmake.in
    ${PROJECT_BINARY_DIR}/KestruneConfig.cmake
    INSTALL_DESTINATION ${KESTRUNE_CMAKE_DIR})
# The interface is kept stable within a major version.
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/KestruneConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/KestruneConfig.cmake
    ${PROJECT_BINARY_DIR}/KestruneConfigVersion.cmake
    DESTINATION ${KESTRUNE_CMAKE_DIR}
    COMPONENT library)

# The pkg-config file finds its prefix from its own place, so an installed tree (or an
# unpacked package) can be moved as a whole.
file(RELATIVE_PATH KESTRUNE_PC_TO_PREFIX
    "/prefix/${KESTRUNE_PKGCONFIG_DIR}" "/prefix")
string(REGEX REPLACE "/$" "" KESTRUNE_PC_TO_PREFIX "${KESTRUNE_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/kestrune-snmp.pc.in
    ${PROJECT_BINARY_DIR}/kestrune-snmp.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kestrune-snmp.pc
    DESTINATION ${KESTRUNE_PKGCONFIG_DIR}
    COMPONENT library)

# Debian package (cpack -G DEB): one package holding the tool, its manual page and the
# library, installed under /usr (the Debian generator's prefix), named
# kestrune_<version>_<architecture>.deb.
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "Kestrune developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KESTRUNE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "send one SNMP trap or inform from the command line")
set(CPACK_PACKAGE_DESCRIPTION
    "kestrune builds one SNMP notification (an SNMPv1 Trap, an SNMPv2c Trap or
an SNMPv2c InformRequest) from option words and an options file and sends it
to a network manager over UDP, waiting for the manager's response to an
InformRequest. It can also print the message decoded or as hex bytes.
kestrune-listen receives SNMPv1, SNMPv2c and SNMPv3 notifications with no
configuration, shows them as text or JSON and acknowledges informs.
The package also holds the static SNMP message library beneath the tool,
with its headers, a CMake package (Kestrune::snmp) and a pkg-config file
(kestrune-snmp).")
set(CPACK_PACKAGE_HOMEPAGE_URL ${KESTRUNE_PACKAGE_HOMEPAGE})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KESTRUNE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KESTRUNE_PACKAGE_HOMEPAGE})
# Depends is worked out by dpkg-shlibdeps from the tool's dynamic libraries. Programs built on
# the static library also link nettle's static library, from nettle-dev.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "nettle-dev")
# A source archive (cpack --config CPackSourceConfig.cmake) holds the sources only.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "/build/" "/build-[^/]*/" "/fuzz/corpus-work/")
include(CPack)
