# Under a file-size limit smaller than one save, every write fails with a log
# line and the game plays on to its last frame.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P save_file_size_limit.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data")
# ulimit -f counts 512-byte blocks: one block, less than a save file.
execute_process(
  COMMAND sh -c "ulimit -f 1 && exec \"$0\" --headless --data-dir \"$1\" --fixed-dt 0.3 --frames 40"
          "${BUILD_DIR}/marrowfell" "${WORK_DIR}/data"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game did not play on under the limit (${rc}):\n${err}")
endif()
if(NOT err MATCHES "save failed: cannot write [^\n]*Marrowfell\\.dat\\.tmp[^\n]*File too large")
  message(FATAL_ERROR "no log line for the failed save:\n${err}")
endif()
string(REGEX MATCHALL "save failed" failures "${err}")
list(LENGTH failures n)
# Both start-up writes and at least one 3-second save in the 12 s played.
if(n LESS 3)
  message(FATAL_ERROR "expected every save to fail and be logged, saw ${n}:\n${err}")
endif()
