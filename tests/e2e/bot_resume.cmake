# A game stopped in the middle of level 3, after fuel was taken from the piles
# and delivered, resumes with what the last 3-second save held: the pile
# contents, the store and the kill count.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P bot_resume.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data")
include("${CMAKE_CURRENT_LIST_DIR}/bot_common.inc")

write_record_at(3)

# About 90 s of level 3; the frame bound ends the run there.
bot_run(said 2800)
bot_level_seen("${said}" 3 start_piles start_store start_kills)
read_record(saved)
string(JSON level GET "${saved}" level)
string(JSON store GET "${saved}" currentFuelAmount)
string(JSON kills GET "${saved}" currentKill)
record_piles("${saved}" piles)
if(NOT level EQUAL 3 OR NOT store GREATER 0 OR NOT kills GREATER 0 OR piles STREQUAL start_piles)
  message(FATAL_ERROR "the run did not stop in the middle of level 3 (it began with piles ${start_piles}):\n${saved}")
endif()

# A new start: the village shows what was saved.
bot_run(said 90)
bot_level_seen("${said}" 3 resumed_piles resumed_store resumed_kills)
if(NOT resumed_piles STREQUAL piles OR NOT resumed_store EQUAL store OR NOT resumed_kills EQUAL kills)
  message(FATAL_ERROR "saved: piles ${piles}, store ${store}, kills ${kills}\n"
                      "resumed: piles ${resumed_piles}, store ${resumed_store}, kills ${resumed_kills}")
endif()
message(STATUS "resumed level 3 with piles ${piles}, store ${store}, kills ${kills}")
