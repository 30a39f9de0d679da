# The floors of src/: each folder, bottom first, with the folders its files may include.
# A folder names only folders listed before it, so no two folders can include each other;
# a folder's views (src/<folder>/views) stand on its floor. The terminal engine counts as one
# folder here (its layers keep their own order through their include roots).
#
#   cmake -DSOURCE_DIR=<src> -P IncludeFloors.cmake
#
# fails, naming every include that runs up or across, when a file includes a folder its own
# folder does not list.
cmake_minimum_required(VERSION 3.25)

set(tidewell_floors
  "platform:"
  "terminal: platform"
  "preferences: platform terminal"
  "text: platform"
  "ssh: platform preferences text"
  "records: platform preferences ssh"
  "intelligence: platform records ssh text"
  "shortcuts: platform preferences records intelligence"
  "tunnel: platform preferences records ssh"
  "session: platform preferences records ssh text intelligence shortcuts tunnel"
  "ai: platform preferences records ssh text session"
  "automation: platform preferences ssh text intelligence shortcuts tunnel session"
  "host: platform terminal preferences records ssh text tunnel session ai"
  "settings: platform preferences intelligence session ai automation"
  "sidebar: platform preferences records ssh intelligence shortcuts session host"
  "app: platform preferences records ssh text intelligence tunnel session ai automation host settings sidebar")
# The engine's layers publish their own include roots ("screen/TerminalScreen.h").
set(tidewell_engine_roots core parser screen graphics emulator pty view)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "IncludeFloors.cmake: pass -DSOURCE_DIR=<the src folder>")
endif()

set(listed "")
foreach(entry IN LISTS tidewell_floors)
  string(REGEX MATCH "^([a-z]+):(.*)$" _ "${entry}")
  set(folder "${CMAKE_MATCH_1}")
  separate_arguments(floors UNIX_COMMAND "${CMAKE_MATCH_2}")
  foreach(floor IN LISTS floors)
    if(NOT floor IN_LIST listed)
      message(FATAL_ERROR "IncludeFloors.cmake: ${folder} names ${floor}, which is not listed below it")
    endif()
  endforeach()
  set(floors_of_${folder} ${floors})
  list(APPEND listed ${folder})
endforeach()

function(floor_of path out)
  string(REGEX MATCH "^[^/]+" first "${path}")
  if(first IN_LIST tidewell_engine_roots)
    set(first terminal)
  endif()
  set(${out} "${first}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT sources)
set(faults "")
foreach(source IN LISTS sources)
  floor_of("${source}" folder)
  if(NOT folder IN_LIST listed)
    list(APPEND faults "${source}: its folder ${folder} has no floor in cmake/IncludeFloors.cmake")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" target "${line}")
    floor_of("${target}" target_folder)
    if(target_folder STREQUAL folder OR target_folder IN_LIST floors_of_${folder})
      continue()
    endif()
    string(REPLACE ";" " " allowed "${floors_of_${folder}}")
    list(APPEND faults "${source}: includes \"${target}\", which is not below ${folder} (${folder} may include: ${allowed})")
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${count} includes run up or across the floors:\n  ${text}")
endif()
