# Runs a libFuzzer binary over a committed corpus plus RUNS seeded mutations.
# New inputs go to a fresh WORK_DIR, never into the committed corpus.
# cmake -DFUZZER=... -DCORPUS=... -DWORK_DIR=... -DRUNS=... -P run_fuzzer.cmake

if(NOT EXISTS "${FUZZER}")
  message(FATAL_ERROR "${FUZZER} is not built")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND "${FUZZER}" -runs=${RUNS} -seed=1 -max_len=8192 -rss_limit_mb=2048 -print_final_stats=1
          "${WORK_DIR}" "${CORPUS}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (exit ${rc}):\n${err}\n${out}")
endif()
string(REGEX MATCH "stat::number_of_executed_units: *[0-9]+" executed "${err}")
message(STATUS "clean: ${executed}")
