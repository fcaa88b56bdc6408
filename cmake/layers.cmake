# Libraries in floors. A library of a layered group names the libraries of the
# group it calls; the graph of those names must have no cycle, so that each
# library links with the ones below it alone and a call that goes up a floor
# fails its link check instead of closing a circle unseen.
#
#   yol_layer(group name deps...)  records a library of the group and what it calls
#   yol_check_layers(group)        fails the configure when the group's graph has
#                                  a cycle (and names it) or a library names an
#                                  unknown one

function(yol_layer group name)
  set_property(GLOBAL APPEND PROPERTY YOL_LAYERS_${group} ${name})
  set_property(GLOBAL PROPERTY YOL_LAYER_DEPS_${group}_${name} ${ARGN})
endfunction()

# Peels off the libraries whose every dependency is already placed; what is
# left when nothing more can be placed holds a cycle, walked to print it.
function(yol_check_layers group)
  get_property(left GLOBAL PROPERTY YOL_LAYERS_${group})
  foreach(name IN LISTS left)
    get_property(deps GLOBAL PROPERTY YOL_LAYER_DEPS_${group}_${name})
    foreach(dep IN LISTS deps)
      if(NOT dep IN_LIST left)
        message(FATAL_ERROR "${group}: ${name} names ${dep}, which is not a library of ${group}")
      endif()
    endforeach()
  endforeach()
  set(placed "")
  while(left)
    set(still "")
    foreach(name IN LISTS left)
      get_property(deps GLOBAL PROPERTY YOL_LAYER_DEPS_${group}_${name})
      set(ready ON)
      foreach(dep IN LISTS deps)
        if(NOT dep IN_LIST placed)
          set(ready OFF)
        endif()
      endforeach()
      if(ready)
        list(APPEND placed ${name})
      else()
        list(APPEND still ${name})
      endif()
    endforeach()
    list(LENGTH left before)
    list(LENGTH still after)
    if(before EQUAL after)
      _yol_layer_cycle(${group} "${still}" cycle)
      message(FATAL_ERROR "${group}: the libraries call each other in a circle: ${cycle}. "
                          "Move the code that closes it to the lower floor.")
    endif()
    set(left ${still})
  endwhile()
endfunction()

# Every library in `left` names one in `left`: follow those names until one repeats.
function(_yol_layer_cycle group left out)
  list(GET left 0 name)
  set(path "")
  while(NOT name IN_LIST path)
    list(APPEND path ${name})
    get_property(deps GLOBAL PROPERTY YOL_LAYER_DEPS_${group}_${name})
    foreach(dep IN LISTS deps)
      if(dep IN_LIST left)
        set(name ${dep})
        break()
      endif()
    endforeach()
  endwhile()
  list(FIND path ${name} first)
  list(SUBLIST path ${first} -1 circle)
  list(APPEND circle ${name})
  list(JOIN circle " -> " text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
