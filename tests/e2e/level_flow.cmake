# The level flow end to end, through the game's own input path: press N to
# complete a level, tap the level-complete panel's continue button, four times
# (levels 1 to 5), then stay on the village of level 5 long enough for its
# 3-second save. The progress file, the analytics log and the interface caption
# must show where the player got to.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P level_flow.cmake

set(game "${BUILD_DIR}/marrowfell")
include("${CMAKE_CURRENT_LIST_DIR}/saves.inc")
set(tool "${BUILD_DIR}/marrowfell-save")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data")

# The loading scene takes 2 s; each round: N, then continue a second later.
set(events "")
foreach(round RANGE 0 3)
  math(EXPR t_key "4 + ${round} * 2")
  math(EXPR t_tap "5 + ${round} * 2")
  string(APPEND events
    "{\"t\": ${t_key}, \"type\": \"key_press\", \"key\": \"N\"},\n"
    "{\"t\": ${t_tap}, \"type\": \"tap\", \"target\": \"Game/Canvas/LevelCompletePanel/Continue\"},\n")
endforeach()
file(WRITE "${WORK_DIR}/timeline.json" "[\n${events}{\"t\": 16, \"type\": \"key_down\", \"key\": \"Space\"}\n]\n")

# 17 s of game time at 60 frames per second.
execute_process(
  COMMAND "${game}" --headless --frames 1020 --fixed-dt 0.0166667 --seed 1
          --data-dir "${WORK_DIR}/data" --input "${WORK_DIR}/timeline.json" --dump-ui "${WORK_DIR}/ui.json"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}):\n${out}\n${err}")
endif()

# The progress file: the reached level, the per-level fields cleared.
execute_process(COMMAND "${tool}" dump "${WORK_DIR}/data/Marrowfell.dat"
                RESULT_VARIABLE rc OUTPUT_VARIABLE record ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the progress file can't be read (${rc}): ${err}")
endif()
string(JSON level GET "${record}" level)
string(JSON kills GET "${record}" currentKill)
string(JSON open_count LENGTH "${record}" openPos)
string(JSON piles_count LENGTH "${record}" fuelPilePos)
# The piles were cleared at each completion; level 5's village has filled its three anew.
if(NOT level EQUAL 5 OR NOT kills EQUAL 0 OR NOT open_count EQUAL 0 OR NOT piles_count EQUAL 3)
  message(FATAL_ERROR "unexpected progress record:\n${record}")
endif()

# The analytics log: the design events of the flow, in the order sent.
design_events(seen)
set(expected Level_Complete_1 Level_Start_2 Level_Complete_2 Level_Start_3
             Level_Complete_3 Level_Start_4 Level_Complete_4 Level_Start_5)
if(NOT "${seen}" STREQUAL "${expected}")
  message(FATAL_ERROR "analytics events:\n  got      ${seen}\n  expected ${expected}")
endif()

# The caption: level 5 shows the number (5 + 1) / 2 = 3.
ui_text("${WORK_DIR}/ui.json" "Game/Canvas/LevelText" caption)
if(NOT caption STREQUAL "Level 3")
  message(FATAL_ERROR "the level caption reads \"${caption}\", expected \"Level 3\"")
endif()
