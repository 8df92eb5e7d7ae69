# Arrows at the screen edges toward fuel piles off screen, in the farmstead on
# a tall phone screen: four guarded piles around the village, three arrows,
# each head shown inside the margin band. Leaves the picture at
# build/test-artefacts/quest_pointers.png.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P quest_pointers.cmake

set(game "${BUILD_DIR}/marrowfell")
set(save "${BUILD_DIR}/marrowfell-save")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data" "${BUILD_DIR}/test-artefacts")

file(COPY "${SOURCE_DIR}/assets" DESTINATION "${WORK_DIR}")
set(village "${WORK_DIR}/assets/templates/levels/village_a.json")
file(READ "${village}" text)
string(JSON n LENGTH "${text}" children)
foreach(pile "-22;6" "21;12" "-8;70" "14;-16")
  list(GET pile 0 x)
  list(GET pile 1 z)
  math(EXPR number "${n} + 100")
  string(JSON text SET "${text}" children ${n}
    "{\"template\": \"FuelPile\", \"name\": \"Pile${n}\", \"position\": [${x}, 0, ${z}],
      \"overrides\": {\"\": {\"components\": {\"FuelPileScript\": {\"number\": ${number}, \"zombieCount\": 2}}}}}")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${village}" "${text}")

file(WRITE "${WORK_DIR}/record.json"
  "{\"money\": 0, \"level\": 3, \"score\": 0, \"currentFuelAmount\": 0, \"currentKill\": 0,
    \"inHandGuns\": [0, 1, -1], \"currentGunNumber\": 0, \"backPackFuelAmount\": 0, \"healthLevel\": 1,
    \"capLevel\": 1, \"minigunCount\": 0, \"gunUpgrades\": {}, \"openPos\": [], \"fuelPilePos\": {},
    \"caveDone\": false, \"vibration\": true, \"sfx\": true,
    \"lastSaveDate\": \"2026-01-01T00:00:00\", \"lastSaveDateKind\": \"Local\"}")
execute_process(COMMAND "${save}" write "${WORK_DIR}/record.json" "${WORK_DIR}/data/Marrowfell.dat"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot write the record (${rc}): ${err}")
endif()

set(width 1080)
set(height 2340)
set(png "${BUILD_DIR}/test-artefacts/quest_pointers.png")
file(REMOVE "${png}")
execute_process(
  COMMAND "${game}" --headless --frames 300 --fixed-dt 0.0166667 --seed 1 --assets "${WORK_DIR}/assets"
          --data-dir "${WORK_DIR}/data" --screen ${width}x${height} --screenshot "${png}"
          --dump-ui "${WORK_DIR}/ui.json"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${png}")
  message(FATAL_ERROR "the game failed (${rc}):\n${out}\n${err}")
endif()

# Every head shown lies in the band: centre x in r..W-r, y in 2r..H-2r, with
# r = aspect x W x 0.2.
math(EXPR r "${width} * ${width} / ${height} / 5")
file(READ "${WORK_DIR}/ui.json" ui)
string(JSON count LENGTH "${ui}")
math(EXPR last "${count} - 1")
set(heads 0)
foreach(i RANGE ${last})
  string(JSON path GET "${ui}" ${i} path)
  if(NOT path MATCHES "^Game/Canvas/QuestPointer/Pointer[0-9]/Pivot/Head$")
    continue()
  endif()
  math(EXPR heads "${heads} + 1")
  string(JSON x GET "${ui}" ${i} rect 0)
  string(JSON y GET "${ui}" ${i} rect 1)
  string(JSON w GET "${ui}" ${i} rect 2)
  string(JSON h GET "${ui}" ${i} rect 3)
  foreach(v x y w h)
    string(REGEX REPLACE "\\..*$" "" ${v} "${${v}}")  # whole pixels are enough here
  endforeach()
  math(EXPR cx "${x} + ${w} / 2")
  math(EXPR cy "${y} + ${h} / 2")
  math(EXPR lo_x "${r} - 1")
  math(EXPR hi_x "${width} - ${r} + 1")
  math(EXPR lo_y "2 * ${r} - 1")
  math(EXPR hi_y "${height} - 2 * ${r} + 1")
  if(cx LESS lo_x OR cx GREATER hi_x OR cy LESS lo_y OR cy GREATER hi_y)
    message(FATAL_ERROR "${path} at (${cx}, ${cy}) is outside the band (r = ${r})")
  endif()
  message(STATUS "${path} at (${cx}, ${cy})")
endforeach()
if(NOT heads EQUAL 3)
  message(FATAL_ERROR "${heads} arrows shown for four piles off screen, expected all three")
endif()
