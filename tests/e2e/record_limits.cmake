# A save at the int32 limits (level and kills 2147483647) played through a
# completion: nothing wraps. The caption, the earnings and the next level stop
# at the limit, and the progress file written afterwards says so. Run under
# the sanitizer preset, an overflow anywhere on this path stops the game.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P record_limits.cmake

set(game "${BUILD_DIR}/marrowfell")
include("${CMAKE_CURRENT_LIST_DIR}/saves.inc")
file(REMOVE_RECURSE "${WORK_DIR}")

write_plain_saves("${WORK_DIR}/data" 100 2147483647 2147483647)

# N at 4 s, Continue at 5 s, then the next village's 3-second save.
file(WRITE "${WORK_DIR}/timeline.json" "[
{\"t\": 4, \"type\": \"key_press\", \"key\": \"N\"},
{\"t\": 5, \"type\": \"tap\", \"target\": \"Game/Canvas/LevelCompletePanel/Continue\"}
]\n")
execute_process(
  COMMAND "${game}" --headless --frames 600 --fixed-dt 0.0166667 --seed 1
          --data-dir "${WORK_DIR}/data" --input "${WORK_DIR}/timeline.json" --dump-ui "${WORK_DIR}/ui.json"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}):\n${out}\n${err}")
endif()

read_record(record)
string(JSON level GET "${record}" level)
string(JSON money GET "${record}" money)
string(JSON kills GET "${record}" currentKill)
# Paid: 2147483647 kills x (level + 9) stops at the most money there is. The
# kills were cleared at completion; the next village's zombies count from 0.
if(NOT level EQUAL 2147483647 OR NOT money EQUAL 2147483647 OR kills LESS 0 OR kills GREATER 1000)
  message(FATAL_ERROR "unexpected progress record:\n${record}")
endif()

ui_text("${WORK_DIR}/ui.json" "Game/Canvas/LevelText" caption)
if(NOT caption STREQUAL "Level 1073741824")
  message(FATAL_ERROR "the level caption reads \"${caption}\", expected \"Level 1073741824\"")
endif()
