# pf_ui: the application framework and the Qt platform layer. Only the files
# ending in _qt include Qt headers.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network DBus)
find_package(Freetype REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
find_path(FREEIMAGE_INCLUDE_DIR FreeImage.h REQUIRED)
find_library(FREEIMAGE_LIBRARY freeimage REQUIRED)

add_library(pf_ui STATIC)
target_include_directories(pf_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(pf_ui SYSTEM PRIVATE ${FREEIMAGE_INCLUDE_DIR})
target_sources(pf_ui PRIVATE
  pf_alert_qt.cpp
  pf_app.cpp
  pf_app_panels_qt.cpp
  pf_app_prefs.cpp
  pf_app_qt.cpp
  pf_app_resourceimages.cpp
  pf_app_strings.cpp
  pf_appdelegate.cpp
  pf_cocoaapplication_qt.cpp
  pf_cursor.cpp
  pf_dockprogress_qt.cpp
  pf_documenthandover_qt.cpp
  pf_dragdata.cpp
  pf_keybinding.cpp
  pf_keybindingmanager.cpp
  pf_keybindingmanager_files.cpp
  pf_keytranslation_qt.cpp
  pf_mainthreadhandoff_qt.cpp
  pf_platformimage_qt.cpp
  pf_processentry_qt.cpp
  pf_progresswnd_qt.cpp
  pf_savedialog_qt.cpp
  pf_wnd.cpp
)
set(ZAVO_VERSION_STRING "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0")
target_compile_definitions(pf_ui PRIVATE
  ZAVO_VERSION_STRING="${ZAVO_VERSION_STRING}"
  ZAVO_SOURCE_RESOURCES="${PROJECT_SOURCE_DIR}/resources")
set_target_properties(pf_ui PROPERTIES AUTOMOC OFF)
target_link_libraries(pf_ui
  PUBLIC pf pf_media
  PRIVATE Qt6::Widgets Qt6::Gui Qt6::Core Qt6::Network Qt6::DBus Freetype::Freetype
          PkgConfig::PORTAUDIO ${FREEIMAGE_LIBRARY})
