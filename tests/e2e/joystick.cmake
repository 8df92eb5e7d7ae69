# Steering end to end, through the game's own input path: in the first
# village a finger goes down at the lower middle of the screen, drags up, then
# right, then lifts. Runs of the same timeline cut at different frames show the
# character walking forward, then right, the joystick drawn where the finger
# touched with its knob on the rim, and no movement after the lift. A finger
# that starts on a button never steers.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P joystick.cmake

set(game "${BUILD_DIR}/marrowfell")
set(tool "${BUILD_DIR}/marrowfell-save")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# 540 x 960: the joystick is W / 4 = 135 px wide, the knob travels W / 8 = 67.5 px.
set(touch_x 270)
set(touch_y 200)
file(WRITE "${WORK_DIR}/steer.json" "[
  {\"t\": 5.0, \"type\": \"finger_down\", \"finger\": 0, \"x\": 270, \"y\": 200},
  {\"t\": 5.1, \"type\": \"finger_move\", \"finger\": 0, \"x\": 270, \"y\": 240},
  {\"t\": 5.2, \"type\": \"finger_move\", \"finger\": 0, \"x\": 270, \"y\": 300},
  {\"t\": 5.8, \"type\": \"finger_move\", \"finger\": 0, \"x\": 370, \"y\": 200},
  {\"t\": 7.0, \"type\": \"finger_up\", \"finger\": 0, \"x\": 370, \"y\": 200}
]\n")

# run(NAME FRAMES TIMELINE [extra flags]): a headless run at 60 frames a second
# that leaves NAME.world.json and NAME.ui.json.
function(run name frames timeline)
  execute_process(
    COMMAND "${game}" --headless --frames ${frames} --fixed-dt 0.0166667 --seed 1
            --data-dir "${WORK_DIR}/${name}" --input "${timeline}"
            --dump-world "${WORK_DIR}/${name}.world.json" --dump-ui "${WORK_DIR}/${name}.ui.json" ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the game failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

# Sets OUT_X, OUT_Z and OUT_YAW from the entry whose path ends in SUFFIX, and
# OUT_HEALTH when the entry has one.
function(object_of name suffix)
  file(READ "${WORK_DIR}/${name}.world.json" world)
  string(JSON count LENGTH "${world}")
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON path GET "${world}" ${i} path)
    string(LENGTH "${suffix}" n)
    string(LENGTH "${path}" len)
    if(len LESS n)
      continue()
    endif()
    math(EXPR from "${len} - ${n}")
    string(SUBSTRING "${path}" ${from} -1 tail)
    if(tail STREQUAL "${suffix}")
      string(JSON x GET "${world}" ${i} position 0)
      string(JSON z GET "${world}" ${i} position 2)
      string(JSON yaw GET "${world}" ${i} rotation 1)
      string(JSON health ERROR_VARIABLE nohealth GET "${world}" ${i} health)
      set(OUT_X ${x} PARENT_SCOPE)
      set(OUT_Z ${z} PARENT_SCOPE)
      set(OUT_YAW ${yaw} PARENT_SCOPE)
      set(OUT_HEALTH "${health}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${name}: no object ending in ${suffix} in the world dump")
endfunction()

# Sets OUT_RECT to "x;y;w;h" of the interface element PATH, or "" when it is not shown.
function(rect_of name path)
  file(READ "${WORK_DIR}/${name}.ui.json" ui)
  string(JSON count LENGTH "${ui}")
  math(EXPR last "${count} - 1")
  set(OUT_RECT "" PARENT_SCOPE)
  foreach(i RANGE ${last})
    string(JSON p GET "${ui}" ${i} path)
    if(p STREQUAL "${path}")
      set(r "")
      foreach(k 0 1 2 3)
        string(JSON v GET "${ui}" ${i} rect ${k})
        list(APPEND r ${v})
      endforeach()
      set(OUT_RECT "${r}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# cmake compares numbers as integers only: millimetres.
function(mm value out)
  math(EXPR v "0")
  string(REGEX MATCH "^(-?)([0-9]*)\\.?([0-9]*)" m "${value}")
  set(sign "${CMAKE_MATCH_1}")
  set(int "${CMAKE_MATCH_2}")
  string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 frac)
  if(int STREQUAL "")
    set(int 0)
  endif()
  math(EXPR v "${int} * 1000 + 1${frac} - 1000")
  if(sign STREQUAL "-")
    math(EXPR v "0 - ${v}")
  endif()
  set(${out} ${v} PARENT_SCOPE)
endfunction()

# expect("a GREATER 3" "message"): the condition is parsed as if() would.
function(expect cond message)
  cmake_language(EVAL CODE "if(${cond})\n set(ok TRUE)\nelse()\n set(ok FALSE)\nendif()")
  if(NOT ok)
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

set(player "/Player")

# The first village tours its fuel piles while the player waits; a record with
# some fuel delivered starts it without the tour. Both files: a missing backup
# would be made from the defaults and win.
file(WRITE "${WORK_DIR}/idle.json" "[]\n")
run(fresh 240 "${WORK_DIR}/idle.json")
execute_process(COMMAND "${tool}" dump "${WORK_DIR}/fresh/Marrowfell.dat" OUTPUT_VARIABLE record RESULT_VARIABLE rc)
expect("rc EQUAL 0" "the progress file of the fresh run can't be read")
string(JSON record SET "${record}" currentFuelAmount 1)
file(WRITE "${WORK_DIR}/no_tour.json" "${record}")
foreach(name up right lifted later)
  file(MAKE_DIRECTORY "${WORK_DIR}/${name}")
  foreach(file Marrowfell.dat MarrowfellBackup.dat)
    execute_process(COMMAND "${tool}" write "${WORK_DIR}/no_tour.json" "${WORK_DIR}/${name}/${file}" RESULT_VARIABLE rc)
    expect("rc EQUAL 0" "cannot write the record to ${name}/${file}")
  endforeach()
endforeach()

# 1. Up: 5.78 s, the finger still held high above the touch point.
run(up 347 "${WORK_DIR}/steer.json")
object_of(up "${player}")
mm(${OUT_X} up_x)
mm(${OUT_Z} up_z)
expect("up_z GREATER 3000" "dragging up should walk the character forward (+z), it stands at x ${OUT_X}, z ${OUT_Z}")
expect("up_x LESS 50 AND up_x GREATER -50" "dragging up should not move it sideways: x ${OUT_X}")
expect("\"${OUT_HEALTH}\" STREQUAL \"100.0\" OR \"${OUT_HEALTH}\" STREQUAL \"100\"" "the character's health is dumped: ${OUT_HEALTH}")
rect_of(up "Game/JoystickCanvas/Joystick")
expect("\"${OUT_RECT}\" STREQUAL \"202.5;132.5;135.0;135.0\"" "the joystick should be centred on the touch (270, 200): ${OUT_RECT}")
rect_of(up "Game/JoystickCanvas/Joystick/Knob")
expect("\"${OUT_RECT}\" STREQUAL \"247.5;245.0;45.0;45.0\"" "the knob should sit on the rim straight up: ${OUT_RECT}")

# 2. Right: 6.97 s, the finger held to the right of the touch point.
run(right 418 "${WORK_DIR}/steer.json")
object_of(right "${player}")
mm(${OUT_X} right_x)
mm(${OUT_Z} right_z)
math(EXPR dz "${right_z} - ${up_z}")
expect("right_x GREATER 5000" "dragging right should walk the character to +x: x ${OUT_X}")
expect("dz LESS 500 AND dz GREATER -1" "after the turn it should not go on forward: z ${OUT_Z} (was ${up_z} mm)")
# With no zombie in reach the body faces the travel direction; with one, it
# faces its target instead, by design.
function(zombie_within name cx cz reach)
  file(READ "${WORK_DIR}/${name}.world.json" world)
  string(JSON count LENGTH "${world}")
  math(EXPR last "${count} - 1")
  set(found FALSE)
  foreach(i RANGE ${last})
    string(JSON health ERROR_VARIABLE nohealth GET "${world}" ${i} health)
    string(JSON path GET "${world}" ${i} path)
    if(nohealth OR path MATCHES "/Player$")
      continue()
    endif()
    string(JSON x GET "${world}" ${i} position 0)
    string(JSON z GET "${world}" ${i} position 2)
    mm(${x} zx)
    mm(${z} zz)
    math(EXPR d2 "((${zx} - ${cx}) / 10) * ((${zx} - ${cx}) / 10) + ((${zz} - ${cz}) / 10) * ((${zz} - ${cz}) / 10)")
    math(EXPR r2 "${reach} * ${reach} / 100")
    if(d2 LESS r2)
      set(found TRUE)
    endif()
  endforeach()
  set(OUT_NEAR ${found} PARENT_SCOPE)
endfunction()
zombie_within(right ${right_x} ${right_z} 5000)
object_of(right "${player}/Body")
mm(${OUT_YAW} yaw)
if(NOT OUT_NEAR)
  expect("yaw GREATER 85000 AND yaw LESS 95000" "the body should face the travel direction (yaw 90): ${OUT_YAW}")
endif()
rect_of(right "Game/JoystickCanvas/Joystick/Knob")
expect("\"${OUT_RECT}\" STREQUAL \"315.0;177.5;45.0;45.0\"" "the knob should sit on the rim to the right: ${OUT_RECT}")

# 3. The lift (7.0 s) stops the character at once; two seconds later it stands
# where it stood one frame after the lift, and the joystick is gone.
run(lifted 421 "${WORK_DIR}/steer.json")
run(later 540 "${WORK_DIR}/steer.json")
object_of(lifted "${player}")
set(lifted_at "${OUT_X} ${OUT_Z}")
object_of(later "${player}")
expect("\"${lifted_at}\" STREQUAL \"${OUT_X} ${OUT_Z}\"" "the character moved after the lift: ${lifted_at} -> ${OUT_X} ${OUT_Z}")
rect_of(later "Game/JoystickCanvas/Joystick")
expect("\"${OUT_RECT}\" STREQUAL \"\"" "the joystick should be hidden after the lift: ${OUT_RECT}")

# 4. A finger that starts on a button: two guns in hand show the holder
# buttons; the finger goes down on holder 0 and drags up into the play area.
execute_process(COMMAND "${tool}" dump "${WORK_DIR}/later/Marrowfell.dat" OUTPUT_VARIABLE record RESULT_VARIABLE rc)
expect("rc EQUAL 0" "the progress file of the first runs can't be read")
string(JSON record SET "${record}" inHandGuns "[0, 1, -1]")
string(JSON record SET "${record}" backPackFuelAmount 0)
file(WRITE "${WORK_DIR}/two_guns.json" "${record}")
file(MAKE_DIRECTORY "${WORK_DIR}/probe" "${WORK_DIR}/button")
# Both files: a missing backup would be made from the defaults and win.
foreach(file probe/Marrowfell.dat probe/MarrowfellBackup.dat button/Marrowfell.dat button/MarrowfellBackup.dat)
  execute_process(COMMAND "${tool}" write "${WORK_DIR}/two_guns.json" "${WORK_DIR}/${file}" RESULT_VARIABLE rc)
  expect("rc EQUAL 0" "cannot write the two-gun record to ${file}")
endforeach()
run(probe 300 "${WORK_DIR}/idle.json")
rect_of(probe "Game/Canvas/InGame/Holders/Holder0")
expect("NOT \"${OUT_RECT}\" STREQUAL \"\"" "holder 0 should be shown with two guns in hand")
set(box "")
foreach(k 0 1 2 3)
  list(GET OUT_RECT ${k} v)
  string(REGEX REPLACE "\\..*$" "" v "${v}")  # whole pixels are enough
  list(APPEND box ${v})
endforeach()
list(GET box 0 bx)
list(GET box 1 by)
list(GET box 2 bw)
list(GET box 3 bh)
math(EXPR cx "${bx} + ${bw} / 2")
math(EXPR cy "${by} + ${bh} / 2")
math(EXPR up_y "${cy} + 300")
file(WRITE "${WORK_DIR}/button.json" "[
  {\"t\": 5.0, \"type\": \"finger_down\", \"finger\": 0, \"x\": ${cx}, \"y\": ${cy}},
  {\"t\": 5.2, \"type\": \"finger_move\", \"finger\": 0, \"x\": ${cx}, \"y\": ${up_y}},
  {\"t\": 6.5, \"type\": \"finger_up\", \"finger\": 0, \"x\": ${cx}, \"y\": ${up_y}}
]\n")
run(button 360 "${WORK_DIR}/button.json")
object_of(button "${player}")
mm(${OUT_X} bx_mm)
mm(${OUT_Z} bz_mm)
expect("bx_mm LESS 10 AND bx_mm GREATER -10 AND bz_mm LESS 10 AND bz_mm GREATER -10"
       "a drag that began on a button moved the character to ${OUT_X}, ${OUT_Z}")
rect_of(button "Game/JoystickCanvas/Joystick")
expect("\"${OUT_RECT}\" STREQUAL \"\"" "a touch on a button should not show the joystick: ${OUT_RECT}")
