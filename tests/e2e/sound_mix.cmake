# The mix recorded by OpenAL Soft's wave writer while the bot plays the
# farmstead (level 3): the windows after the shots, hits and pick-ups are
# clearly louder than silence, and with the sound setting off the whole
# recording is silent. The game's sound trace says where each sound starts in
# the mix (MARROWFELL_RECORD_MIX); recording keeps the game at the mix's pace,
# so each run takes its game time on the wall clock.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P sound_mix.cmake

set(game "${BUILD_DIR}/marrowfell")
set(save "${BUILD_DIR}/marrowfell-save")
set(wav "${BUILD_DIR}/marrowfell-wav")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# record(NAME SFX FRAMES): a bot run on level 3 that leaves NAME.wav and NAME.trace.
function(record name sfx frames)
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
            "${game}" --headless --autoplay --frames ${frames} --fixed-dt 0.0166667 --seed 3 --data-dir "${data}"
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

record(on true 900)
record(off false 600)

# Silence is -inf dB; "clearly above" is taken as above -46 dBFS (0.005).
set(threshold 0.005)
file(STRINGS "${WORK_DIR}/on.trace" trace)
foreach(kind gun_shot hit coin)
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
