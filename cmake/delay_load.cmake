# Delay-loaded system DLLs for the MinGW build: a DLL linked through one of these import libraries
# is loaded on the first call into it, not at start-up. The libraries are made at configure time
# from the toolchain's own import library (its function names, for the same architecture) with
# `dlltool --output-delaylib`; the program links the delay-load helper of the MinGW runtime.
#
#   kest_delay_import_library(<dll base name> <result variable>)
#       sets <result variable> to the path of lib<name>_delay.a, to be linked in place of <name>.

function(kest_delay_import_library name result)
    if(NOT CMAKE_DLLTOOL OR NOT CMAKE_NM)
        message(FATAL_ERROR "delay-loading ${name}.dll needs dlltool and nm of the toolchain")
    endif()
    find_library(KEST_IMPORT_LIB_${name} NAMES lib${name}.a REQUIRED NO_CACHE)
    set(import_lib ${KEST_IMPORT_LIB_${name}})
    set(out_dir ${CMAKE_BINARY_DIR}/delayimp)
    set(def_file ${out_dir}/${name}.def)
    set(delay_lib ${out_dir}/lib${name}_delay.a)
    file(MAKE_DIRECTORY ${out_dir})

    # The functions the import library offers: its "T" symbols (the call thunks). On i686 these
    # carry the C prefix "_" (and "@n" for stdcall), which the .def file leaves out.
    execute_process(COMMAND ${CMAKE_NM} --defined-only ${import_lib}
        OUTPUT_VARIABLE symbols RESULT_VARIABLE nm_result ERROR_QUIET)
    if(NOT nm_result EQUAL 0)
        message(FATAL_ERROR "cannot read the symbols of ${import_lib}")
    endif()
    string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" thunks "${symbols}")
    set(exports "")
    foreach(thunk IN LISTS thunks)
        string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" symbol "${thunk}")
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            string(REGEX REPLACE "^_" "" symbol "${symbol}")
        endif()
        string(APPEND exports "    ${symbol}\n")
    endforeach()
    if(exports STREQUAL "")
        message(FATAL_ERROR "no functions found in ${import_lib}")
    endif()
    file(WRITE ${def_file}.new "LIBRARY ${name}.dll\nEXPORTS\n${exports}")
    file(COPY_FILE ${def_file}.new ${def_file} ONLY_IF_DIFFERENT)
    file(REMOVE ${def_file}.new)

    # i686: the DLL exports the stdcall names without their "@n".
    set(kill_at "")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(kill_at --kill-at)
    endif()
    if(NOT EXISTS ${delay_lib} OR ${def_file} IS_NEWER_THAN ${delay_lib})
        execute_process(COMMAND ${CMAKE_DLLTOOL} ${kill_at} --def ${def_file}
                --dllname ${name}.dll --output-delaylib ${delay_lib}
            RESULT_VARIABLE dlltool_result ERROR_VARIABLE dlltool_errors)
        if(NOT dlltool_result EQUAL 0)
            message(FATAL_ERROR "dlltool failed for ${name}.dll: ${dlltool_errors}")
        endif()
    endif()
    set(${result} ${delay_lib} PARENT_SCOPE)
endfunction()
