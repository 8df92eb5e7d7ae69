# A toggle reward station opened by its advert button through the game's own
# input: from a level-3 save the player walks left toward the gate station
# (-13, 0, -4) and stops short of it, the station's button comes on screen
# above it, a tap plays the rewarded house advert (run 1 ends while it
# shows), and once it is closed the gate is open and its button gone, with
# one "RV_Gate" ad event (run 2). The player never stands inside, so only the
# advert can have opened it.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P reward_station.cmake
cmake_policy(SET CMP0057 NEW)

set(game "${BUILD_DIR}/marrowfell")
include("${CMAKE_CURRENT_LIST_DIR}/saves.inc")
file(REMOVE_RECURSE "${WORK_DIR}")

set(gate "Game/LevelController/Farmstead/Stations/GateStation")
set(button "${gate}/AdButton/Button")
set(close "Game/AdvertCanvas/Advert/Card/Close")

function(prepare dir)
  write_plain_saves("${dir}/data" 100 3 0)
endfunction()

# Once the opening camera tour has given the controls back (9 s), 1.5 s of
# joystick to the left: the player stops near x = -9, outside the station.
set(walk "
{\"t\": 9, \"type\": \"finger_down\", \"finger\": 0, \"x\": 270, \"y\": 300},
{\"t\": 9.1, \"type\": \"finger_move\", \"finger\": 0, \"x\": 250, \"y\": 300},
{\"t\": 9.2, \"type\": \"finger_move\", \"finger\": 0, \"x\": 210, \"y\": 300},
{\"t\": 10.5, \"type\": \"finger_up\", \"finger\": 0, \"x\": 210, \"y\": 300},")

function(play dir frames timeline)
  file(WRITE "${dir}/timeline.json" "[${timeline}\n]\n")
  execute_process(
    COMMAND "${game}" --headless --frames ${frames} --fixed-dt 0.0166667 --seed 1
            --data-dir "${dir}/data" --input "${dir}/timeline.json"
            --dump-ui "${dir}/ui.json" --dump-world "${dir}/world.json"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game failed (${rc}):\n${out}\n${err}")
  endif()
  set(log "${out}${err}" PARENT_SCOPE)
endfunction()

# The "path" of every element of a dump (interface or world), read line by
# line: the world dump is too large to walk with string(JSON).
function(paths_of file out)
  file(STRINGS "${file}" lines REGEX "^ *\"path\": ")
  list(TRANSFORM lines REPLACE "^ *\"path\": \"([^\"]*)\",?$" "\\1")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(ad_events dir out)
  set(lines "")
  if(EXISTS "${dir}/data/analytics.jsonl")
    file(STRINGS "${dir}/data/analytics.jsonl" lines REGEX "\"RV_")
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Run 1: the button is tapped at 11.5 s; the run ends at 14 s with the advert up
# (its skip button shows after 2 s).
set(one "${WORK_DIR}/showing")
prepare("${one}")
play("${one}" 840 "${walk}
{\"t\": 11.5, \"type\": \"tap\", \"target\": \"${button}\"}")
paths_of("${one}/ui.json" ui)
foreach(want "Game/AdvertCanvas/Advert" "Game/AdvertCanvas/Advert/Card/Headline" "Game/AdvertCanvas/Advert/Card/Skip")
  if(NOT want IN_LIST ui)
    message(FATAL_ERROR "${want} is not on screen after the station's button was tapped:\n${log}")
  endif()
endforeach()
paths_of("${one}/world.json" world)
if("${gate}/Unlocked" IN_LIST world OR NOT "${gate}/Locked" IN_LIST world)
  message(FATAL_ERROR "the gate opened before its advert ended")
endif()

# Run 2: the same, the advert closed at 17 s (it ran 5 s), 19 s in all.
set(two "${WORK_DIR}/closed")
prepare("${two}")
play("${two}" 1140 "${walk}
{\"t\": 11.5, \"type\": \"tap\", \"target\": \"${button}\"},
{\"t\": 17, \"type\": \"tap\", \"target\": \"${close}\"}")
paths_of("${two}/ui.json" ui)
if("Game/AdvertCanvas/Advert" IN_LIST ui)
  message(FATAL_ERROR "the advert is still on screen after its close button")
endif()
if("${button}" IN_LIST ui)
  message(FATAL_ERROR "the open gate still shows its advert button")
endif()
paths_of("${two}/world.json" world)
if(NOT "${gate}/Unlocked" IN_LIST world OR "${gate}/Locked" IN_LIST world)
  message(FATAL_ERROR "the gate is not open after its advert:\n${log}")
endif()
ad_events("${two}" lines)
list(LENGTH lines n)
if(NOT n EQUAL 1 OR NOT lines MATCHES "\"RV_Gate\"")
  message(FATAL_ERROR "expected exactly one RV_Gate ad event, got:\n${lines}")
endif()

# The player stood outside the station all along.
file(READ "${two}/world.json" dump)
if(NOT dump MATCHES "\"path\": \"[^\"]*/Player\",[ \n]*\"position\": \\[[ \n]*(-?[0-9.]+)")
  message(FATAL_ERROR "no player in the world dump")
endif()
set(x "${CMAKE_MATCH_1}")
if(x LESS -11.5)
  message(FATAL_ERROR "the player walked into the gate station (x = ${x})")
endif()
