# Checks the HTML files an end-to-end program wrote, with libxml2's reader:
#   - xmllint's HTML parser has nothing to say of the READ files;
#   - every link "file#anchor" of the LISTS files (contents, pages) names a
#     file of WORK holding an anchor <A NAME="anchor">.
# Called as: cmake -DWORK=<dir> -DREAD="f.html" -DLISTS="c.html;p.html" -P check_html_links.cmake
foreach(var WORK READ LISTS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_html_links.cmake needs -D${var}=...")
  endif()
endforeach()

set(problems "")
set(every_link "")

foreach(page ${READ})
  execute_process(COMMAND xmllint --html --noout "${page}" WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    string(APPEND problems "xmllint on ${page}: ${out}${err}\n")
  endif()
endforeach()

# The values of one attribute of every <a> of a file.
function(attribute_values file name result)
  execute_process(COMMAND xmllint --html --xpath "//a/@${name}" "${file}" WORKING_DIRECTORY "${WORK}"
                  OUTPUT_VARIABLE out ERROR_QUIET)
  string(REGEX MATCHALL "${name}=\"[^\"]*\"" found "${out}")
  set(values "")
  foreach(f ${found})
    string(REGEX REPLACE "^${name}=\"(.*)\"$" "\\1" v "${f}")
    list(APPEND values "${v}")
  endforeach()
  set(${result} "${values}" PARENT_SCOPE)
endfunction()

foreach(list_file ${LISTS})
  if(NOT EXISTS "${WORK}/${list_file}")
    string(APPEND problems "no ${list_file}\n")
    continue()
  endif()
  attribute_values("${list_file}" href links)
  list(APPEND every_link ${links})
  foreach(link ${links})
    if(NOT link MATCHES "^([^#]+)#(.+)$")
      string(APPEND problems "${list_file}: the link ${link} names no anchor\n")
      continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    set(anchor "${CMAKE_MATCH_2}")
    if(NOT EXISTS "${WORK}/${target}")
      string(APPEND problems "${list_file}: the link ${link} names no file of the run\n")
      continue()
    endif()
    attribute_values("${target}" name anchors)
    list(FIND anchors "${anchor}" at)
    if(at EQUAL -1)
      string(APPEND problems "${list_file}: ${target} has no anchor ${anchor}\n")
    endif()
  endforeach()
endforeach()

if(NOT every_link)
  string(APPEND problems "no link in ${LISTS}\n")
endif()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
