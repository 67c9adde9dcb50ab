# Link rules of the clang MinGW build (cmake/mingw-clang-x86_64.cmake): the objects that clang
# compiled are linked by the MinGW g++, which orders the static runtime libraries correctly.
foreach(lang C CXX)
    foreach(rule LINK_EXECUTABLE CREATE_SHARED_LIBRARY CREATE_SHARED_MODULE)
        string(REPLACE "<CMAKE_${lang}_COMPILER>" "${KEST_MINGW_GXX}"
            CMAKE_${lang}_${rule} "${CMAKE_${lang}_${rule}}")
    endforeach()
endforeach()
