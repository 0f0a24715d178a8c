# zavo_bind_package(<target> <declarations.pkg>): generates the package's binding
# functions into the build tree with tools/bindgen.py and compiles them into
# <target>. They are made again whenever the declarations or the generator
# change.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(zavo_bind_package target declarations)
  get_filename_component(name ${declarations} NAME_WE)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(output ${folder}/${name}_bindings.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/bindgen.py
            ${CMAKE_CURRENT_SOURCE_DIR}/${declarations} ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/bindgen.py ${CMAKE_CURRENT_SOURCE_DIR}/${declarations}
    COMMENT "Generating the bindings of ${declarations}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
