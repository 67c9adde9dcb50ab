# Cross build for x86_64 Windows with Debian's clang against the MinGW-w64 headers and libraries:
# a second compiler for the Windows code, so that what one compiler lets through the other finds.
# clang compiles; the MinGW g++ links, because clang's own link line puts winpthread before
# libgcc_eh and a static link then misses symbols.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(kest_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${kest_mingw})
set(CMAKE_CXX_COMPILER_TARGET ${kest_mingw})
set(CMAKE_RC_COMPILER ${kest_mingw}-windres)
set(CMAKE_AR ${kest_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${kest_mingw}-ranlib CACHE FILEPATH "")
# The delay-load import libraries need GNU dlltool (llvm-dlltool makes no delay libraries).
set(CMAKE_DLLTOOL ${kest_mingw}-dlltool CACHE FILEPATH "")
set(CMAKE_NM ${kest_mingw}-nm CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${kest_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)

# The same posix-thread C++ library as the GCC build. clang does not find its headers by itself,
# because Debian keeps them in a folder named after the thread model ("12-posix").
set(KEST_MINGW_GXX ${kest_mingw}-g++-posix)
execute_process(COMMAND ${KEST_MINGW_GXX} -dumpversion
    OUTPUT_VARIABLE kest_gxx_version OUTPUT_STRIP_TRAILING_WHITESPACE)
set(kest_cxx_headers /usr/lib/gcc/${kest_mingw}/${kest_gxx_version}/include/c++)
if(NOT EXISTS ${kest_cxx_headers}/${kest_mingw})
    message(FATAL_ERROR "MinGW-w64 C++ headers not found at ${kest_cxx_headers} "
        "(is ${KEST_MINGW_GXX} installed? scripts/deps installs it)")
endif()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${kest_cxx_headers} ${kest_cxx_headers}/${kest_mingw})

set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/mingw-clang-link-rules.cmake)
