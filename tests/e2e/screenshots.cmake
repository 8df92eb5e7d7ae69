# The screenshots named in the README, made with the same flags `make run`
# passes: the demo scene, and level 1 on a tall phone screen. Then the set a
# newcomer is judged by, each at 1080 x 2340 from a record at that level: the
# opening camera tours of levels 5 and 7 while the camera rests on their
# points, a village in each later theme band (levels 9, 11 and 15), a car
# level and a cave. Each is a PNG of the requested size under
# build/test-artefacts/.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P screenshots.cmake

set(game "${BUILD_DIR}/marrowfell")
if(NOT EXISTS "${game}")
  message(FATAL_ERROR "${game} is not built")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/saves.inc")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}" "${BUILD_DIR}/test-artefacts")

# shot(NAME WIDTH HEIGHT flags...): the data folder is ${WORK_DIR}/NAME.
function(shot name width height)
  set(png "${BUILD_DIR}/test-artefacts/${name}.png")
  file(REMOVE "${png}")
  execute_process(
    COMMAND "${game}" --headless --fixed-dt 0.0166667 --seed 1 --data-dir "${WORK_DIR}/${name}"
            --screen ${width}x${height} --screenshot "${png}" ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: exit ${rc}\n${out}\n${err}")
  endif()
  if(NOT EXISTS "${png}")
    message(FATAL_ERROR "${name}: no screenshot at ${png}")
  endif()
  # PNG signature, then IHDR's big-endian width and height.
  file(READ "${png}" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${name}: ${png} is not a PNG")
  endif()
  string(SUBSTRING "${head}" 32 8 w)
  string(SUBSTRING "${head}" 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT w EQUAL width OR NOT h EQUAL height)
    message(FATAL_ERROR "${name}: ${w}x${h}, expected ${width}x${height}")
  endif()
endfunction()

shot(demo 540 960 --scene demo --frames 90)
shot(level1 1080 2340 --frames 240)

# What a fresh game saves, the start of every record below.
execute_process(COMMAND "${tool}" dump "${WORK_DIR}/level1/Marrowfell.dat"
                RESULT_VARIABLE rc OUTPUT_VARIABLE fresh ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a fresh game saved no readable record (${rc}): ${err}")
endif()

# A record at `level` with nothing of it done, in the data folder of shot `name`;
# `hands` is the guns in hand (a second gun skips level 3's armory tour).
function(record_at name level hands)
  set(record "${fresh}")
  string(JSON record SET "${record}" level ${level})
  string(JSON record SET "${record}" currentFuelAmount 0)
  string(JSON record SET "${record}" currentKill 0)
  string(JSON record SET "${record}" fuelPilePos "{}")
  string(JSON record SET "${record}" inHandGuns "${hands}")
  write_saves("${WORK_DIR}/${name}" "${record}")
endfunction()

# The world position of object `path` in a --dump-world file.
function(dumped_position dump path out_var)
  file(READ "${dump}" text)
  set(num "[-0-9.e]+")
  set(sep "[ \n]*")
  if(NOT text MATCHES "\"path\": \"${path}\",${sep}\"position\": \\[${sep}(${num}),${sep}(${num}),${sep}(${num})")
    message(FATAL_ERROR "${path} is not in ${dump}")
  endif()
  set(${out_var} "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3}" PARENT_SCOPE)
endfunction()

# The opening tours (after 2 s of loading, a delay of 4 s on level 5 and 3 s on
# level 7, then 0.7 s of flight): the shot is taken while the camera rig rests
# on the tour point, and the dump proves it.
function(tour_shot level village frames want)
  set(name "tour_level${level}")
  record_at(${name} ${level} "[0, -1, -1]")
  shot(${name} 1080 2340 --frames ${frames} --dump-world "${WORK_DIR}/${name}.json")
  dumped_position("${WORK_DIR}/${name}.json" "Game/LevelController/${village}/CameraRig" at)
  if(NOT at STREQUAL want)
    message(FATAL_ERROR "${name}: the camera rig is at ${at}, not on the tour point ${want}")
  endif()
endfunction()
tour_shot(5 Crossroads 460 "4.0 0.0 -11.0")
tour_shot(7 "Old Mill" 400 "3.700000047683716 1.7300000190734863 37.0")

# Villages of the later theme bands (five levels per theme), before anyone moves.
foreach(level 9 11 15)
  record_at(village_level${level} ${level} "[0, -1, -1]")
  shot(village_level${level} 1080 2340 --frames 240)
endforeach()

# The car level of level 2, ten seconds into its drive.
record_at(car_level2 2 "[0, -1, -1]")
shot(car_level2 1080 2340 --frames 600)

# The cave of level 3, just entered: a copy of the content with Farmstead's
# entrance moved in front of the character, who walks into it.
file(COPY "${SOURCE_DIR}/assets" DESTINATION "${WORK_DIR}/cave_content")
set(village "${WORK_DIR}/cave_content/assets/templates/levels/village_a.json")
file(READ "${village}" text)
set(entrance "\"name\": \"CaveEntrance\", \"position\": [24.0, 0, 34.0]")
string(FIND "${text}" "${entrance}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "Farmstead's cave entrance is no longer authored as ${entrance}; the cave shot needs a new edit")
endif()
string(REPLACE "${entrance}" "\"name\": \"CaveEntrance\", \"position\": [0, 0, 3]" text "${text}")
file(WRITE "${village}" "${text}")
file(WRITE "${WORK_DIR}/cave_walk.json" [=[[
{"t": 4, "type": "finger_down", "finger": 0, "x": 270, "y": 300},
{"t": 4.1, "type": "finger_move", "finger": 0, "x": 270, "y": 340},
{"t": 4.2, "type": "finger_move", "finger": 0, "x": 270, "y": 400},
{"t": 5, "type": "finger_up", "finger": 0, "x": 270, "y": 400}
]
]=])
record_at(cave_level3 3 "[0, 1, -1]")
shot(cave_level3 1080 2340 --frames 420 --assets "${WORK_DIR}/cave_content/assets" --input "${WORK_DIR}/cave_walk.json"
     --dump-world "${WORK_DIR}/cave_level3.json")
dumped_position("${WORK_DIR}/cave_level3.json" "Game/LevelController/Cave/Player" at)
message(STATUS "in the cave at ${at}")
