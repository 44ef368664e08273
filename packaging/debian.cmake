# The .deb, laid out as Debian lays out a game: the commands in /usr/games, the game's own
# folder in /usr/libexec/brinx, and in /usr/share/doc/brinx the copyright file in Debian's
# machine-readable form and the Debian changelog. The installed programs are stripped; their
# debug symbols go into a package of their own, brinx-dbgsym (a .ddeb, as Debian names them),
# found by build id under /usr/lib/debug, in every build that has them (below). lintian (run by
# tests/packaging) accepts both packages with no error and no warning; what it still notes, and
# the one warning the package overrides, are in debian/lintian-notes.txt with the reasons.
set(BRINX_DEBIAN_REVISION 1)
set(BRINX_DEBIAN_VERSION ${PROJECT_VERSION}-${BRINX_DEBIAN_REVISION})

# What only the .deb holds: a component that `cmake --install` leaves out.
brinx_install_commands(games COMPONENT debian EXCLUDE_FROM_ALL)
set(BRINX_DEBIAN_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/brinx)
configure_file(debian/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright @ONLY)
configure_file(debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian @ONLY)
brinx_gzip(${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian)
add_custom_target(brinx_debian_files ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/copyright
              ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION ${BRINX_DEBIAN_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME brinx COMPONENT debian EXCLUDE_FROM_ALL)
brinx_install_folders(${BRINX_DEBIAN_DOCDIR} ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

# One package of everything but the bin/ commands. Its library dependencies come from the
# programs themselves (dpkg-shlibdeps), with two that no program names: SDL loads libGL for the
# window's GL context at run time, and the game draws its text with Liberation Mono. Python the
# game loads only when the update check runs, so the Python library is recommended rather than
# required.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${BRINX_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BRINX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BRINX_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libpython${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})
# The -dbgsym package, when the programs carry debug symbols (built with -g, as the build types
# RelWithDebInfo, the default, and Debug are). A Release or MinSizeRel build has none: its .deb
# comes alone, with its programs stripped all the same. The package tests read the choice too.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
if(" ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}} " MATCHES " -g")
    set(BRINX_DEBUG_SYMBOLS ON)
else()
    set(BRINX_DEBUG_SYMBOLS OFF)
endif()
set(BRINX_DEBUG_SYMBOLS ${BRINX_DEBUG_SYMBOLS} PARENT_SCOPE)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ${BRINX_DEBUG_SYMBOLS})
if(BRINX_DEBUG_SYMBOLS)
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/debian/dbgsym_package.cmake)
else()
    set(CPACK_STRIP_FILES ON)
endif()
include(CPack)

# Both packers read SOURCE_DATE_EPOCH for every time stamp they write, and run under umask 022:
# the folders CPack makes for the .deb take their modes from it, whatever the caller's umask.
set(BRINX_PACKAGES_DIR ${PROJECT_BINARY_DIR}/packages)
set(BRINX_CPACK sh -c "umask 022 && exec \"$@\"" cpack
                ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${BRINX_SOURCE_DATE_EPOCH}
                ${CMAKE_CPACK_COMMAND})
add_custom_target(packages
    COMMAND ${BRINX_CPACK} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake -B ${BRINX_PACKAGES_DIR}
    COMMENT "Making the .deb"
    VERBATIM)
add_dependencies(packages brinx tallyvex brinx_install_files brinx_debian_files)
if(TARGET brinx_windows)
    add_custom_command(TARGET packages POST_BUILD
        COMMAND ${BRINX_CPACK} --config ${BRINX_WINDOWS_DIR}/CPackConfig.cmake -B ${BRINX_PACKAGES_DIR}
        COMMENT "Making the Windows .zip"
        VERBATIM)
    add_dependencies(packages brinx_windows)
    include(${CMAKE_CURRENT_SOURCE_DIR}/windows_installer.cmake)
endif()
