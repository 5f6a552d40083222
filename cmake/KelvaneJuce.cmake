# Every JUCE compile of the project (the deliverables', the tests', the host tests') reads JUCE's
# modules from a copy of Debian's in the build folder, with the fixes in cmake/juce-patches
# applied; Debian's own files stay as they are. The copy is remade when a patch changes.
function(kelvane_use_patched_juce_modules)
    set(copy ${CMAKE_BINARY_DIR}/juce-modules)
    file(GLOB patches ${PROJECT_SOURCE_DIR}/cmake/juce-patches/*.patch)
    list(SORT patches)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    set(made_from "${JUCE_MODULES_DIR} ${JUCE_VERSION}")
    foreach(patch IN LISTS patches)
        file(SHA256 ${patch} hash)
        string(APPEND made_from " ${hash}")
    endforeach()
    set(stamp ${copy}/.made-from)
    set(present "")
    if(EXISTS ${stamp})
        file(READ ${stamp} present)
    endif()
    if(NOT present STREQUAL made_from)
        find_program(KELVANE_PATCH patch REQUIRED)
        file(REMOVE_RECURSE ${copy})
        file(COPY ${JUCE_MODULES_DIR}/ DESTINATION ${copy})
        foreach(patch IN LISTS patches)
            execute_process(COMMAND ${KELVANE_PATCH} --batch --forward -p1 -i ${patch}
                WORKING_DIRECTORY ${copy} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
            if(failed)
                file(REMOVE_RECURSE ${copy})
                message(FATAL_ERROR "${patch} does not apply to JUCE ${JUCE_VERSION} in ${JUCE_MODULES_DIR}:\n${output}")
            endif()
        endforeach()
        file(WRITE ${stamp} "${made_from}")
    endif()

    # JUCE's module targets name their sources and include folders by path: point them at the copy.
    get_directory_property(targets DIRECTORY ${PROJECT_SOURCE_DIR} BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        if(NOT target MATCHES "^juce_")
            continue()
        endif()
        foreach(property INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_JUCE_MODULE_PATH
                         INTERFACE_JUCE_MODULE_SOURCES INTERFACE_JUCE_MODULE_HEADERS)
            get_target_property(value ${target} ${property})
            if(value)
                string(REPLACE "${JUCE_MODULES_DIR}" "${copy}" value "${value}")
                set_target_properties(${target} PROPERTIES ${property} "${value}")
            endif()
        endforeach()
    endforeach()
endfunction()

kelvane_use_patched_juce_modules()

# JUCE's modules compiled once into a static library; their include paths and
# definitions are re-exported so that every consumer sees the same configuration.
function(kelvane_add_juce_library name)
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_formats
            juce::juce_audio_processors
            juce::juce_audio_devices
            juce::juce_dsp
            juce::juce_gui_extra
        PUBLIC
            juce::juce_recommended_config_flags
            PkgConfig::KELVANE_CODECS
            juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_compile_definitions(${name}
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_USE_MP3AUDIOFORMAT=1
            JUCE_USE_FLAC=1
            JUCE_USE_OGGVORBIS=1
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_VST3_CAN_REPLACE_VST2=0
            JUCE_MODAL_LOOPS_PERMITTED=1
            JUCE_STRICT_REFCOUNTEDPOINTER=1
            ${ARGN}
        INTERFACE
            $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name}
        INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

kelvane_add_juce_library(kelvane_juce)
