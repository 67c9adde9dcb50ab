# Checks that errors travel as values above the platform seam: no source outside src/platform/
# reads or sets the thread's last error. A Win32 call made directly in a win32/ folder above the
# seam takes its error at once into a CSystemError, where the call failed; that is the one form
# allowed there (GetLastError() as the code of a CSystemError on the same line).
#
#   cmake -DSOURCE_DIR=<project>/src -P check_last_error.cmake

cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE sources ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(violations "")
foreach(source IN LISTS sources)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    if(name MATCHES "^platform/")
        continue()
    endif()
    file(STRINGS ${source} lines REGEX "LastError")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*//")
            continue()
        endif()
        string(REGEX REPLACE "CSystemError[ \t]*[a-zA-Z_]*[ \t]*{[ \t]*(::)?GetLastError\\(\\)"
            "" rest "${line}")
        if(rest MATCHES "(Get|Set)LastError|LastError\\(\\)|SetLastErrorCode")
            string(APPEND violations "  ${name}: ${line}\n")
        endif()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "the thread's last error read above the platform seam (take the "
        "CResult that the seam's call returns):\n${violations}")
endif()
