# tessane_static_cxx_runtime(TARGET)
# Links the C++ runtime into TARGET and hides it there. The platform library,
# the plug-ins and the command-line tool speak C to each other, so each may
# carry its own copy; a short run of tessane-cli then starts without loading
# and relocating the shared runtime. Sanitizer builds keep the shared one:
# their runtime replaces its allocator.
function(tessane_static_cxx_runtime target)
    if(NOT TESSANE_SANITIZE AND NOT TESSANE_FUZZ)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL)
    endif()
endfunction()

# tessane_add_plugin(NAME SOURCES...)
# A comment plug-in is a MODULE library named NAME.cpi (no lib prefix) that
# exports exactly the five interface functions; everything else is hidden by
# the version script. Plug-ins made under plugins/ ship with the program: they
# are collected in the global property TESSANE_PLUGINS, which the install
# rules read (the test fixtures made elsewhere stay out of it).
function(tessane_add_plugin name)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        SUFFIX ".cpi"
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${PROJECT_SOURCE_DIR}/interface/cpi1.map)
    target_link_options(${name} PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/interface/cpi1.map)
    if(NOT TESSANE_SANITIZE AND NOT TESSANE_FUZZ)
        # ASan's runtime lives in the executable, so -z defs cannot hold there.
        target_link_options(${name} PRIVATE -Wl,-z,defs)
    endif()
    target_link_libraries(${name} PRIVATE tessane_interface tessane_platform)
    tessane_static_cxx_runtime(${name})
    cmake_path(IS_PREFIX TESSANE_SHIPPED_PLUGIN_DIR "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE shipped)
    if(shipped)
        set_property(GLOBAL APPEND PROPERTY TESSANE_PLUGINS ${name})
    endif()
endfunction()

set(TESSANE_SHIPPED_PLUGIN_DIR ${PROJECT_SOURCE_DIR}/plugins)
