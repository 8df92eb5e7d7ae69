# The level-complete panel's "x3" through the game's own input: the rewarded
# house advert covers the screen (run 1 ends while it shows), and once it is
# closed the record's money has risen by three times the earnings, once
# (run 2 taps close twice and continue after it).
# A car-level save (level 4) with 12 kills: completed, the level becomes 5,
# so the earnings are 12 x 14 = 168 and the advert pays 504; the village of
# level 5 then writes the record every 3 s.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P rewarded_advert.cmake
cmake_policy(SET CMP0057 NEW)

set(game "${BUILD_DIR}/marrowfell")
include("${CMAKE_CURRENT_LIST_DIR}/saves.inc")
file(REMOVE_RECURSE "${WORK_DIR}")

set(x3 "Game/Canvas/LevelCompletePanel/WatchAd")
set(close "Game/AdvertCanvas/Advert/Card/Close")
set(continue "Game/Canvas/LevelCompletePanel/Continue")

function(prepare dir)
  write_plain_saves("${dir}/data" 100 4 12)
endfunction()

function(play dir frames timeline)
  file(WRITE "${dir}/timeline.json" "${timeline}")
  execute_process(
    COMMAND "${game}" --headless --frames ${frames} --fixed-dt 0.0166667 --seed 1
            --data-dir "${dir}/data" --input "${dir}/timeline.json" --dump-ui "${dir}/ui.json"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game failed (${rc}):\n${out}\n${err}")
  endif()
  set(log "${out}${err}" PARENT_SCOPE)
endfunction()

function(money_of dir out)
  execute_process(COMMAND "${tool}" dump "${dir}/data/Marrowfell.dat"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE record ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the progress file can't be read (${rc}): ${err}")
  endif()
  string(JSON m GET "${record}" money)
  set(${out} ${m} PARENT_SCOPE)
endfunction()

# Paths of the interface elements on screen at the end of a run.
function(ui_paths dir out)
  file(READ "${dir}/ui.json" ui)
  string(JSON count LENGTH "${ui}")
  math(EXPR last "${count} - 1")
  set(paths "")
  foreach(i RANGE ${last})
    string(JSON path GET "${ui}" ${i} path)
    list(APPEND paths "${path}")
  endforeach()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# Run 1: N at 4 s, x3 at 6 s (the panel has slid in), the run ends at 9 s
# while the advert is up.
set(one "${WORK_DIR}/showing")
prepare("${one}")
play("${one}" 540 "[
{\"t\": 4, \"type\": \"key_press\", \"key\": \"N\"},
{\"t\": 6, \"type\": \"tap\", \"target\": \"${x3}\"}
]\n")
ui_paths("${one}" paths)
foreach(want "Game/AdvertCanvas/Advert" "Game/AdvertCanvas/Advert/Card/Headline" "Game/AdvertCanvas/Advert/Card/Skip")
  if(NOT want IN_LIST paths)
    message(FATAL_ERROR "${want} is not on screen while the rewarded advert plays:\n${log}")
  endif()
endforeach()
if("${close}" IN_LIST paths)
  message(FATAL_ERROR "the advert's close button shows before its countdown ended")
endif()

# Run 2: the same, then close at 12 s (the advert ran 5 s), close again and
# continue; 17 s in all, so the next level's saves have written the record.
set(two "${WORK_DIR}/closed")
prepare("${two}")
play("${two}" 1020 "[
{\"t\": 4, \"type\": \"key_press\", \"key\": \"N\"},
{\"t\": 6, \"type\": \"tap\", \"target\": \"${x3}\"},
{\"t\": 12, \"type\": \"tap\", \"target\": \"${close}\"},
{\"t\": 12.1, \"type\": \"tap\", \"target\": \"${close}\"},
{\"t\": 12.2, \"type\": \"tap\", \"target\": \"${continue}\"}
]\n")
money_of("${two}" money)
if(NOT money EQUAL 604)
  message(FATAL_ERROR "money after the x3 advert is ${money}, expected 100 + 3 x 168 = 604:\n${log}")
endif()
ui_paths("${two}" paths)
if("Game/AdvertCanvas/Advert" IN_LIST paths)
  message(FATAL_ERROR "the advert is still on screen after its close button")
endif()
file(STRINGS "${two}/data/analytics.jsonl" lines REGEX "RV_CompleteX3|All_Rewards")
list(LENGTH lines n)
if(NOT n EQUAL 2)
  message(FATAL_ERROR "expected one All_Rewards and one RV_CompleteX3 event, got:\n${lines}")
endif()
