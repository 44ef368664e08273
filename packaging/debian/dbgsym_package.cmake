# Run by CPack once the packages are made: the -dbgsym package's md5sums, which CPack (of CMake
# 3.25) writes with the absolute paths of its staging folder, get the paths relative to the
# package's root that dpkg reads; its documentation folder becomes a link to the main package's,
# which holds the copyright file and the changelog, as in Debian's own -dbgsym packages; and the
# package is made again from its own contents with dpkg-deb, so it is the same from any build
# folder.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.ddeb$")
        continue()
    endif()
    set(tree ${package}.contents)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    file(READ ${tree}/DEBIAN/md5sums sums)
    string(REGEX REPLACE "  [^\n]*/usr/lib/debug/" "  usr/lib/debug/" sums "${sums}")
    file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
    file(MAKE_DIRECTORY ${tree}/usr/share/doc)
    file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${tree}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym
         SYMBOLIC)
    # The symbol files are data, and every folder 0755 (dpkg-deb takes the control folder only
    # so), whatever the umask the package was unpacked and changed under.
    file(GLOB_RECURSE symbols ${tree}/usr/*.debug)
    file(GLOB control ${tree}/DEBIAN/*)
    file(CHMOD ${symbols} ${control} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true ${tree}/*)
    set(folders ${tree})
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY ${entry} AND NOT IS_SYMLINK ${entry})
            list(APPEND folders ${entry})
        endif()
    endforeach()
    file(CHMOD ${folders} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                      WORLD_READ WORLD_EXECUTE)
    execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${tree})
endforeach()
