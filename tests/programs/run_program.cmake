# Runs one end-to-end program: yol PROGRAM in a fresh WORK directory with
# --log log.txt, then compares
#   - the log with <program>.log next to the program (exactly);
#   - the exit status with <program>.status when present (else 0);
#   - each file under <program>.files/ when present with the file of the same
#     relative name that the run left in WORK (exactly).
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
execute_process(COMMAND "${YOL}" --log log.txt "${PROGRAM}"
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err)

set(problems "")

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
  file(READ "${dir}/${stem}.log" expected_log)
  if(NOT actual_log STREQUAL expected_log)
    string(APPEND problems "the log differs\n--- expected (${stem}.log)\n${expected_log}--- actual\n${actual_log}---\n")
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
