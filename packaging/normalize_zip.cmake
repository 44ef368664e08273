# Run by CPack once the Windows .zip is made (CPACK_POST_BUILD_SCRIPTS): rewrites it so that it
# holds nothing of whoever made it, no user or group id, time zone or umask, and only the
# commit's time (normalize_zip.py). The time is SOURCE_DATE_EPOCH when the packer's environment
# holds it, as the `packages` target's does, else the one the build was configured with.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
    set(epoch ${CPACK_BRINX_SOURCE_DATE_EPOCH})
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND ${CPACK_BRINX_PYTHON} ${CPACK_BRINX_NORMALIZE_ZIP} ${package} ${epoch}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
