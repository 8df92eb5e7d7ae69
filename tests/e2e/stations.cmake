# The stations through the game's own input, from a level-3 save with 5000
# money: walk into the gun station and buy an upgrade, walk on into the
# armory, pick slot 2, equip the second gun, drag the joystick while the
# armory is open (the player stays put), close it and tap the in-game button
# of slot 1. The record follows every step.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P stations.cmake
cmake_policy(SET CMP0057 NEW)

set(game "${BUILD_DIR}/marrowfell")
include("${CMAKE_CURRENT_LIST_DIR}/saves.inc")
file(REMOVE_RECURSE "${WORK_DIR}")

write_plain_saves("${WORK_DIR}/data" 5000 3 0)

# A joystick drag: down, two moves, up (pixels of the default 540 x 960).
function(drag t0 t1 x y dx dy out)
  math(EXPR x1 "${x} + ${dx} * 2 / 5")
  math(EXPR y1 "${y} + ${dy} * 2 / 5")
  math(EXPR x2 "${x} + ${dx}")
  math(EXPR y2 "${y} + ${dy}")
  math(EXPR ta "${t0}0 + 1")
  math(EXPR tb "${t0}0 + 2")
  set(${out} "${${out}}
{\"t\": ${t0}, \"type\": \"finger_down\", \"finger\": 0, \"x\": ${x}, \"y\": ${y}},
{\"t\": ${ta}e-1, \"type\": \"finger_move\", \"finger\": 0, \"x\": ${x1}, \"y\": ${y1}},
{\"t\": ${tb}e-1, \"type\": \"finger_move\", \"finger\": 0, \"x\": ${x2}, \"y\": ${y2}},
{\"t\": ${t1}, \"type\": \"finger_up\", \"finger\": 0, \"x\": ${x2}, \"y\": ${y2}}," PARENT_SCOPE)
endfunction()

set(events "")
# Once the village's opening camera tour has given the controls back (9 s),
# from its start (0, 0, 0) down-left to the gun station at (-4, 0, -4).
drag(9 9.9 270 300 -50 -50 events)
string(APPEND events "\n{\"t\": 11, \"type\": \"tap\", \"target\": \"Game/Canvas/GunUpgradePanel/Bar0/Buy\"},")
# On to the armory at (-6.75, 0, -10.75), the finger above the gun panel.
drag(12 13.1 270 650 -26 -64 events)
string(APPEND events "
{\"t\": 15, \"type\": \"tap\", \"target\": \"Game/Canvas/ArmoryPanel/Slots/Slot1\"},
{\"t\": 15.5, \"type\": \"tap\", \"target\": \"Game/Canvas/ArmoryPanel/Guns/Gun1/Unlocked/Equip\"},")
drag(16 16.6 270 800 60 0 events)
string(APPEND events "
{\"t\": 17, \"type\": \"tap\", \"target\": \"Game/Canvas/ArmoryPanel/Close\"},
{\"t\": 18.5, \"type\": \"tap\", \"target\": \"Game/Canvas/InGame/Holders/Holder0\"}")
file(WRITE "${WORK_DIR}/timeline.json" "[${events}\n]\n")

# 22 s: the village writes the record every 3 s.
execute_process(
  COMMAND "${game}" --headless --frames 1320 --fixed-dt 0.0166667 --seed 1
          --data-dir "${WORK_DIR}/data" --input "${WORK_DIR}/timeline.json"
          --dump-ui "${WORK_DIR}/ui.json" --dump-world "${WORK_DIR}/world.json"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game failed (${rc}):\n${out}\n${err}")
endif()

read_record(record)
string(JSON money GET "${record}" money)
string(JSON power GET "${record}" gunUpgrades 0 power)
string(JSON hand GET "${record}" inHandGuns)
string(JSON current GET "${record}" currentGunNumber)
string(REGEX REPLACE "[ \n]" "" hand "${hand}")
# The rifle's first upgrade: base money 100 + 100 per level, at level 1. The
# character shoots by itself on the way and may pick up a few coins (8 to 18
# each at level 3), never the 200 the upgrade cost.
if(money LESS 4800 OR NOT money LESS 5000 OR NOT power EQUAL 2)
  message(FATAL_ERROR "after the gun upgrade: money ${money} (expected 4800 plus a few coins), power ${power} (expected 2)\n${out}")
endif()
if(NOT hand STREQUAL "[0,1,-1]" OR NOT current EQUAL 0)
  message(FATAL_ERROR "after the armory: inHandGuns ${hand} (expected [0,1,-1]), currentGunNumber ${current} (expected 0 after the in-game button of slot 1)")
endif()

# The drag while the armory was open moved nobody: the player is still on
# the armory's spot.
# Read by pattern: the world dump is too large to walk with string(JSON).
file(READ "${WORK_DIR}/world.json" world)
set(at "")
set(num "-?[0-9][0-9.e+-]*")
if(world MATCHES "\"path\": \"[^\"]*/Player\",[ \n]*\"position\": \\[[ \n]*(${num}),[ \n]*${num},[ \n]*(${num})")
  set(at "${CMAKE_MATCH_1};${CMAKE_MATCH_2}")
endif()
if(NOT at STREQUAL "-6.75;-10.75")
  message(FATAL_ERROR "the player is at ${at}, expected the armory's spot -6.75;-10.75")
endif()

file(READ "${WORK_DIR}/ui.json" ui)
if(ui MATCHES "Game/Canvas/ArmoryPanel\"")
  message(FATAL_ERROR "the armory panel is still open after its close button")
endif()
