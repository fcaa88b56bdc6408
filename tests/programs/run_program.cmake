# Runs one end-to-end program: yol PROGRAM in a fresh WORK directory with
# --log log.txt, then compares
#   - the log with <program>.log next to the program (exactly);
#   - the procedure output (standard output) with <program>.lst when present;
#   - both after the masks of <program>.mask when present: one per line, a
#     regular expression, a tab and its replacement (times, addresses and
#     memory figures that differ from run to run);
#   - the exit status with <program>.status when present (else 0);
#   - <program>.check.py when present, run in WORK, must answer 0 (checks of
#     the files a run writes that an exact comparison cannot make);
#   - each file under <program>.files/ when present with the file of the same
#     relative name that the run left in WORK (exactly).
# Files under <program>.data/ (fixture data sets a program reads) are copied
# to WORK/data before the run; the program assigns that folder with LIBNAME.
# Called as: cmake -DYOL=<yol> -DPROGRAM=<file.yol> -DWORK=<dir> -P run_program.cmake
foreach(var YOL PROGRAM WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_program.cmake needs -D${var}=...")
  endif()
endforeach()

get_filename_component(dir "${PROGRAM}" DIRECTORY)
get_filename_component(stem "${PROGRAM}" NAME_WE)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# The user library of a run is its own, never the user's.
file(MAKE_DIRECTORY "${WORK}/user")
if(IS_DIRECTORY "${dir}/${stem}.data")
  file(COPY "${dir}/${stem}.data/" DESTINATION "${WORK}/data")
endif()
set(ENV{YOL_USER} "${WORK}/user")
execute_process(COMMAND "${YOL}" --log log.txt "${PROGRAM}"
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err)

set(problems "")

set(masks "")
if(EXISTS "${dir}/${stem}.mask")
  file(STRINGS "${dir}/${stem}.mask" masks)
endif()
function(apply_masks text_var)
  set(text "${${text_var}}")
  foreach(mask IN LISTS masks)
    string(FIND "${mask}" "\t" tab)
    if(tab LESS 0)
      continue()
    endif()
    string(SUBSTRING "${mask}" 0 ${tab} pattern)
    math(EXPR after "${tab} + 1")
    string(SUBSTRING "${mask}" ${after} -1 replacement)
    string(REGEX REPLACE "${pattern}" "${replacement}" text "${text}")
  endforeach()
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

set(expected_status 0)
if(EXISTS "${dir}/${stem}.status")
  file(READ "${dir}/${stem}.status" expected_status)
  string(STRIP "${expected_status}" expected_status)
endif()
if(NOT "${status}" STREQUAL "${expected_status}")
  string(APPEND problems "exit status ${status}, expected ${expected_status}\n")
endif()

if(NOT EXISTS "${WORK}/log.txt")
  string(APPEND problems "no log.txt was written\n")
else()
  file(READ "${WORK}/log.txt" actual_log)
  apply_masks(actual_log)
  file(READ "${dir}/${stem}.log" expected_log)
  if(NOT actual_log STREQUAL expected_log)
    string(APPEND problems "the log differs\n--- expected (${stem}.log)\n${expected_log}--- actual\n${actual_log}---\n")
  endif()
endif()

if(EXISTS "${dir}/${stem}.lst")
  set(actual_print "${out}")
  apply_masks(actual_print)
  file(READ "${dir}/${stem}.lst" expected_print)
  if(NOT actual_print STREQUAL expected_print)
    string(APPEND problems "the procedure output differs\n--- expected (${stem}.lst)\n${expected_print}--- actual\n${actual_print}---\n")
  endif()
endif()

if(EXISTS "${dir}/${stem}.check.py")
  execute_process(COMMAND python3 "${dir}/${stem}.check.py"
                  WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE check_status
                  OUTPUT_VARIABLE check_out
                  ERROR_VARIABLE check_err)
  if(NOT check_status EQUAL 0)
    string(APPEND problems "${stem}.check.py failed:\n${check_out}${check_err}")
  endif()
endif()

if(IS_DIRECTORY "${dir}/${stem}.files")
  file(GLOB_RECURSE expected_files RELATIVE "${dir}/${stem}.files" "${dir}/${stem}.files/*")
  foreach(name ${expected_files})
    if(NOT EXISTS "${WORK}/${name}")
      string(APPEND problems "the run wrote no ${name}\n")
      continue()
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${dir}/${stem}.files/${name}" "${WORK}/${name}"
                    RESULT_VARIABLE differs)
    if(differs)
      string(APPEND problems "${name} differs from ${stem}.files/${name}\n")
    endif()
  endforeach()
endif()

if(problems)
  # Plain messages keep their lines as they are; FATAL_ERROR would re-flow them.
  message("${stem}:\n${problems}standard output:\n${out}standard error:\n${err}")
  message(FATAL_ERROR "${stem} did not run as expected (see above)")
endif()
