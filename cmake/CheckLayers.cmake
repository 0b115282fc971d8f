# SPDX-License-Identifier: GPL-3.0-or-later
# The layer order, held to by the build.
#
# Included by src/CMakeLists.txt once the targets are made, it stops the
# configuration when a core layer's target links, directly or through another
# target, a layer above it or a Qt library.
#
# Run as a script (cmake -DKORVANT_SOURCE_DIR=... -P CheckLayers.cmake, the
# test "layer_order"), it reads every source file under src/ and fails on an
# #include "<folder>/..." of a folder above the file's own layer.

include(${CMAKE_CURRENT_LIST_DIR}/KorvantLayers.cmake)

# The targets that target links, directly or through others, into out.
function(korvant_linked_targets out target)
    set(seen)
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(type ${current} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link ${links})
            if(NOT link IN_LIST seen)
                list(APPEND seen ${link})
                list(APPEND queue ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    set(problems "")
    foreach(layer ${KORVANT_ALL_LAYERS})
        list(FIND KORVANT_ALL_LAYERS ${layer} rank)
        file(GLOB_RECURSE files ${KORVANT_SOURCE_DIR}/src/${layer}/*.cpp
             ${KORVANT_SOURCE_DIR}/src/${layer}/*.h)
        foreach(file ${files})
            file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[A-Za-z_]+/")
            foreach(line ${includes})
                string(REGEX REPLACE "^[^\"]*\"([A-Za-z_]+)/.*$" "\\1" folder "${line}")
                list(FIND KORVANT_ALL_LAYERS ${folder} folder_rank)
                if(folder_rank GREATER rank)
                    file(RELATIVE_PATH name ${KORVANT_SOURCE_DIR} ${file})
                    string(APPEND problems "${name}: ${layer} includes ${folder}/, a layer above it\n")
                endif()
            endforeach()
        endforeach()
    endforeach()
    if(problems)
        message(FATAL_ERROR "Includes against the layer order "
                "(cmake/KorvantLayers.cmake):\n${problems}")
    endif()
    message(STATUS "Every include follows the layer order")
else()
    foreach(layer ${KORVANT_CORE_LAYERS})
        list(FIND KORVANT_ALL_LAYERS ${layer} rank)
        korvant_linked_targets(linked korvant_${layer})
        foreach(link ${linked})
            if(link MATCHES "^Qt[0-9]*::")
                message(FATAL_ERROR "korvant_${layer} links ${link}: the core links no Qt")
            endif()
            if(link MATCHES "^korvant_(.+)$")
                list(FIND KORVANT_ALL_LAYERS ${CMAKE_MATCH_1} link_rank)
                if(NOT link_rank LESS rank)
                    message(FATAL_ERROR "korvant_${layer} links ${link}, a layer at or above it "
                            "(cmake/KorvantLayers.cmake)")
                endif()
            endif()
        endforeach()
    endforeach()
endif()
