# The Qt editor. One library holds the window logic; the program and the GUI
# tests link it.
add_library(tessane_gui STATIC
    # main window, message boxes, modal interaction
    tessane_main.h tessane_main.cpp
    main_window_look.h main_window_look.cpp
    comment_memo.h
    comment_codec.h comment_codec.cpp
    file_filters.h file_filters.cpp
    settings.h settings.cpp
    command_line.h command_line.cpp
    interface_language.h interface_language.cpp
    Mbox_res.h Mbox_res.cpp
    modal_ui.h modal_ui.cpp
    resources/tessane_main.ui
    # plug-in dialogs: the UI handler for plug-ins, the plug-in information dialog
    qt_ui_handler.h qt_ui_handler.cpp
    host/tessane_plug.h host/tessane_plug.cpp resources/tessane_plug.ui
)
set_target_properties(tessane_gui PROPERTIES
    AUTOMOC ON
    AUTOUIC ON
    AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR}/resources)
target_include_directories(tessane_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/host)
target_link_libraries(tessane_gui PUBLIC Qt6::Widgets tessane_host tessane_messages PRIVATE tessane_version)

# The tool-bar icons and the program's icon, bundled as fallbacks for desktops
# without an icon theme.
file(GLOB TESSANE_ICON_FILES RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/*.png)
if(TESSANE_ICON_FILES)
    qt_add_resources(tessane_gui "tessane_icons"
        PREFIX "/tessane"
        BASE resources
        FILES ${TESSANE_ICON_FILES})
endif()

# The forms are written in Japanese; tessane_en.qm translates them to English.
# It lies beside the program, where the program looks for it. The target
# tessane_gui_lupdate brings the .ts file up to date with the sources.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
set(TESSANE_TS_FILES ${CMAKE_CURRENT_SOURCE_DIR}/translations/tessane_en.ts)
set_source_files_properties(${TESSANE_TS_FILES} PROPERTIES OUTPUT_LOCATION ${TESSANE_BIN_DIR})
qt_add_lupdate(tessane_gui TS_FILES ${TESSANE_TS_FILES} OPTIONS -no-obsolete -locations none)
qt_add_lrelease(tessane_gui TS_FILES ${TESSANE_TS_FILES} QM_FILES_OUTPUT_VARIABLE TESSANE_QM_FILES)
set_property(GLOBAL PROPERTY TESSANE_TRANSLATIONS ${TESSANE_QM_FILES}) # installed beside the program

add_executable(tessane main.cpp)
target_link_libraries(tessane PRIVATE tessane_gui)
