# corvanta_add_layer(NAME FOLDER DIR [DEPS targets...]): one static library per
# folder of the application. Its headers are reachable as "<folder>/x.h" only
# through an include root that holds just that folder, so a layer that does
# not link another cannot include its headers: the dependency direction is a
# build fact, not a convention.
function(corvanta_add_layer name)
  cmake_parse_arguments(L "" "FOLDER;DIR" "DEPS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  # A nested folder ("account/records") keeps its parent path in the root,
  # which holds nothing else.
  get_filename_component(parent ${root}/${L_FOLDER} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${L_DIR} ${root}/${L_FOLDER} SYMBOLIC)
  # A folder with no sources yet (in it or its subfolders) is a layer of
  # headers only.
  file(GLOB_RECURSE sources ${L_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC)
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${root})
  target_link_libraries(${name} ${scope} ${L_DEPS})
  target_compile_definitions(${name} ${scope} QT_NO_FOREACH)
endfunction()

# corvanta_use_headers_of(TARGET FROM): TARGET compiles with the usage
# requirements of FROM (its include roots and those of the layers below it)
# without linking FROM's code.
function(corvanta_use_headers_of target from)
  foreach(kind COMPILE_DEFINITIONS INCLUDE_DIRECTORIES COMPILE_OPTIONS)
    set_property(TARGET ${target} APPEND PROPERTY ${kind} $<TARGET_PROPERTY:${from},INTERFACE_${kind}>)
  endforeach()
endfunction()
