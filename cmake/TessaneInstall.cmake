# Install rules. The programs, their platform library and every shipped
# plug-in lie together in lib/tessane/: the programs find their plug-ins and
# "tessane.ini" beside themselves. bin/ holds links to the programs.
include(GNUInstallDirs)

set(TESSANE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/tessane)
set(TESSANE_RELEASE_DATE 2026-12-13)
set(TESSANE_APP_ID org.tessane.tessane)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)

# A relative link in bin/ to a program in the install directory.
function(tessane_install_bin_link program)
    install(CODE "
        set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${bin_dir}\")
        file(RELATIVE_PATH target \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
            \"\${CMAKE_INSTALL_PREFIX}/${TESSANE_INSTALL_DIR}/${program}\")
        message(STATUS \"Installing: \${bin_dir}/${program} -> \${target}\")
        file(CREATE_LINK \"\${target}\" \"\${bin_dir}/${program}\" SYMBOLIC)")
endfunction()

set(programs)
foreach(program tessane tessane-cli)
    if(TARGET ${program})
        list(APPEND programs ${program})
    endif()
endforeach()
install(TARGETS ${programs} tessane_platform
    RUNTIME DESTINATION ${TESSANE_INSTALL_DIR}
    LIBRARY DESTINATION ${TESSANE_INSTALL_DIR})
foreach(program IN LISTS programs)
    tessane_install_bin_link(${program})
endforeach()

get_property(plugins GLOBAL PROPERTY TESSANE_PLUGINS)
if(plugins)
    install(TARGETS ${plugins} LIBRARY DESTINATION ${TESSANE_INSTALL_DIR})
endif()

# Manual pages: the hand-written roff gets the version and date, then is
# compressed as Debian's manual directories expect.
set(manual_pages tessane-cli.1)
if(TARGET tessane)
    list(APPEND manual_pages tessane.1)
endif()
set(TESSANE_MANUAL_DATE ${TESSANE_RELEASE_DATE})
set(TESSANE_MANUAL_PROGRAM_DIR /usr/lib/tessane)
set(compressed_manuals)
foreach(page IN LISTS manual_pages)
    configure_file(${packaging_dir}/${page}.in ${packaging_out}/${page} @ONLY)
    add_custom_command(OUTPUT ${packaging_out}/${page}.gz
        COMMAND gzip -9 -n -f -k ${page}
        DEPENDS ${packaging_out}/${page}
        WORKING_DIRECTORY ${packaging_out}
        COMMENT "Compressing the manual page ${page}")
    list(APPEND compressed_manuals ${packaging_out}/${page}.gz)
endforeach()
add_custom_target(tessane_manuals ALL DEPENDS ${compressed_manuals})
install(FILES ${compressed_manuals} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${packaging_dir}/tessane-cli.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME tessane-cli)

if(TARGET tessane)
    # The forms' translations, where the program looks for them.
    get_property(translations GLOBAL PROPERTY TESSANE_TRANSLATIONS)
    install(FILES ${translations} DESTINATION ${TESSANE_INSTALL_DIR})
    install(FILES app/resources/tessane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    configure_file(${packaging_dir}/${TESSANE_APP_ID}.metainfo.xml.in
        ${packaging_out}/${TESSANE_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${packaging_out}/${TESSANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # The program's icon as drawn and in every rendered size
    # (app/resources/icons/make_icons.sh).
    set(icon_dir ${PROJECT_SOURCE_DIR}/app/resources/icons)
    install(FILES ${icon_dir}/tessane.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    file(GLOB icons ${icon_dir}/tessane-*.png)
    foreach(icon IN LISTS icons)
        string(REGEX MATCH "tessane-([0-9]+)\\.png$" unused ${icon})
        install(FILES ${icon} RENAME tessane.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${CMAKE_MATCH_1}x${CMAKE_MATCH_1}/apps)
    endforeach()
endif()
