# The bot plays from a fresh data folder: it completes the tutorial (level 1)
# and, after the car level, level 3 (a village with zombies and guards), each
# within 10 minutes of game time, through the touch input alone; two runs
# with the same seed play alike.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P bot_levels.cmake
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data")
include("${CMAKE_CURRENT_LIST_DIR}/bot_common.inc")

# One run: 2 s of loading, the tutorial, the car level (it ends by itself
# within a minute), level 3, the panels read. The bot plays on after that.
bot_run(said 38200)
bot_completion("${said}" 1 seconds1 kills1)
bot_completion("${said}" 3 seconds3 kills3)
if(seconds1 GREATER 600 OR seconds3 GREATER 600)
  message(FATAL_ERROR "the tutorial took ${seconds1} s and level 3 ${seconds3} s of game time")
endif()
if(NOT kills3 GREATER 0)
  message(FATAL_ERROR "level 3's panel showed ${kills3} kills")
endif()
read_record(record)
string(JSON level GET "${record}" level)
string(JSON money GET "${record}" money)
if(level LESS 4 OR NOT money GREATER 0)
  message(FATAL_ERROR "after level 3 the record holds level ${level} and money ${money}:\n${record}")
endif()
message(STATUS "tutorial: ${seconds1} s, ${kills1} kills; level 3: ${seconds3} s, ${kills3} kills; "
               "the record: level ${level}, money ${money}")

design_events(seen)
foreach(e Level_Complete_1 Level_Start_2 Level_Complete_2 Level_Start_3 Level_Complete_3 Level_Start_4)
  if(NOT e IN_LIST seen)
    message(FATAL_ERROR "the analytics log lacks ${e}: ${seen}")
  endif()
endforeach()

# With a seed and a fixed frame time the bot's play is the same every time.
set(hashes "")
foreach(run a b)
  file(MAKE_DIRECTORY "${WORK_DIR}/repeat_${run}")
  execute_process(
    COMMAND "${game}" --headless --bot --seed 7 --fixed-dt ${bot_dt} --frames 1500
            --data-dir "${WORK_DIR}/repeat_${run}" --hash-file "${WORK_DIR}/repeat_${run}.hash"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  file(READ "${WORK_DIR}/repeat_${run}.hash" h)
  list(APPEND hashes "${h}")
endforeach()
list(GET hashes 0 first)
list(GET hashes 1 second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "two runs with the same seed ended in different states: ${first} vs ${second}")
endif()
