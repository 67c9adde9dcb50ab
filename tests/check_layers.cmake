# Checks that the program's includes keep to its layers: a source under src/<layer>/ includes
# only headers of its own layer and of the layers below it.
#
#   cmake -DSOURCE_DIR=<project>/src -P check_layers.cmake

cmake_minimum_required(VERSION 3.25)

set(layers platform text paths script transaction run app)
set(allowed_platform platform)
set(allowed_text platform text)
set(allowed_paths platform text paths)
set(allowed_script platform text paths script)
set(allowed_transaction platform text paths transaction)
set(allowed_run platform text paths script transaction run)
set(allowed_app platform text paths script transaction run app)

set(violations "")
foreach(layer IN LISTS layers)
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"/]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" target "${line}")
            if(NOT target IN_LIST allowed_${layer})
                file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
                string(APPEND violations "  ${name}: ${line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "includes that reach up a layer "
        "(platform <- text <- paths <- script/transaction <- run <- app):\n${violations}")
endif()
