# Runs kestscript once and checks its exit code, standard output (a regular expression, or
# "file:PATH" for an exact byte comparison) and standard error (a regular expression).
# INPUT: a file for standard input. WORK: a folder made afresh, holding the files MAKE_FILES
# names, to run in.
set(command ${TOOL} ${ARGS})
if(EMULATOR)
    set(command ${EMULATOR} ${command})
endif()
set(extra "")
if(INPUT)
    list(APPEND extra INPUT_FILE ${INPUT})
endif()
if(WORK)
    file(REMOVE_RECURSE ${WORK})
    file(MAKE_DIRECTORY ${WORK})
    foreach(name IN LISTS MAKE_FILES)
        file(WRITE ${WORK}/${name} "contents of ${name}")
    endforeach()
    list(APPEND extra WORKING_DIRECTORY ${WORK})
endif()
execute_process(COMMAND ${command}
    ${extra}
    RESULT_VARIABLE exit_code
    OUTPUT_FILE ${OUT_FILE}
    ERROR_VARIABLE err)
file(READ ${OUT_FILE} out)
set(failed "")
if(NOT exit_code STREQUAL EXIT_CODE)
    string(APPEND failed "exit code ${exit_code}, expected ${EXIT_CODE}\n")
endif()
if(EXPECTED_OUT MATCHES "^file:(.*)$")
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CMAKE_MATCH_1} ${OUT_FILE}
        RESULT_VARIABLE different)
    if(different)
        string(APPEND failed "standard output differs from ${CMAKE_MATCH_1}\n")
    endif()
elseif(NOT out MATCHES "${EXPECTED_OUT}")
    string(APPEND failed "standard output does not match \"${EXPECTED_OUT}\"\n")
endif()
if(NOT err MATCHES "${EXPECTED_ERR}")
    string(APPEND failed "standard error does not match \"${EXPECTED_ERR}\"\n")
endif()
if(failed)
    message(FATAL_ERROR "kestscript ${ARGS}\n${failed}--- stdout:\n${out}\n--- stderr:\n${err}")
endif()
