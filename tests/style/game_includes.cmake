# The game speaks only the engine's API: no file under a game folder includes
# SDL, GL/GLES/EGL, Bullet, Recast/Detour or OpenAL headers.
#   cmake -DSOURCE_DIR=<repository> -P game_includes.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(game_folders progress levels player world ui services motion game bot)
# Matched against the included path as written. Library headers are included
# bare or under their own folder, so a game header such as "player/Bullet.h"
# never matches.
set(forbidden
  "^(SDL2?|GL|GLES|GLES2|GLES3|EGL|KHR|AL|bullet|Bullet[A-Za-z]*|LinearMath|recastnavigation|DetourCrowd|DetourTileCache)/"
  "^SDL[A-Za-z0-9_]*\\.h$"
  "^bt[A-Z][A-Za-z0-9_]*\\.h$"
  "^(Recast|Detour)[A-Za-z0-9_]*\\.h$"
  "^(al|alc|alext|efx)\\.h$")

set(files)
foreach(folder ${game_folders})
  if(IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
         "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.inl")
    list(APPEND files ${found})
  endif()
endforeach()
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no game sources under ${SOURCE_DIR}: nothing was checked")
endif()

set(bad)
foreach(f ${files})
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    foreach(pattern ${forbidden})
      if(target MATCHES "${pattern}")
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
        list(APPEND bad "${rel}: #include ${target}")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "game code includes a library header (use the engine's API in platform/):\n  ${text}")
endif()
message(STATUS "${count} game files include no SDL, GL, Bullet, Recast/Detour or OpenAL header")
