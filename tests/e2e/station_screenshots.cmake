# Screenshots of the stations' panels, a reward station's advert button and
# the rewarded house advert it plays, at 9 x 19.5 (1080 x 2340) and 3 x 4
# (1536 x 2048), reached through the game's own input from a level-3 save.
# Each run's interface dump must show what its picture is of. The PNGs are
# kept under build/test-artefacts/stations/ to be looked at.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P station_screenshots.cmake
cmake_policy(SET CMP0057 NEW)

set(game "${BUILD_DIR}/marrowfell")
include("${CMAKE_CURRENT_LIST_DIR}/saves.inc")
file(REMOVE_RECURSE "${WORK_DIR}")
set(out_dir "${BUILD_DIR}/test-artefacts/stations")
file(MAKE_DIRECTORY "${out_dir}")

set(button "Game/LevelController/Farmstead/Stations/GateStation/AdButton/Button")

# A joystick drag from whole second t0 to t1, written for a 540 x 960 screen
# and scaled to ${W} x ${H}: the stick's reach is an eighth of the screen
# width, so offsets scale by width.
function(drag t0 t1 x y dx dy out)
  math(EXPR ta "${t0}0 + 1")
  math(EXPR tb "${t0}0 + 2")
  math(EXPR sx "${x} * ${W} / 540")
  math(EXPR sy "${y} * ${H} / 960")
  math(EXPR mx "${sx} + ${dx} * ${W} / 1080")
  math(EXPR my "${sy} + ${dy} * ${W} / 1080")
  math(EXPR ex "${sx} + ${dx} * ${W} / 540")
  math(EXPR ey "${sy} + ${dy} * ${W} / 540")
  set(${out} "${${out}}
{\"t\": ${t0}, \"type\": \"finger_down\", \"finger\": 0, \"x\": ${sx}, \"y\": ${sy}},
{\"t\": ${ta}e-1, \"type\": \"finger_move\", \"finger\": 0, \"x\": ${mx}, \"y\": ${my}},
{\"t\": ${tb}e-1, \"type\": \"finger_move\", \"finger\": 0, \"x\": ${ex}, \"y\": ${ey}},
{\"t\": ${t1}, \"type\": \"finger_up\", \"finger\": 0, \"x\": ${ex}, \"y\": ${ey}}," PARENT_SCOPE)
endfunction()

# shot(NAME SECONDS EVENTS MUST_SHOW...): play to SECONDS, keep the last frame.
function(shot name seconds events)
  set(dir "${WORK_DIR}/${name}_${W}x${H}")
  write_plain_saves("${dir}/data" 5000 3 0)
  string(REGEX REPLACE ",$" "" events "${events}")
  file(WRITE "${dir}/timeline.json" "[${events}\n]\n")
  set(png "${out_dir}/${name}_${W}x${H}.png")
  file(REMOVE "${png}")
  math(EXPR frames "${seconds} * 60")
  execute_process(
    COMMAND "${game}" --headless --frames ${frames} --fixed-dt 0.0166667 --seed 1 --screen ${W}x${H}
            --data-dir "${dir}/data" --input "${dir}/timeline.json" --dump-ui "${dir}/ui.json"
            --screenshot "${png}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${png}")
    message(FATAL_ERROR "${name} at ${W}x${H}: exit ${rc}, no ${png}?\n${out}\n${err}")
  endif()
  file(STRINGS "${dir}/ui.json" lines REGEX "^ *\"path\": ")
  list(TRANSFORM lines REPLACE "^ *\"path\": \"([^\"]*)\",?$" "\\1")
  foreach(want ${ARGN})
    if(NOT want IN_LIST lines)
      message(FATAL_ERROR "${name} at ${W}x${H}: ${want} is not on screen\n${out}\n${err}")
    endif()
  endforeach()
endfunction()

foreach(size "1080;2340" "1536;2048")
  list(GET size 0 W)
  list(GET size 1 H)
  # The opening camera tour gives the controls back at 9 s.
  set(e "")
  drag(9 9.9 270 300 -50 -50 e)
  shot(gun_upgrade 12 "${e}" "Game/Canvas/GunUpgradePanel/Bar0/Buy")
  set(e "")
  drag(9 11 270 300 30 -50 e)
  shot(health_upgrade 13 "${e}" "Game/Canvas/HealthPanel/Health/Buy" "Game/Canvas/HealthPanel/Capacity/Buy")
  # Left, then down into the armory, away from the gun station.
  set(e "")
  drag(9 10.2 270 300 -60 0 e)
  drag(11 12.8 270 300 0 -60 e)
  shot(armory 15 "${e}" "Game/Canvas/ArmoryPanel/Slots/Slot1" "Game/Canvas/ArmoryPanel/Close")
  # Toward the gate station, stopping short of it: its advert button shows.
  set(e "")
  drag(9 10.5 270 300 -60 0 e)
  shot(station_button 12 "${e}" "${button}" "${button}/Ad/Label" "${button}/Label")
  string(APPEND e "\n{\"t\": 12, \"type\": \"tap\", \"target\": \"${button}\"},")
  shot(station_advert 15 "${e}" "Game/AdvertCanvas/Advert/Card/Headline" "Game/AdvertCanvas/Advert/Card/Skip")
endforeach()
