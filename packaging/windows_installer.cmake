# The Windows installer: the `packages` target makes brinx-<version>-windows-x86_64.msi beside the
# .zip, with wixl (msitools), from the cross-build's programs (make_msi.cmake). Included by
# packaging/CMakeLists.txt when the Windows programs are built. Sets BRINX_WIXL, and
# BRINX_MSI_SCRIPT, the script the tests make installers with too; the script also needs msibuild
# (msitools) and faketime, which make the installer the same from every build.
find_program(BRINX_WIXL wixl)
find_program(BRINX_MSIBUILD msibuild)
find_program(BRINX_FAKETIME faketime)
if(NOT BRINX_WIXL OR NOT BRINX_MSIBUILD OR NOT BRINX_FAKETIME)
    message(STATUS "wixl, msibuild or faketime not found: no Windows installer")
    return()
endif()
set(BRINX_MSI_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/make_msi.cmake)
add_custom_command(TARGET packages POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${BRINX_SOURCE_DATE_EPOCH}
            ${CMAKE_COMMAND} -D WIXL=${BRINX_WIXL} -D WINDOWS_DIR=${BRINX_WINDOWS_DIR}
            -D WXS=${CMAKE_CURRENT_LIST_DIR}/brinx.wxs -D ICON=${PROJECT_SOURCE_DIR}/assets/brinx.ico
            -D VERSION=${PROJECT_VERSION}
            -D OUTPUT=${BRINX_PACKAGES_DIR}/brinx-${PROJECT_VERSION}-windows-x86_64.msi
            -P ${BRINX_MSI_SCRIPT}
    COMMENT "Making the Windows installer"
    VERBATIM)
