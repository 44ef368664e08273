# Makes the Windows installer (an .msi) with wixl from the installed files of the Windows
# cross-build: they are installed, stripped, into a folder of their own beside the output, with
# packaging/brinx.wxs and the game's icon, and the package is built there. Run as a script:
#   cmake -D WIXL=<wixl> -D WINDOWS_DIR=<cross-build folder> -D WXS=<brinx.wxs> -D ICON=<brinx.ico>
#         -D VERSION=<product version> -D OUTPUT=<file.msi> -P make_msi.cmake
# with SOURCE_DATE_EPOCH in the environment for the time the package carries (else the time now).
#
# Every build of one commit makes the same .msi, byte for byte. wixl writes the time it runs and
# a new random package code into the package's summary, and each file's time into the cabinet:
# here it runs at the commit's time under faketime, with every file dated so too, and msibuild
# then gives the package a code made from what it holds (the files, the .wxs and the version), so
# another package always has another code. The product code is made from the version alone: the
# same for every build of a version, and another for the next version, which replaces it.
foreach(variable WIXL WINDOWS_DIR WXS ICON VERSION OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "make_msi.cmake needs -D ${variable}=...")
    endif()
endforeach()
find_program(MSIBUILD msibuild REQUIRED)
find_program(MSIINFO msiinfo REQUIRED)
find_program(FAKETIME faketime REQUIRED)

set(files ${OUTPUT}.files)
file(REMOVE_RECURSE ${files})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${WINDOWS_DIR} --prefix ${files} --strip
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "installing the Windows programs into ${files} failed")
endif()
file(COPY ${WXS} ${ICON} DESTINATION ${files})
get_filename_component(wxs_name ${WXS} NAME)

# The codes: UUIDs made by name (SHA-1) in a namespace of the game's own.
set(namespace 6B1E2C0A-52D4-4F57-9C39-0E8D7A1B3F25)
string(UUID product_code NAMESPACE ${namespace} NAME "Brinx product ${VERSION}" TYPE SHA1 UPPER)
file(GLOB contents RELATIVE ${files} ${files}/*)
list(SORT contents)
set(digests "Brinx package ${VERSION}")
foreach(name IN LISTS contents)
    file(SHA256 ${files}/${name} digest)
    string(APPEND digests " ${name} ${digest}")
endforeach()
string(UUID package_code NAMESPACE ${namespace} NAME "${digests}" TYPE SHA1 UPPER)

string(TIMESTAMP epoch "%s" UTC)
string(TIMESTAMP time "%Y-%m-%d %H:%M:%S" UTC)
execute_process(COMMAND touch -d @${epoch} ${contents} WORKING_DIRECTORY ${files}
                COMMAND_ERROR_IS_FATAL ANY)
# wixl finds the files a package names beside its .wxs.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
                        ${FAKETIME} -f "${time}" ${WIXL} --arch x64 --define Version=${VERSION}
                        --define ProductCode=${product_code} --output ${OUTPUT} ${wxs_name}
                WORKING_DIRECTORY ${files} RESULT_VARIABLE result)
file(REMOVE_RECURSE ${files})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "wixl could not make ${OUTPUT}")
endif()

# msibuild sets the package code with the subject, author and template, which stay as wixl wrote
# them.
execute_process(COMMAND ${MSIINFO} suminfo ${OUTPUT} OUTPUT_VARIABLE summary
                COMMAND_ERROR_IS_FATAL ANY)
foreach(field Subject Author Template)
    if(NOT summary MATCHES "(^|\n)${field}: ([^\n]*)")
        message(FATAL_ERROR "no ${field} in the summary of ${OUTPUT}")
    endif()
    set(${field} "${CMAKE_MATCH_2}")
endforeach()
execute_process(COMMAND ${MSIBUILD} ${OUTPUT}
                        -s "${Subject}" "${Author}" "${Template}" {${package_code}}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "msibuild could not set the package code of ${OUTPUT}")
endif()
