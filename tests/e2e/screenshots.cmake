# The screenshots named in the README, made with the same flags `make run`
# passes: the demo scene, and level 1 on a tall phone screen. Each is a PNG of
# the requested size under build/test-artefacts/.
# Run as: cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P screenshots.cmake

set(game "${BUILD_DIR}/marrowfell")
if(NOT EXISTS "${game}")
  message(FATAL_ERROR "${game} is not built")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}" "${BUILD_DIR}/test-artefacts")

# shot(NAME WIDTH HEIGHT flags...)
function(shot name width height)
  set(png "${BUILD_DIR}/test-artefacts/${name}.png")
  file(REMOVE "${png}")
  execute_process(
    COMMAND "${game}" --headless --fixed-dt 0.0166667 --seed 1 --data-dir "${WORK_DIR}/${name}"
            --screen ${width}x${height} --screenshot "${png}" ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: exit ${rc}\n${out}\n${err}")
  endif()
  if(NOT EXISTS "${png}")
    message(FATAL_ERROR "${name}: no screenshot at ${png}")
  endif()
  # PNG signature, then IHDR's big-endian width and height.
  file(READ "${png}" head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${name}: ${png} is not a PNG")
  endif()
  string(SUBSTRING "${head}" 32 8 w)
  string(SUBSTRING "${head}" 40 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  if(NOT w EQUAL width OR NOT h EQUAL height)
    message(FATAL_ERROR "${name}: ${w}x${h}, expected ${width}x${height}")
  endif()
endfunction()

shot(demo 540 960 --scene demo --frames 90)
shot(level1 1080 2340 --frames 240)
