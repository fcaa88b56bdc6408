# How libraries become modules and how a library's calls are checked.
#
#   yol_link_whole(target libs...)      links every object of the static libraries
#                                       into the target (a module or shared host)
#   yol_no_undefined(target)            the target's link fails on a name it does
#                                       not define or link
#   yol_link_alone(libs...)             each static library linked alone, with only
#                                       what it names, into a shared object that
#                                       must define every name it calls
#   add_yol_module_library(name FILES files... [LIBRARIES libs...])
#                                       the module <name> whose code is compiled
#                                       once, into <name>_code, which tests link
#                                       to register the classes in-process
#   yol_link_checks_target()            the target yol_link_checks: every link
#                                       above that checks names (a build with
#                                       the sanitizers under clang has none)

# The archives are named by file, not by target: the libraries' own usage
# (yolmodbase, which the module already links whole) does not come with them.
function(yol_link_whole target)
  foreach(lib IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE -Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive)
    add_dependencies(${target} ${lib})
  endforeach()
endfunction()

# Clang leaves the sanitizer runtime's symbols to the program, so a sanitized
# clang build checks nothing here.
set(YOL_CHECK_UNDEFINED ON)
if(YOL_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES Clang)
  set(YOL_CHECK_UNDEFINED OFF)
endif()

function(yol_no_undefined target)
  if(YOL_CHECK_UNDEFINED)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
    set_property(GLOBAL APPEND PROPERTY YOL_LINK_CHECKS ${target})
  endif()
endfunction()

# A call into a library the checked one does not name fails this link.
set(YOL_EMPTY_SOURCE ${CMAKE_BINARY_DIR}/empty.cpp)
file(CONFIGURE OUTPUT ${YOL_EMPTY_SOURCE} CONTENT "// Nothing: the libraries' own code is linked whole.\n")
function(yol_link_alone)
  if(NOT YOL_CHECK_UNDEFINED)
    return()
  endif()
  foreach(lib IN LISTS ARGN)
    add_library(${lib}_link_check SHARED ${YOL_EMPTY_SOURCE})
    target_link_libraries(${lib}_link_check PRIVATE -Wl,--whole-archive $<TARGET_FILE:${lib}>
                          -Wl,--no-whole-archive ${lib})
    yol_no_undefined(${lib}_link_check)
  endforeach()
endfunction()

# The code is compiled as the module's own (nothing but the two entries leaves
# the module); LIBRARIES are static libraries the code calls, linked into the
# module after it.
function(add_yol_module_library name)
  cmake_parse_arguments(MODULE "" "" "FILES;LIBRARIES" ${ARGN})
  add_library(${name}_code STATIC ${MODULE_FILES})
  set_target_properties(${name}_code PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name}_code PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_code PUBLIC ${MODULE_LIBRARIES} yolmodbase yolhostcm yolhost)
  add_yol_module(${name} ${YOL_EMPTY_SOURCE})
  yol_link_whole(${name} ${name}_code)
  foreach(lib IN LISTS MODULE_LIBRARIES)
    target_link_libraries(${name} PRIVATE $<TARGET_FILE:${lib}>)
    add_dependencies(${name} ${lib})
  endforeach()
  # The code calls the text routines: the archive again after it.
  target_link_libraries(${name} PRIVATE $<TARGET_FILE:yolhostcm>)
endfunction()

# The links that check names, built together (`make test-loops` builds them in
# the optimised build: the test build, with the sanitizers under clang, checks
# none).
function(yol_link_checks_target)
  get_property(targets GLOBAL PROPERTY YOL_LINK_CHECKS)
  add_custom_target(yol_link_checks)
  if(targets)
    add_dependencies(yol_link_checks ${targets})
  endif()
endfunction()
