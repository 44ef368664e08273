# The time every package carries: SOURCE_DATE_EPOCH when the environment sets it, else the date
# of the last commit of the source tree, else (a tree without its history) the time of
# configuring. Sets BRINX_SOURCE_DATE_EPOCH (seconds since 1970, UTC) and, from it,
# BRINX_COPYRIGHT_YEAR, BRINX_RELEASE_DATE (2026-12-17) and BRINX_CHANGELOG_DATE (the form of a
# Debian changelog: Thu, 17 Dec 2026 17:03:47 +0000).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(BRINX_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        # Git reads no repository of another user unless told it is safe: a checkout that another
        # user builds (root's, or root building a user's) would lose its commit's date. Only the
        # log is read, with no pager and no file-system monitor that the repository could name.
        get_filename_component(brinx_source_real ${PROJECT_SOURCE_DIR} REALPATH)
        execute_process(COMMAND ${GIT_EXECUTABLE} --no-pager -c safe.directory=${brinx_source_real}
                                -c core.fsmonitor=false log -1 --format=%ct
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                        OUTPUT_VARIABLE BRINX_SOURCE_DATE_EPOCH
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT BRINX_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
        string(TIMESTAMP BRINX_SOURCE_DATE_EPOCH "%s" UTC)
    endif()
endif()

# string(TIMESTAMP) formats SOURCE_DATE_EPOCH when the environment holds it.
set(brinx_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${BRINX_SOURCE_DATE_EPOCH})
string(TIMESTAMP BRINX_COPYRIGHT_YEAR "%Y" UTC)
string(TIMESTAMP BRINX_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP BRINX_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${brinx_saved_epoch}")
if(brinx_saved_epoch STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
endif()
