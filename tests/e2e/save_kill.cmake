# The game killed with SIGKILL at random moments while it plays and saves:
# every file stays readable, nothing goes back. 200 kills; MF_CRASH_KILLS=N for more.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P save_kill.cmake

set(kills 200)
if(DEFINED ENV{MF_CRASH_KILLS})
  set(kills $ENV{MF_CRASH_KILLS})
endif()
execute_process(
  COMMAND "${BUILD_DIR}/marrowfell-savekill" kill --game "${BUILD_DIR}/marrowfell" --dir "${WORK_DIR}" --kills ${kills}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "saves did not survive the kills (${rc}):\n${out}\n${err}")
endif()
