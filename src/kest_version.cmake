# Writes the program's version header from the sources' VERSION file and their git history:
#   cmake -DSOURCE_DIR=<sources> -DTEMPLATE=<kest_version.h.in> -DOUTPUT=<header> -P kest_version.cmake
#
# The version is MAJOR.MINOR.PATCH.BUILD. The newest tag vMAJOR.MINOR.PATCH reachable from HEAD
# gives the first three numbers, and BUILD counts the commits since that tag. Without such a tag,
# the file VERSION at the top of the sources (one line, MAJOR.MINOR.PATCH) gives them, and BUILD
# counts the commits since the one that last changed VERSION (0 while VERSION has changes that are
# not committed). The first 12 digits of the commit's hash name the sources; " with uncommitted
# changes" follows when tracked files differ from the commit. Without git, or outside a git
# checkout, the version is VERSION's with BUILD 0 and the commit is "unknown". A missing or
# malformed VERSION stops the build: no build says 0.0.0.0. Nothing here reads the clock, so two
# builds of one commit write the same header. The header is rewritten only when its text changes,
# so an unchanged version rebuilds nothing.
cmake_minimum_required(VERSION 3.25)
foreach(input SOURCE_DIR TEMPLATE OUTPUT)
    if(NOT DEFINED ${input})
        message(FATAL_ERROR "kest_version.cmake: -D${input}=... is required")
    endif()
endforeach()

# A version resource holds each field in 16 bits.
set(kest_field_limit 65535)

# Stops the build when a field of the version <what> comes to is above what a resource holds.
function(kest_check_fields what)
    foreach(field IN LISTS ARGN)
        if(field GREATER kest_field_limit)
            message(FATAL_ERROR "kest_version.cmake: the version of ${what} has a field above "
                "${kest_field_limit}, more than a Windows version resource holds")
        endif()
    endforeach()
endfunction()

# The base version, from VERSION.
set(version_file "${SOURCE_DIR}/VERSION")
if(NOT EXISTS "${version_file}" OR IS_DIRECTORY "${version_file}")
    message(FATAL_ERROR "kest_version.cmake: ${version_file} is missing; it holds the base "
        "version, MAJOR.MINOR.PATCH (for example 1.0.0)")
endif()
file(READ "${version_file}" base_version)
string(REGEX REPLACE "\r?\n$" "" base_version "${base_version}")
if(NOT base_version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "kest_version.cmake: ${version_file} holds \"${base_version}\"; it must "
        "hold one line MAJOR.MINOR.PATCH, such as 1.0.0")
endif()
kest_check_fields("VERSION (\"${base_version}\")" ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}
    ${CMAKE_MATCH_3})
# Leading zeros go: 01.2.3 is 1.2.3.
math(EXPR KEST_VERSION_MAJOR "${CMAKE_MATCH_1}")
math(EXPR KEST_VERSION_MINOR "${CMAKE_MATCH_2}")
math(EXPR KEST_VERSION_PATCH "${CMAKE_MATCH_3}")
if(KEST_VERSION_MAJOR EQUAL 0 AND KEST_VERSION_MINOR EQUAL 0 AND KEST_VERSION_PATCH EQUAL 0)
    message(FATAL_ERROR "kest_version.cmake: ${version_file} holds 0.0.0, which names no "
        "version; start at 1.0.0 (or 0.1.0)")
endif()
set(KEST_VERSION_BUILD 0)
set(KEST_VERSION_COMMIT unknown)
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
        if(described_OK AND
            described MATCHES "^v([0-9]+)\\.([0-9]+)\\.([0-9]+)-([0-9]+)-g[0-9a-f]+$")
            kest_check_fields("\"${described}\" (tag, then commits since it)" ${CMAKE_MATCH_1}
                ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
            math(EXPR KEST_VERSION_MAJOR "${CMAKE_MATCH_1}")
            math(EXPR KEST_VERSION_MINOR "${CMAKE_MATCH_2}")
            math(EXPR KEST_VERSION_PATCH "${CMAKE_MATCH_3}")
            math(EXPR KEST_VERSION_BUILD "${CMAKE_MATCH_4}")
        else()
            if(described_OK)
                message(WARNING "kest_version.cmake: the tag in \"${described}\" is not of the "
                    "form vMAJOR.MINOR.PATCH; the version comes from VERSION")
            endif()
            # The commits since the one that last changed VERSION; none while VERSION itself has
            # changes that are not committed, or is not committed at all.
            kest_git(version_changed diff --quiet HEAD -- VERSION)
            kest_git(version_commit log -1 --format=%H HEAD -- VERSION)
            if(version_changed_RESULT EQUAL 0 AND version_commit_OK AND
                version_commit MATCHES "^[0-9a-f]+$")
                kest_git(since rev-list --count ${version_commit}..HEAD)
                if(since_OK AND since MATCHES "^[0-9]+$")
                    kest_check_fields("VERSION (\"${base_version}\"), then ${since} commits"
                        ${since})
                    set(KEST_VERSION_BUILD ${since})
                endif()
            endif()
            # A shallow clone holds only some of the commits: the count stops where it does.
            kest_git(shallow rev-parse --is-shallow-repository)
            if(shallow STREQUAL "true")
                message(WARNING "kest_version.cmake: a shallow clone counts only the commits it "
                    "holds since VERSION changed (${KEST_VERSION_BUILD}); fetch the history "
                    "(git fetch --unshallow) or a release tag for the real build number")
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
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
