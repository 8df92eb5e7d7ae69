# Two instances of the game on one data folder: the second says it plays
# without saving, and the progress file read all the while is never empty or
# unreadable. 5 s here; MF_TWO_INSTANCES_SECONDS=30 for a longer run.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P save_two_instances.cmake

set(seconds 5)
if(DEFINED ENV{MF_TWO_INSTANCES_SECONDS})
  set(seconds $ENV{MF_TWO_INSTANCES_SECONDS})
endif()
execute_process(
  COMMAND "${BUILD_DIR}/marrowfell-savekill" two --game "${BUILD_DIR}/marrowfell" --dir "${WORK_DIR}" --seconds ${seconds}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "two instances on one folder (${rc}):\n${out}\n${err}")
endif()
