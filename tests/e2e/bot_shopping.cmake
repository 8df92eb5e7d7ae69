# The bot's shopping in level 3, from saves with money, through taps on the
# station panels alone. With 5000 money and one gun it first equips the
# newly unlocked colt at the armory, then buys the cheapest upgrades at the
# gun and health stations; with just enough for one health level it buys that
# and walks out of the health station's panel (which covers the lower half
# of the screen, where the stick is put down) on to the piles. Whatever the
# bot says it bought is what the record holds, and nothing more was charged.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P bot_shopping.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/data")
include("${CMAKE_CURRENT_LIST_DIR}/bot_common.inc")

# Case: money | inHandGuns | currentGunNumber | the colt's power | the bot's first shopping lines, in order.
set(cases
  "rich|5000|[0, -1, -1]|0|1|equipped gun 1 in holder 1,bought gun 1 power 2 for 270,bought gun 1 power 3 for 390,bought health 2 for 400,bought capacity 2 for 700"
  "one_health|450|[0, 1, -1]|1|5|bought health 2 for 400")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 money)
  list(GET fields 2 hand)
  list(GET fields 3 current)
  list(GET fields 4 colt)
  list(GET fields 5 wanted)
  string(REPLACE "," ";" wanted "${wanted}")
  file(REMOVE_RECURSE "${WORK_DIR}/data")
  write_record_at(3)
  read_record(record)
  string(JSON record SET "${record}" money ${money})
  string(JSON record SET "${record}" inHandGuns "${hand}")
  string(JSON record SET "${record}" currentGunNumber ${current})
  string(JSON record SET "${record}" gunUpgrades "{\"1\": {\"power\": ${colt}, \"craft\": 0}}")
  write_saves("${WORK_DIR}/data" "${record}")

  # A minute of level 3: shopping, then the first loads delivered.
  bot_run(said 1800)
  set(seen "")
  set(spent 0)
  set(health 1)
  set(capacity 1)
  set(power ${colt})
  set(second -1)
  foreach(line IN LISTS said)
    if(NOT line MATCHES "^bot: level 3: ((bought|equipped) .*)$")
      continue()
    endif()
    set(what "${CMAKE_MATCH_1}")
    list(APPEND seen "${what}")
    if(what MATCHES " for ([0-9]+)$")
      math(EXPR spent "${spent} + ${CMAKE_MATCH_1}")
    endif()
    if(what MATCHES "^bought health ([0-9]+)")
      set(health ${CMAKE_MATCH_1})
    elseif(what MATCHES "^bought capacity ([0-9]+)")
      set(capacity ${CMAKE_MATCH_1})
    elseif(what MATCHES "^bought gun 1 power ([0-9]+)")
      set(power ${CMAKE_MATCH_1})
    elseif(what MATCHES "^equipped gun ([0-9]+) in holder 1")
      set(second ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(LENGTH wanted n)
  list(LENGTH seen n_seen)
  if(n_seen LESS n)
    message(FATAL_ERROR "${name}: the bot's shopping: ${seen}\nwanted first: ${wanted}\n${said}")
  endif()
  list(SUBLIST seen 0 ${n} first)
  if(NOT first STREQUAL wanted OR (name STREQUAL "one_health" AND NOT n_seen EQUAL 1))
    message(FATAL_ERROR "${name}: the bot's shopping: ${seen}\nwanted first: ${wanted}\n${said}")
  endif()

  read_record(record)
  string(JSON saved_money GET "${record}" money)
  string(JSON saved_health GET "${record}" healthLevel)
  string(JSON saved_capacity GET "${record}" capLevel)
  string(JSON saved_power GET "${record}" gunUpgrades 1 power)
  string(JSON saved_second GET "${record}" inHandGuns 1)
  string(JSON store GET "${record}" currentFuelAmount)
  if(NOT second EQUAL -1)
    set(hand_second ${second})
  else()
    string(JSON hand_second GET "${hand}" 1)
  endif()
  # Coins picked up meanwhile only add to the money.
  math(EXPR floor "${money} - ${spent}")
  if(saved_money LESS floor OR NOT saved_health EQUAL health OR NOT saved_capacity EQUAL capacity
     OR NOT saved_power EQUAL power OR NOT saved_second EQUAL hand_second OR NOT store GREATER 0)
    message(FATAL_ERROR "${name}: the bot bought ${seen} for ${spent} of ${money}; the record:\n${record}\n${said}")
  endif()
  message(STATUS "${name}: ${seen}; money ${money} -> ${saved_money}, store ${store}")
endforeach()
