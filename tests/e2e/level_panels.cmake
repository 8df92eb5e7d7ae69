# The level-complete panel and the new-gun notice, through the game's own
# input path. Continue at 5.0 s, and N again at 5.1 s while the panel slides
# away: the panel shows anew, and its Continue at 6.5 s (once the car level's
# fade-in has cleared) goes on to level 3. Level 3 offers a new gun; 5 s
# later its notice has hidden itself and covers nothing.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P level_panels.cmake

set(game "${BUILD_DIR}/marrowfell")
include("${CMAKE_CURRENT_LIST_DIR}/saves.inc")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data")

set(continue "Game/Canvas/LevelCompletePanel/Continue")
file(WRITE "${WORK_DIR}/timeline.json" "[
{\"t\": 4, \"type\": \"key_press\", \"key\": \"N\"},
{\"t\": 5, \"type\": \"tap\", \"target\": \"${continue}\"},
{\"t\": 5.1, \"type\": \"key_press\", \"key\": \"N\"},
{\"t\": 6.5, \"type\": \"tap\", \"target\": \"${continue}\"}
]\n")

# 12 s of game time: level 3 starts at 6.5 s.
execute_process(
  COMMAND "${game}" --headless --frames 720 --fixed-dt 0.0166667 --seed 1
          --data-dir "${WORK_DIR}/data" --input "${WORK_DIR}/timeline.json" --dump-ui "${WORK_DIR}/ui.json"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}):\n${out}\n${err}")
endif()

design_events(seen)
set(expected Level_Complete_1 Level_Start_2 Level_Complete_2 Level_Start_3)
if(NOT "${seen}" STREQUAL "${expected}")
  message(FATAL_ERROR "analytics events:\n  got      ${seen}\n  expected ${expected}")
endif()

# The interface at the end: element path -> rect [x, y, w, h].
file(READ "${WORK_DIR}/ui.json" ui)
string(JSON count LENGTH "${ui}")
math(EXPR last "${count} - 1")
set(caption "")
set(fuel "")
set(notices "")
foreach(i RANGE ${last})
  string(JSON path GET "${ui}" ${i} path)
  if(path STREQUAL "Game/Canvas/LevelText")
    string(JSON caption GET "${ui}" ${i} text)
  elseif(path STREQUAL "Game/Canvas/Village/Fuel")
    string(JSON fuel GET "${ui}" ${i} rect)
  elseif(path MATCHES "^Game/Canvas/Notif")
    string(JSON rect GET "${ui}" ${i} rect)
    list(APPEND notices "${path}=${rect}")
  elseif(path MATCHES "^Game/Canvas/LevelCompletePanel$")
    message(FATAL_ERROR "the level-complete panel is still up")
  endif()
endforeach()
if(NOT caption STREQUAL "Level 2")
  message(FATAL_ERROR "the level caption reads \"${caption}\", expected \"Level 2\" (level 3)")
endif()
if(fuel STREQUAL "")
  message(FATAL_ERROR "no fuel caption in the interface dump")
endif()
if(NOT notices STREQUAL "")
  message(FATAL_ERROR "the new-gun notice is still shown 5 s into level 3 (fuel caption at ${fuel}):\n${notices}")
endif()
