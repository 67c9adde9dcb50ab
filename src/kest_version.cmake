# Writes the program's version header from the git history of the sources:
#   cmake -DSOURCE_DIR=<sources> -DTEMPLATE=<kest_version.h.in> -DOUTPUT=<header> -P kest_version.cmake
#
# The version is MAJOR.MINOR.PATCH of the newest tag vMAJOR.MINOR.PATCH reachable from HEAD, and
# BUILD, the number of commits since that tag. The first 12 digits of the commit's hash name the
# sources; " with uncommitted changes" follows when tracked files differ from the commit. Without
# such a tag the version is 0.0.0.0 and the text says "untagged build"; without git, or outside a
# git checkout, the commit is "unknown". Nothing here reads the clock, so two builds of one commit
# write the same header. The header is rewritten only when its text changes, so an unchanged
# version rebuilds nothing.
cmake_minimum_required(VERSION 3.25)
foreach(input SOURCE_DIR TEMPLATE OUTPUT)
    if(NOT DEFINED ${input})
        message(FATAL_ERROR "kest_version.cmake: -D${input}=... is required")
    endif()
endforeach()

# A version resource holds each field in 16 bits.
set(kest_field_limit 65535)

set(KEST_VERSION_MAJOR 0)
set(KEST_VERSION_MINOR 0)
set(KEST_VERSION_PATCH 0)
set(KEST_VERSION_BUILD 0)
set(KEST_VERSION_COMMIT unknown)
set(tagged FALSE)
set(modified FALSE)

# Runs git in the sources; sets <out> to its output, <out>_RESULT to its exit code and <out>_OK
# to whether that is 0.
function(kest_git out)
    execute_process(COMMAND ${kest_git_program} --no-optional-locks -C ${SOURCE_DIR} ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_QUIET
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${out} "${output}" PARENT_SCOPE)
    set(${out}_RESULT "${result}" PARENT_SCOPE)
    if(result EQUAL 0)
        set(${out}_OK TRUE PARENT_SCOPE)
    else()
        set(${out}_OK FALSE PARENT_SCOPE)
    endif()
endfunction()

find_program(kest_git_program git)
if(kest_git_program)
    # Only the sources' own checkout counts, not one that happens to hold the folder.
    kest_git(top rev-parse --show-toplevel)
    set(own_checkout FALSE)
    if(top_OK)
        file(REAL_PATH "${top}" top)
        file(REAL_PATH "${SOURCE_DIR}" sources)
        if(top STREQUAL sources)
            set(own_checkout TRUE)
        endif()
    endif()
    if(own_checkout)
        kest_git(head rev-parse --verify --quiet HEAD)
    endif()
    if(own_checkout AND head_OK AND head MATCHES "^[0-9a-f]+$")
        # A fixed length, so that every clone of the commit writes the same text.
        string(SUBSTRING "${head}" 0 12 KEST_VERSION_COMMIT)
        # The nearest tag of the form vMAJOR.MINOR.PATCH; tags such as v1.2.3-rc1 or v1.2 are
        # passed over.
        kest_git(described describe --tags --long --match "v[0-9]*.[0-9]*.[0-9]*"
            --exclude "v*[!0-9.]*" --exclude "*.*.*.*" --exclude "*..*" --exclude "*." HEAD)
        if(described_OK)
            if(described MATCHES "^v([0-9]+)\\.([0-9]+)\\.([0-9]+)-([0-9]+)-g[0-9a-f]+$")
                set(fields ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
                foreach(field IN LISTS fields)
                    if(field GREATER kest_field_limit)
                        message(FATAL_ERROR "kest_version.cmake: the version of \"${described}\" "
                            "(tag, then commits since it) has a field above ${kest_field_limit}, "
                            "more than a Windows version resource holds")
                    endif()
                endforeach()
                # Leading zeros go: v01.2.3 is 1.2.3.
                math(EXPR KEST_VERSION_MAJOR "${CMAKE_MATCH_1}")
                math(EXPR KEST_VERSION_MINOR "${CMAKE_MATCH_2}")
                math(EXPR KEST_VERSION_PATCH "${CMAKE_MATCH_3}")
                math(EXPR KEST_VERSION_BUILD "${CMAKE_MATCH_4}")
                set(tagged TRUE)
            else()
                message(WARNING "kest_version.cmake: the tag in \"${described}\" is not of the "
                    "form vMAJOR.MINOR.PATCH; the version is 0.0.0.0")
            endif()
        endif()
        # Tracked files that differ from the commit (untracked ones are not the sources).
        kest_git(differences diff --quiet HEAD --)
        if(differences_RESULT EQUAL 1)
            set(modified TRUE)
        endif()
    endif()
endif()

set(KEST_VERSION_TEXT
    "${KEST_VERSION_MAJOR}.${KEST_VERSION_MINOR}.${KEST_VERSION_PATCH}.${KEST_VERSION_BUILD}")
set(KEST_VERSION_SOURCE "commit ${KEST_VERSION_COMMIT}")
if(modified)
    string(APPEND KEST_VERSION_SOURCE " with uncommitted changes")
endif()
if(NOT tagged)
    set(KEST_VERSION_SOURCE "untagged build, ${KEST_VERSION_SOURCE}")
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
