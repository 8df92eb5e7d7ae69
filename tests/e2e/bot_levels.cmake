# The bot plays from a fresh data folder: it completes the tutorial (level 1),
# and, after the car level, level 3 (a village with zombies and guards), each
# within 10 minutes of game time, through the touch input alone; two runs
# with the same seed play alike.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P bot_levels.cmake
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data")
include("${CMAKE_CURRENT_LIST_DIR}/bot_common.inc")

# 2 s of loading, 10 minutes of play, the panel read: the run stops there at the latest.
set(bound 18400)

bot_run(said ${bound})
bot_completion("${said}" 1 seconds kills)
if(seconds GREATER 600)
  message(FATAL_ERROR "the tutorial took ${seconds} s of game time")
endif()
read_record(record)
string(JSON level GET "${record}" level)
string(JSON money1 GET "${record}" money)
if(NOT level EQUAL 2 OR NOT money1 GREATER 0)
  message(FATAL_ERROR "after the tutorial the record holds level ${level} and money ${money1}:\n${record}")
endif()
message(STATUS "tutorial: ${seconds} s of game time, ${kills} kills, money ${money1}")

# The same folder again: the car level, then level 3.
bot_run(said ${bound} --input "${WORK_DIR}/end_car_level.json")
bot_completion("${said}" 3 seconds kills)
if(seconds GREATER 600 OR NOT kills GREATER 0)
  message(FATAL_ERROR "level 3 took ${seconds} s of game time and the panel showed ${kills} kills")
endif()
read_record(record)
string(JSON level GET "${record}" level)
string(JSON money3 GET "${record}" money)
string(JSON store GET "${record}" currentFuelAmount)
string(JSON record_kills GET "${record}" currentKill)
# Completion cleared the level's fields; the village saved them behind the panel.
if(NOT level EQUAL 4 OR NOT money3 GREATER money1 OR NOT store EQUAL 0 OR NOT record_kills EQUAL 0)
  message(FATAL_ERROR "after level 3 the record holds:\n${record}")
endif()
message(STATUS "level 3: ${seconds} s of game time, ${kills} kills, money ${money1} -> ${money3}")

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
