# A copied content folder given with --assets is the only content the game
# reads: intact it plays; with one file broken (a level, a material, a sound)
# or a used material taken out, the game refuses to start with one line that
# names the file, the place in it and the reason, and writes no save.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P content_folder.cmake

set(game "${BUILD_DIR}/marrowfell")
file(REMOVE_RECURSE "${WORK_DIR}")

# A fresh copy of the game's assets at WORK_DIR/<case>/assets.
function(copy_assets case)
  file(MAKE_DIRECTORY "${WORK_DIR}/${case}")
  file(COPY "${SOURCE_DIR}/assets" DESTINATION "${WORK_DIR}/${case}")
endfunction()

# Replaces `from` by `to` in a file of the copy; the case is void if nothing matched.
function(break_file case file from to)
  set(path "${WORK_DIR}/${case}/assets/${file}")
  file(READ "${path}" text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${case}: \"${from}\" is not in ${file}; the case needs a new edit")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
  file(WRITE "${path}" "${text}")
endfunction()

function(play case)
  execute_process(
    COMMAND "${game}" --headless --frames 5 --assets "${WORK_DIR}/${case}/assets" --data-dir "${WORK_DIR}/${case}/data"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# `line` is a regular expression for the whole line; places that move when the
# level is edited are matched loosely.
function(expect_refused case line)
  play(${case})
  if(rc EQUAL 0)
    message(FATAL_ERROR "${case}: the game started on broken content:\n${err}")
  endif()
  if(NOT err MATCHES "(^|\n)${line}\n")
    message(FATAL_ERROR "${case}: expected a line matching\n  ${line}\ngot (${rc}):\n${err}")
  endif()
  if(EXISTS "${WORK_DIR}/${case}/data/Marrowfell.dat")
    message(FATAL_ERROR "${case}: the game saved before refusing the content")
  endif()
endfunction()

copy_assets(intact)
play(intact)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK_DIR}/intact/data/Marrowfell.dat")
  message(FATAL_ERROR "intact: the game did not start on a copy of its assets (${rc}):\n${err}")
endif()

copy_assets(level_type)
break_file(level_type templates/levels/village_a.json "\"maxCount\": 30," "\"maxCount\": \"thirty\",")
expect_refused(level_type
  "assets/templates/levels/village_a\\.json: /components/[0-9]+/maxCount: expected int, found string")

copy_assets(level_range)
break_file(level_range templates/levels/village_a.json "\"maxCount\": 30," "\"maxCount\": 99999999999,")
expect_refused(level_range
  "assets/templates/levels/village_a\\.json: /components/[0-9]+/maxCount: 99999999999 is out of range for an int \\(-2147483648\\.\\.2147483647\\)")

copy_assets(level_syntax)
break_file(level_syntax templates/levels/village_a.json "\"haveBoss\": true," "\"haveBoss\": true")
expect_refused(level_syntax
  "assets/templates/levels/village_a\\.json: line [0-9]+, column [0-9]+: syntax error while parsing object - unexpected string literal; expected '}'")

copy_assets(material)
file(WRITE "${WORK_DIR}/material/assets/materials/Ground.json" "{\"shader\": \"glossy\"}\n")
expect_refused(material "assets/materials/Ground\\.json: /shader: expected \"lit\" or \"unlit\"")

copy_assets(sound)
file(WRITE "${WORK_DIR}/sound/assets/sounds/hit.json" "{\"duration\": 0.2, \"layers\": [{\"frequency\": -5}]}\n")
expect_refused(sound "assets/sounds/hit\\.json: /layers/0: \"frequency\" must lie in [0-9.]+\\.\\.[0-9.]+")

# The renderer's materials come from the copy too, not from the source tree.
copy_assets(material_gone)
file(REMOVE "${WORK_DIR}/material_gone/assets/materials/Ground.json")
expect_refused(material_gone "assets/templates/[a-z_/]+\\.json: /[^ ]+: unresolved reference: no material named \"Ground\"( \\(in [^\n]+\\))?")
