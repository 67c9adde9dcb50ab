# Builds each probe target, which includes a header of a layer its own layer may not see, and
# checks that the compiler refused it for want of that header (not for some other reason).
#
#   cmake -DBUILD_DIR=<build> -DPROBES="target=header;..." -P check_reach_up.cmake

cmake_minimum_required(VERSION 3.25)

set(failures "")
foreach(probe IN LISTS PROBES)
    string(REPLACE "=" ";" probe "${probe}")
    list(GET probe 0 target)
    list(GET probe 1 header)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
        RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(REPLACE "." "\\." pattern "${header}")
    if(built EQUAL 0)
        string(APPEND failures "  ${target}: ${header} was found\n")
    elseif(NOT output MATCHES "${pattern}'?:? ?(: No such file|file not found)")
        string(APPEND failures "  ${target}: failed for another reason:\n${output}\n")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "a layer's target sees a header above it:\n${failures}")
endif()
