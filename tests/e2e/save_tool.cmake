# marrowfell-save end to end: a record written from JSON dumps back the same;
# the raw dump shows the record graph; bad input fails with a message.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P save_tool.cmake

set(tool "${BUILD_DIR}/marrowfell-save")
if(NOT EXISTS "${tool}")
  message(FATAL_ERROR "${tool} is not built")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(save "${WORK_DIR}/Marrowfell.dat")

set(record [=[{
  "money": 1234, "level": 7, "score": 3, "currentFuelAmount": 20, "currentKill": 9,
  "inHandGuns": [2, 0, -1],
  "currentGunNumber": 2, "backPackFuelAmount": 15, "healthLevel": 4, "capLevel": 2, "minigunCount": 1,
  "gunUpgrades": {"0": {"power": 1, "craft": 0}, "1": {"power": 2, "craft": 1}, "9": {"power": 5, "craft": 2}},
  "openPos": [3, 5, 8, 13, 21],
  "fuelPilePos": {"2": 40, "7": 100},
  "caveDone": true, "vibration": false, "sfx": true,
  "lastSaveDate": "2026-12-20T10:11:12.0000000", "lastSaveDateKind": "Local"
}]=])
file(WRITE "${WORK_DIR}/record.json" "${record}")

function(run expect_success)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_success AND NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${err}")
  endif()
  if(NOT expect_success AND rc EQUAL 0)
    message(FATAL_ERROR "succeeded but should have failed: ${ARGN}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Write, dump, compare.
run(TRUE "${tool}" write "${WORK_DIR}/record.json" "${save}")
run(TRUE "${tool}" dump "${save}")
string(JSON same EQUAL "${record}" "${out}")
if(NOT same)
  message(FATAL_ERROR "the dump differs from the record written:\n${out}")
endif()
if(EXISTS "${save}.tmp")
  message(FATAL_ERROR "the crash-safe write left its temporary file")
endif()

# The raw dump: the root is the PlayerData class record of our library.
run(TRUE "${tool}" dump --raw "${save}")
string(JSON root_class GET "${out}" objects 0 class)
string(JSON root_library GET "${out}" objects 0 library)
string(JSON money GET "${out}" objects 0 members 0 value)
if(NOT root_class STREQUAL "PlayerData" OR NOT root_library MATCHES "^Marrowfell, " OR NOT money EQUAL 1234)
  message(FATAL_ERROR "unexpected raw dump:\n${out}")
endif()

# A file that is no save file: both dumps fail and say why.
file(WRITE "${WORK_DIR}/bad.dat" "this is not a save file")
foreach(mode "" "--raw")
  run(FALSE "${tool}" dump ${mode} "${WORK_DIR}/bad.dat")
  if(NOT err MATCHES "bad.dat: .*not an MS-NRBF stream")
    message(FATAL_ERROR "no clear message for a bad file: ${err}")
  endif()
endforeach()

# A missing file, and a record with a misspelt field: non-zero, and the old save stays.
run(FALSE "${tool}" dump "${WORK_DIR}/absent.dat")
string(REPLACE "\"money\"" "\"mony\"" misspelt "${record}")
file(WRITE "${WORK_DIR}/misspelt.json" "${misspelt}")
run(FALSE "${tool}" write "${WORK_DIR}/misspelt.json" "${save}")
if(NOT err MATCHES "unknown field \"mony\"")
  message(FATAL_ERROR "no clear message for a bad record: ${err}")
endif()
run(TRUE "${tool}" dump "${save}")
string(JSON same EQUAL "${record}" "${out}")
if(NOT same)
  message(FATAL_ERROR "a refused write changed the save file")
endif()
