# The mix recorded by OpenAL Soft's wave writer while the character walks up
# to a guarded fuel pile in the farmstead and fights: the windows after the
# shots, hits and pick-ups are clearly louder than silence, and with the sound
# setting off the whole recording is silent. The game's sound trace says where
# each sound starts in the mix (MARROWFELL_RECORD_MIX).
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P sound_mix.cmake

set(game "${BUILD_DIR}/marrowfell")
set(save "${BUILD_DIR}/marrowfell-save")
set(wav "${BUILD_DIR}/marrowfell-wav")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# The farmstead with two guarded piles ahead of the character and pick-ups on
# the way to them.
file(COPY "${SOURCE_DIR}/assets" DESTINATION "${WORK_DIR}")
set(village "${WORK_DIR}/assets/templates/levels/village_a.json")
file(READ "${village}" text)
string(JSON n LENGTH "${text}" children)
foreach(pile "0;9" "5;13")
  list(GET pile 0 x)
  list(GET pile 1 z)
  math(EXPR number "${n} + 100")
  string(JSON text SET "${text}" children ${n}
    "{\"template\": \"FuelPile\", \"name\": \"Pile${n}\", \"position\": [${x}, 0, ${z}],
      \"overrides\": {\"\": {\"components\": {\"FuelPileScript\": {\"number\": ${number}, \"zombieCount\": 4}}}}}")
  math(EXPR n "${n} + 1")
endforeach()
# The character picks things up with its collector.
math(EXPR last "${n} - 1")
foreach(i RANGE ${last})
  string(JSON name ERROR_VARIABLE none GET "${text}" children ${i} name)
  if(name STREQUAL "Player")
    string(JSON text SET "${text}" children ${i} children "[{\"template\": \"Collector\", \"name\": \"Collector\"}]")
  endif()
endforeach()
# Pick-ups on the way: two coins and a fuel can.
foreach(item "Coin;2.5" "FuelCan;4" "Coin;5.5")
  list(GET item 0 template)
  list(GET item 1 z)
  string(JSON text SET "${text}" children ${n}
    "{\"template\": \"${template}\", \"name\": \"Item${n}\", \"position\": [0, 0.3, ${z}]}")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${village}" "${text}")

# Forward on the joystick for a second and a half, then stand and fight.
file(WRITE "${WORK_DIR}/walk.json" "[
  {\"t\": 5.0, \"type\": \"finger_down\", \"finger\": 0, \"x\": 270, \"y\": 200},
  {\"t\": 5.1, \"type\": \"finger_move\", \"finger\": 0, \"x\": 270, \"y\": 300},
  {\"t\": 6.4, \"type\": \"finger_up\", \"finger\": 0, \"x\": 270, \"y\": 300}
]\n")

# record(NAME SFX): a run on level 3 that leaves NAME.wav and NAME.trace.
function(record name sfx)
  set(data "${WORK_DIR}/${name}")
  file(MAKE_DIRECTORY "${data}")
  file(WRITE "${WORK_DIR}/${name}.record.json"
    "{\"money\": 0, \"level\": 3, \"score\": 0, \"currentFuelAmount\": 0, \"currentKill\": 0,
      \"inHandGuns\": [0, 1, -1], \"currentGunNumber\": 0, \"backPackFuelAmount\": 0, \"healthLevel\": 1,
      \"capLevel\": 1, \"minigunCount\": 0, \"gunUpgrades\": {}, \"openPos\": [], \"fuelPilePos\": {},
      \"caveDone\": false, \"vibration\": true, \"sfx\": ${sfx},
      \"lastSaveDate\": \"2026-01-01T00:00:00\", \"lastSaveDateKind\": \"Local\"}")
  execute_process(COMMAND "${save}" write "${WORK_DIR}/${name}.record.json" "${data}/Marrowfell.dat"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: cannot write the record (${rc}): ${err}")
  endif()
  file(WRITE "${WORK_DIR}/${name}.conf"
    "[general]\nchannels = mono\nsample-type = int16\nfrequency = 44100\ndither = false\n[wave]\nfile = ${WORK_DIR}/${name}.wav\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ALSOFT_DRIVERS=wave "ALSOFT_CONF=${WORK_DIR}/${name}.conf"
            "MARROWFELL_RECORD_MIX=${WORK_DIR}/${name}.trace"
            "${game}" --headless --frames 720 --fixed-dt 0.0166667 --seed 3 --assets "${WORK_DIR}/assets"
            --data-dir "${data}" --input "${WORK_DIR}/walk.json"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the game failed (${rc}):\n${out}\n${err}")
  endif()
  if(NOT EXISTS "${WORK_DIR}/${name}.wav")
    message(FATAL_ERROR "${name}: the wave writer left no file:\n${err}")
  endif()
endfunction()

# Sets OUT to the JSON that marrowfell-wav prints for the file and windows.
function(loudness file)
  set(args "")
  foreach(t ${ARGN})
    list(APPEND args --at ${t})
  endforeach()
  execute_process(COMMAND "${wav}" rms "${file}" --window 0.08 ${args}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "marrowfell-wav failed on ${file}: ${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
endfunction()

record(on true)
record(off false)

# Silence is -inf dB; "clearly above" is taken as above -46 dBFS (0.005).
set(threshold 0.005)
file(STRINGS "${WORK_DIR}/on.trace" trace)
foreach(kind gun_shot hit coin pickup_fuel)
  set(starts "")
  foreach(line IN LISTS trace)
    if(line MATCHES "^([0-9.]+) ${kind}$")
      list(APPEND starts ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(LENGTH starts count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no ${kind} sound was played; the trace:\n${trace}")
  endif()
  list(SUBLIST starts 0 6 starts)
  loudness("${WORK_DIR}/on.wav" ${starts})
  string(JSON windows GET "${OUT}" windows)
  string(JSON m LENGTH "${windows}")
  math(EXPR last "${m} - 1")
  set(figures "")
  foreach(i RANGE ${last})
    string(JSON r GET "${windows}" ${i})
    list(GET starts ${i} t)
    string(APPEND figures " ${r}@${t}s")
    if(r LESS threshold)
      message(FATAL_ERROR "${kind} at ${t} s of the mix: RMS ${r} is not above silence")
    endif()
  endforeach()
  message(STATUS "${kind} (${count} played), RMS of the 80 ms after each:${figures}")
endforeach()
loudness("${WORK_DIR}/on.wav")
message(STATUS "sound on, whole mix: ${OUT}")

loudness("${WORK_DIR}/off.wav")
message(STATUS "sound off, whole mix: ${OUT}")
string(JSON peak GET "${OUT}" peak)
string(JSON seconds GET "${OUT}" seconds)
if(NOT peak EQUAL 0 OR seconds LESS 0.5)
  message(FATAL_ERROR "with the sound off the mix is not silent (peak ${peak}, ${seconds} s)")
endif()
