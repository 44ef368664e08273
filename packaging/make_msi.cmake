# Makes the Windows installer (an .msi) with wixl from the installed files of the Windows
# cross-build: they are installed, stripped, into a folder of their own beside the output, with
# packaging/brinx.wxs and the game's icon, and the package is built there. Run as a script:
#   cmake -D WIXL=<wixl> -D WINDOWS_DIR=<cross-build folder> -D WXS=<brinx.wxs> -D ICON=<brinx.ico>
#         -D VERSION=<product version> -D OUTPUT=<file.msi> -P make_msi.cmake
foreach(variable WIXL WINDOWS_DIR WXS ICON VERSION OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "make_msi.cmake needs -D ${variable}=...")
    endif()
endforeach()

set(files ${OUTPUT}.files)
file(REMOVE_RECURSE ${files})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${WINDOWS_DIR} --prefix ${files} --strip
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "installing the Windows programs into ${files} failed")
endif()
file(COPY ${WXS} ${ICON} DESTINATION ${files})
get_filename_component(wxs_name ${WXS} NAME)
# wixl finds the files a package names beside its .wxs.
execute_process(COMMAND ${WIXL} --arch x64 --define Version=${VERSION} --output ${OUTPUT} ${wxs_name}
                WORKING_DIRECTORY ${files} RESULT_VARIABLE result)
file(REMOVE_RECURSE ${files})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "wixl could not make ${OUTPUT}")
endif()
