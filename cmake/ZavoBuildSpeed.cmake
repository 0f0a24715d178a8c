# Build time: precompiled headers for every C++ target and unity builds for the
# libraries and the test suites, applied to all targets at once from the
# top-level CMakeLists (zavo_speed_up_build() after the last add_subdirectory),
# so that the folders' own CMakeLists stay plain lists of sources.
#
# Most of a translation unit's time goes into the same headers: the standard
# library (C++20's <algorithm>, <memory> and <functional> alone are some 60,000
# lines), GoogleTest in the suites and Qt in the GUI suites. Each library
# precompiles them once; the executables reuse one of a few shared headers made
# with their own flags (GCC takes a precompiled header only where the flags
# match, and otherwise reads the text: slower, never wrong).
#
# Both switch off for a check of the includes: a file that forgets one of its
# standard includes compiles only as long as a header or a neighbour in its
# batch brings it along.
option(ZAVO_PRECOMPILED_HEADERS "Precompile the common headers" ON)
option(ZAVO_UNITY_BUILD "Compile the libraries' and the test suites' sources in batches" ON)
set(ZAVO_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")

# Some two hundred programs (the suites, benchmarks and fuzz harnesses) each link
# the static libraries of the whole application: lld links them in a fraction of
# the default linker's time.
find_program(ZAVO_LLD ld.lld)
if(ZAVO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The standard headers that nearly every file includes, directly or through our
# headers.
set(ZAVO_PCH_STANDARD
  <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view>
  <unordered_map> <unordered_set> <utility> <vector>)
set(ZAVO_PCH_TEST ${ZAVO_PCH_STANDARD} <gtest/gtest.h> <gmock/gmock.h>)
# What the GUI harness (pf_qtapplication_fixture.h) and most GUI tests include.
set(ZAVO_PCH_GUI_TEST ${ZAVO_PCH_TEST} <QApplication> <QFileDialog> <QImage> <QPoint> <QWidget>)

# Test sources that name things as Qt's keyword macros do (`slots`), compiled
# without the GUI suites' header and outside batches.
set(ZAVO_GUI_PCH_EXCLUDED tests/Shared/LibZavo/lib_zavo/vector/meshtestsupport.cpp)

# The libraries built in batches, and the sources that cannot share a batch with
# their neighbours (they define the same names in file scope).
set(ZAVO_UNITY_LIBRARIES archive fbx pf pf_gl pf_media pf_zip zavo_model)
set(ZAVO_UNITY_EXCLUDED
  Shared/LibZavo/lib_zavo/channels/animchannel.cpp
  Shared/LibZavo/lib_zavo/channels/animchannel_json.cpp
  Shared/LibZavo/lib_zavo/channels/animcolor.cpp
  Shared/LibZavo/lib_zavo/channels/animstring.cpp
  Shared/LibZavo/lib_zavo/channels/animval.cpp
  Shared/LibZavo/lib_zavo/channels/animvec2.cpp
  Shared/LibZavo/lib_zavo/channels/animvec3.cpp
  Shared/LibZavo/lib_zavo/channels/interpsetting.cpp
  Shared/LibZavo/lib_zavo/document/zavoactiondocument.cpp
  Shared/LibZavo/lib_zavo/document/zavodoc_html5.cpp
  Shared/LibZavo/lib_zavo/document/zavodoc_save.cpp
  Shared/LibZavo/lib_zavo/document/zavodoccontroller_save.cpp
  Shared/LibZavo/lib_zavo/document/zavoglobals_media.cpp
  Shared/LibZavo/lib_zavo/effects/ss_gradient2.cpp
  Shared/LibZavo/lib_zavo/effects/ss_shaded.cpp
  Shared/LibZavo/lib_zavo/effects/ss_shadow.cpp
  Shared/LibZavo/lib_zavo/effects/ss_soft.cpp
  Shared/LibZavo/lib_zavo/effects/ss_spots.cpp
  Shared/LibZavo/lib_zavo/effects/ss_texture2.cpp
  Shared/LibZavo/lib_zavo/effects/ss_vertexgradient.cpp
  Shared/LibZavo/lib_zavo/export/exportqueueprofile.cpp
  Shared/LibZavo/lib_zavo/export/exportqueueprofileitem.cpp
  Shared/LibZavo/lib_zavo/export/zavofbxexportjob.cpp
  Shared/LibZavo/lib_zavo/layers/audio/audiolayer.cpp
  Shared/LibZavo/lib_zavo/layers/base/zavolayer_animation.cpp
  Shared/LibZavo/lib_zavo/layers/base/zavolayer_cameraalignment.cpp
  Shared/LibZavo/lib_zavo/layers/base/zavolayer_fbx.cpp
  Shared/LibZavo/lib_zavo/layers/bone/bonelayer_draw.cpp
  Shared/LibZavo/lib_zavo/layers/bone/bonelayer_physics.cpp
  Shared/LibZavo/lib_zavo/layers/group/groupcontactlistener.cpp
  Shared/LibZavo/lib_zavo/layers/group/grouplayer_legacysave.cpp
  Shared/LibZavo/lib_zavo/layers/image/imagelayer_fbx.cpp
  Shared/LibZavo/lib_zavo/layers/image/imagelayer_files.cpp
  Shared/LibZavo/lib_zavo/layers/image/imagelayer_load.cpp
  Shared/LibZavo/lib_zavo/layers/image/trackingpoint.cpp
  Shared/LibZavo/lib_zavo/layers/mesh3d/mesh3dlayer_storage.cpp
  Shared/LibZavo/lib_zavo/layers/particle/particlelayer_io.cpp
  Shared/LibZavo/lib_zavo/layers/patch/patchlayer.cpp
  Shared/LibZavo/lib_zavo/layers/patch/patchlayer_render.cpp
  Shared/LibZavo/lib_zavo/layers/switch/switchlayer.cpp
  Shared/LibZavo/lib_zavo/layers/switch/switchlayer_canvas.cpp
  Shared/LibZavo/lib_zavo/layers/switch/switchlayer_render.cpp
  Shared/LibZavo/lib_zavo/layers/text/svgparser.cpp
  Shared/LibZavo/lib_zavo/layers/text/svgpath.cpp
  Shared/LibZavo/lib_zavo/layers/text/svgstyle.cpp
  Shared/LibZavo/lib_zavo/layers/text/textlayer_draw.cpp
  Shared/LibZavo/lib_zavo/layers/text/textlayer_export.cpp
  Shared/LibZavo/lib_zavo/layers/text/textlayer_io.cpp
  Shared/LibZavo/lib_zavo/layers/text/textobj.cpp
  Shared/LibZavo/lib_zavo/layers/text/textobj_illustrator.cpp
  Shared/LibZavo/lib_zavo/layers/text/textobj_svg.cpp
  Shared/LibZavo/lib_zavo/layers/vector/meshlayer_drawshape.cpp
  Shared/LibZavo/lib_zavo/layers/vector/meshlayer_frame.cpp
  Shared/LibZavo/lib_zavo/layers/vector/meshlayer_renderstyle.cpp
  Shared/LibZavo/lib_zavo/layers/vector/meshlayer_strokes.cpp
  Shared/LibZavo/lib_zavo/mesh3d/m_mesh3d.cpp
  Shared/LibZavo/lib_zavo/render/zavorendersession.cpp
  Shared/LibZavo/lib_zavo/skeleton/m_bindingweights.cpp
  Shared/LibZavo/lib_zavo/skeleton/m_bone_storage.cpp
  Shared/LibZavo/lib_zavo/skeleton/m_skeleton_binding.cpp
  Shared/LibZavo/lib_zavo/skeleton/m_skeleton_dynamics.cpp
  Shared/LibZavo/lib_zavo/skeleton/m_skeleton_ik.cpp
  Shared/LibZavo/lib_zavo/skeleton/m_skeleton_pose.cpp
  Shared/LibZavo/lib_zavo/skeleton/m_skeleton_queries.cpp
  Shared/LibZavo/lib_zavo/skeleton/m_wind.cpp
  Shared/LibZavo/lib_zavo/vector/m_brushloader.cpp
  Shared/LibZavo/lib_zavo/vector/m_mesh_edit.cpp
  Shared/LibZavo/lib_zavo/vector/m_mesh_json.cpp
  Shared/LibZavo/lib_zavo/vector/m_mesh_select.cpp
  Shared/LibZavo/lib_zavo/vector/m_mesh_simplify.cpp
  Shared/LibZavo/lib_zavo/vector/m_shape.cpp
  Shared/LibZavo/lib_zavo/vector/m_shape_json.cpp
  Shared/PF/core/pf_stringlist.cpp
  Shared/PF/files/pf_fileop_linux.cpp
  Shared/PF/files/pf_iostream.cpp
  Shared/PF/files/pf_memstream.cpp
  Shared/PF/graphics/pf_graphics.cpp
  Shared/PF/graphics/pf_graphics_blit.cpp
  Shared/PF/graphics/pf_graphics_line.cpp
  Shared/PF/graphics/pf_graphics_primitives.cpp
  Shared/PF/graphics/pf_graphics_shape.cpp
  Shared/PF/graphics/pf_graphics_text.cpp
  Shared/PF/graphics/pf_raster.cpp
  Shared/PF/graphics/pf_raster3d.cpp
  Shared/PF/math/pf_vector3.cpp
  Shared/PF/pf_media/movies/ffmpegsoundencoder.cpp
  Shared/PF/pf_media/images/gifreader.cpp
  archive/bzip2/output.cpp
  archive/deflate/decompressor.cpp
  archive/ppmdi/decompressor.cpp
  archive/range/encoder.cpp
  archive/sha/digest.cpp
  archive/zip/output.cpp)

# The suites built in batches: the test programs below these folders. Most of a
# test file's time goes into the application's headers, which each file parses
# on its own; a batch parses them once.
set(ZAVO_UNITY_TEST_FOLDERS tests/app tests/Shared tests/scripting)
# Suites compiled file by file all the same. A batched suite registers its tests
# in another order, and the whole-suite run of the application's suite then has
# its key binding test after the document window tests, after which the keys it
# sends reach neither the text field nor the key bindings.
set(ZAVO_UNITY_SUITES_EXCLUDED zavo_app_tests)
# Test sources kept out of batches: they define the same names in file scope as
# a neighbour, or leave a macro or a `using namespace` behind that would change
# how the next file of their batch compiles. Taking one off the list forms the
# batches anew, so its new neighbours are checked by a full build.
set(ZAVO_UNITY_TEST_EXCLUDED
  tests/Shared/LibZavo/lib_zavo/channels/animbool_test.cpp
  tests/Shared/LibZavo/lib_zavo/channels/animchannel_test.cpp
  tests/Shared/LibZavo/lib_zavo/channels/animcolor_test.cpp
  tests/Shared/LibZavo/lib_zavo/channels/animstring_test.cpp
  tests/Shared/LibZavo/lib_zavo/channels/animval_test.cpp
  tests/Shared/LibZavo/lib_zavo/channels/animvec2_test.cpp
  tests/Shared/LibZavo/lib_zavo/channels/animvec3_test.cpp
  tests/Shared/LibZavo/lib_zavo/channels/channellegacytext_test.cpp
  tests/Shared/LibZavo/lib_zavo/channels/interpsetting_test.cpp
  tests/Shared/LibZavo/lib_zavo/document/zavodoc_html5sound_test.cpp
  tests/Shared/LibZavo/lib_zavo/document/zavodoc_legacy_test.cpp
  tests/Shared/LibZavo/lib_zavo/document/zavodoc_queries_test.cpp
  tests/Shared/LibZavo/lib_zavo/document/zavodoc_soundtrack_test.cpp
  tests/Shared/LibZavo/lib_zavo/document/zavodoc_storage_test.cpp
  tests/Shared/LibZavo/lib_zavo/document/zavodoccontroller_files_test.cpp
  tests/Shared/LibZavo/lib_zavo/document/zavodoccontroller_test.cpp
  tests/Shared/LibZavo/lib_zavo/document/zavodocsavefile_test.cpp
  tests/Shared/LibZavo/lib_zavo/effects/shapeeffect_texturegrid_test.cpp
  tests/Shared/LibZavo/lib_zavo/effects/shapestyle_base_test.cpp
  tests/Shared/LibZavo/lib_zavo/effects/shapestyle_fixture_test.cpp
  tests/Shared/LibZavo/lib_zavo/effects/shapestyle_forms_test.cpp
  tests/Shared/LibZavo/lib_zavo/effects/shapestyle_texture_test.cpp
  tests/Shared/LibZavo/lib_zavo/export/batchexportprofile_test.cpp
  tests/Shared/LibZavo/lib_zavo/export/exportqueueprofile_test.cpp
  tests/Shared/LibZavo/lib_zavo/export/renderoptionsconfig_test.cpp
  tests/Shared/LibZavo/lib_zavo/export/zavoaudioconverter_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/base/zavolayer_cache_gl_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/base/zavolayer_cache_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/base/zavolayer_export_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/base/zavolayer_fbx_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/base/zavolayer_fbxmesh_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/group/grouplayer_canvas_gl_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/group/grouplayer_canvas_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/image/imagelayer_fbx_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/image/imagelayer_psdlayer_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/image/imagelayer_render_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/mesh3d/mesh3dlayer_bones_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/patch/patchlayer_draw_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/switch/switchlayer_canvas_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/switch/switchlayer_render_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/text/textlayer_draw_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/text/textlayer_gl_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/text/textobj_illustrator_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/vector/meshlayer_3d_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/vector/meshlayer_draw_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/vector/meshlayer_effects_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/vector/meshlayer_physics_test.cpp
  tests/Shared/LibZavo/lib_zavo/layers/vector/meshlayer_render_test.cpp
  tests/Shared/LibZavo/lib_zavo/skeleton/m_skeleton_dynamics_test.cpp
  tests/Shared/LibZavo/lib_zavo/skeleton/m_skeleton_pose_test.cpp
  tests/Shared/LibZavo/lib_zavo/skeleton/m_skeleton_test.cpp
  tests/Shared/LibZavo/lib_zavo/triangulation/cdt_constraints_test.cpp
  tests/Shared/LibZavo/lib_zavo/triangulation/cdt_triangulation_test.cpp
  tests/Shared/LibZavo/lib_zavo/vector/m_mesh_edit_test.cpp
  tests/Shared/PF/core/pf_stringlist_test.cpp
  tests/Shared/PF/gl/pf_raster3d_gl_test.cpp
  tests/Shared/PF/graphics/pf_graphics_fill_test.cpp
  tests/Shared/PF/graphics/pf_graphics_test.cpp
  tests/Shared/PF/graphics/pf_imageops_dither_test.cpp
  tests/Shared/PF/graphics/pf_imageops_filters_test.cpp
  tests/Shared/PF/graphics/pf_imageops_test.cpp
  tests/Shared/PF/math/pf_vector3_test.cpp
  tests/Shared/PF/pf_media/gvavfoundation/gvavfoundationwriter_test.cpp
  tests/Shared/PF/pf_media/images/pf_pngwriter_test.cpp
  tests/Shared/PF/ui/dialogs/pf_progressdialog_test.cpp
  tests/Shared/PF/ui/menus/pf_menu_test.cpp
  tests/Shared/PF/ui/menus/pf_menubar_test.cpp
  tests/Shared/PF/ui/menus/pf_popupmenu_test.cpp
  tests/Shared/PF/ui/pf_documenthandover_test.cpp
  tests/Shared/PF/ui/tables/pf_listview_test.cpp
  tests/Shared/PF/ui/windows/pf_pathmodifiednotifier_test.cpp
  tests/Shared/fbx/fbxexporter_test.cpp
  tests/Shared/fbx/fbxscene_test.cpp
  tests/app/canvas/renderwnd_test.cpp
  tests/app/dialogs/settings/keybindingcontrol_test.cpp
  tests/app/dialogs/settings/renderoptionsconfigsdlog_test.cpp
  tests/app/dialogs/effects/effectdlog_fields_test.cpp
  tests/app/export/exporterwnd_test.cpp
  tests/app/library/index/kqsqlitesearch_test.cpp
  tests/app/timeline/timelinewnd_modes_test.cpp
  tests/app/timeline/timelinewnd_pointer_test.cpp
  tests/app/timeline/timelinewnd_rowops_test.cpp
  tests/app/timeline/timelinewnd_rows_test.cpp
  tests/app/timeline/timelinewnd_undo_test.cpp
  tests/app/wizard/characterinsert_test.cpp
  tests/scripting/host/scriptinterface_test.cpp
  tests/scripting/model/mesh3dbindings_test.cpp
  tests/scripting/model/vectorbindings_test.cpp
  tests/scripting/shell/pf_meshpreview_test.cpp)

# The holders of the shared precompiled headers: a small program each, made with
# the flags of the executables that reuse it.
function(zavo_add_pch_holder name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBRARIES;OPTIONS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  set_target_properties(${name} PROPERTIES ZAVO_PCH_HOLDER ON)
endfunction()

function(zavo_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zavo_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(zavo_has_cxx_sources target out)
  get_target_property(sources ${target} SOURCES)
  set(${out} OFF PARENT_SCOPE)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|cc|cxx)$")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# What the libraries a target links, and the ones they pass on in turn, bring
# to its compilation: Qt (position-independent code), and threads or OpenMP
# (_REENTRANT, _OPENMP). A header precompiled without them cannot serve the
# target; a pkg-config library must be found GLOBAL for this to see its flags.
function(zavo_linked_compile_traits target qt threads)
  set(${qt} FALSE PARENT_SCOPE)
  set(${threads} FALSE PARENT_SCOPE)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen "")
  while(queue)
    list(POP_FRONT queue current)
    if(current MATCHES "^\\$<LINK_ONLY:")
      continue()  # linked, but none of its compile options reach us
    endif()
    if(current MATCHES "Qt6::")
      set(${qt} TRUE PARENT_SCOPE)
    endif()
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(options ${current} INTERFACE_COMPILE_OPTIONS)
    if(options MATCHES "-pthread|-fopenmp")
      set(${threads} TRUE PARENT_SCOPE)
    endif()
    get_target_property(passed ${current} INTERFACE_LINK_LIBRARIES)
    if(passed)
      list(APPEND queue ${passed})
    endif()
  endwhile()
endfunction()

# The shared header an executable reuses, by its flags and what it links; empty
# for one whose flags none of them share.
function(zavo_pch_holder_for target out)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  get_property(common DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
  list(REMOVE_ITEM options ${common})  # the holders have those too
  zavo_linked_compile_traits(${target} qt threads)
  set(${out} "" PARENT_SCOPE)
  if(options MATCHES "-fsanitize" OR threads)
    return()
  elseif(options MATCHES "_FORTIFY_SOURCE")
    # The programs the package ships, built with Debian's hardening.
    if(qt)
      set(${out} zavo_pch_hardened_gui_program PARENT_SCOPE)
    else()
      set(${out} zavo_pch_hardened_program PARENT_SCOPE)
    endif()
  elseif(options MATCHES "-O1")
    if(libraries MATCHES "pf_ui_testsupport|Qt6::Widgets")
      set(${out} zavo_pch_gui_test PARENT_SCOPE)
    elseif(libraries MATCHES "Qt6::")
      return()
    elseif(libraries MATCHES "zavo_test_main|GTest::")
      set(${out} zavo_pch_test PARENT_SCOPE)
    endif()
  elseif(qt)
    set(${out} zavo_pch_gui_program PARENT_SCOPE)
  else()
    set(${out} zavo_pch_program PARENT_SCOPE)
  endif()
endfunction()

function(zavo_absolute_sources target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(paths "")
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
    list(APPEND paths ${path})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# `shared`: the sources that other targets compile too (the sanitizer suites build
# a few of the model's own sources with their flags). They stay out of batches:
# a program that links both its own copy and the library would otherwise get a
# batch with a second copy of them.
function(zavo_unity_build target shared)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZAVO_UNITY_BATCH_SIZE})
  # A batch includes its sources as headers, and GCC warns of every class whose
  # member's type lies in a source's anonymous namespace; the batch is the only
  # file that has them, so the warning has nothing to tell (as in the suites).
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  zavo_absolute_sources(${target} paths)
  foreach(path IN LISTS paths)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    if(relative IN_LIST ZAVO_UNITY_EXCLUDED OR path IN_LIST shared)
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

function(zavo_is_test_suite target out)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${dir})
  set(${out} OFF PARENT_SCOPE)
  if(target IN_LIST ZAVO_UNITY_SUITES_EXCLUDED)
    return()
  endif()
  foreach(folder IN LISTS ZAVO_UNITY_TEST_FOLDERS)
    if(relative STREQUAL folder OR relative MATCHES "^${folder}/")
      set(${out} ON PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# A suite batches only its own test sources: the model's sources that a
# sanitizer suite compiles with its flags stay alone, as in their library.
function(zavo_unity_build_suite target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZAVO_UNITY_BATCH_SIZE})
  # A batch includes its test files as headers, and GCC warns of every fixture
  # class in a header that TEST_F derives from, since most fixtures sit in an
  # anonymous namespace; in a batch, which is the only file that has them, the
  # warning has nothing to tell.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  zavo_absolute_sources(${target} paths)
  foreach(path IN LISTS paths)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    if(NOT relative MATCHES "^tests/" OR relative IN_LIST ZAVO_UNITY_TEST_EXCLUDED
       OR relative IN_LIST ZAVO_GUI_PCH_EXCLUDED)
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

function(zavo_speed_up_build)
  if(ZAVO_PRECOMPILED_HEADERS)
    find_package(GTest REQUIRED)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    zavo_add_pch_holder(zavo_pch_program HEADERS ${ZAVO_PCH_STANDARD})
    zavo_add_pch_holder(zavo_pch_gui_program HEADERS ${ZAVO_PCH_STANDARD} LIBRARIES Qt6::Widgets)
    # A header precompiled without _FORTIFY_SOURCE is refused where it is defined.
    if(ZAVO_HARDENING_OPTIONS)
      zavo_add_pch_holder(zavo_pch_hardened_program HEADERS ${ZAVO_PCH_STANDARD} OPTIONS ${ZAVO_HARDENING_OPTIONS})
      zavo_add_pch_holder(zavo_pch_hardened_gui_program HEADERS ${ZAVO_PCH_STANDARD} LIBRARIES Qt6::Widgets
                          OPTIONS ${ZAVO_HARDENING_OPTIONS})
    endif()
    zavo_add_pch_holder(zavo_pch_test HEADERS ${ZAVO_PCH_TEST} LIBRARIES GTest::gtest GTest::gmock OPTIONS -O1)
    zavo_add_pch_holder(zavo_pch_gui_test HEADERS ${ZAVO_PCH_GUI_TEST}
                        LIBRARIES GTest::gtest GTest::gmock Qt6::Widgets OPTIONS -O1)
  endif()
  zavo_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(outside_batches "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT target IN_LIST ZAVO_UNITY_LIBRARIES AND NOT type STREQUAL "INTERFACE_LIBRARY")
      zavo_absolute_sources(${target} paths)
      list(APPEND outside_batches ${paths})
    endif()
  endforeach()
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(holder ${target} ZAVO_PCH_HOLDER)
    zavo_has_cxx_sources(${target} cxx)
    if(holder OR NOT cxx OR NOT type MATCHES "LIBRARY$|^EXECUTABLE$" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE")
      if(ZAVO_PRECOMPILED_HEADERS)
        zavo_pch_holder_for(${target} reused)
        if(reused)
          target_precompile_headers(${target} REUSE_FROM ${reused})
        endif()
        if(reused STREQUAL "zavo_pch_gui_test")
          zavo_absolute_sources(${target} paths)
          foreach(path IN LISTS paths)
            file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
            if(relative IN_LIST ZAVO_GUI_PCH_EXCLUDED)
              set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
          endforeach()
        endif()
      endif()
      zavo_is_test_suite(${target} suite)
      if(ZAVO_UNITY_BUILD AND suite)
        zavo_unity_build_suite(${target})
      endif()
    else()
      if(ZAVO_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} PRIVATE ${ZAVO_PCH_STANDARD})
      endif()
      if(ZAVO_UNITY_BUILD AND target IN_LIST ZAVO_UNITY_LIBRARIES)
        zavo_unity_build(${target} "${outside_batches}")
      endif()
    endif()
  endforeach()
endfunction()
