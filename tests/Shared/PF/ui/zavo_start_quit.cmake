# Runs the real zavo program twice in a fresh home without a display: the first
# run finds no user preferences, reads the factory defaults and writes the user
# file with the custom colours; the second run reads that file back (and not the
# defaults) and writes it again.
# cmake -DZAVO=<program> -DSOURCE_RESOURCES=<the shipped data> -DWORK=<scratch folder> [-DLAUNCHER=<command|args...>] -P zavo_start_quit.cmake
string(REPLACE "|" ";" LAUNCHER "${LAUNCHER}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home" "${WORK}/resources/Support")
# The runtime folder is private, as the session manager makes it: Qt warns about
# any other, and documents are handed over only through a private one.
file(MAKE_DIRECTORY "${WORK}/run")
file(CHMOD "${WORK}/run" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(COPY "${SOURCE_RESOURCES}/Text" DESTINATION "${WORK}/resources")
file(WRITE "${WORK}/resources/Support/Zavo0.default.settings"
     "\"FromDefaults\"\t\"yes\"\n\"PF_Message_end\"\t\"TRUE\"\n")
set(ENV{HOME} "${WORK}/home")
set(ENV{XDG_CONFIG_HOME} "${WORK}/config")
set(ENV{XDG_DATA_HOME} "${WORK}/data")
set(ENV{XDG_RUNTIME_DIR} "${WORK}/run")
set(ENV{ZAVO_RESOURCES} "${WORK}/resources")
if(NOT LAUNCHER)
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
  unset(ENV{QT_QPA_PLATFORM})
endif()
set(user_file "${WORK}/config/Hollin Works/Zavo/0/Zavo0.user.settings")

function(run_zavo label)
  execute_process(COMMAND ${LAUNCHER} "${ZAVO}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${label}: zavo ended with ${status}\n${out}\n${err}")
  endif()
  if(NOT out MATCHES "FreeImage: [0-9]")
    message(FATAL_ERROR "${label}: no FreeImage version line in\n${out}")
  endif()
  if(NOT EXISTS "${user_file}")
    message(FATAL_ERROR "${label}: no user preferences at ${user_file}")
  endif()
endfunction()

function(expect_in text pattern label)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${label}: ${pattern} not found in\n${text}")
  endif()
endfunction()

run_zavo("first run")
file(READ "${user_file}" first)
expect_in("${first}" "\"FromDefaults\"\t\"yes\"" "first run")
expect_in("${first}" "\"WindowBackground\"\t\"[0-9]+ [0-9]+ [0-9]+ 255\"" "first run")
expect_in("${first}" "\"LightHighlight\"\t\"[0-9]+ [0-9]+ [0-9]+ 255\"" "first run")
expect_in("${first}" "\"prefs_path\"" "first run")

# The user's own settings: a marker instead of the defaults' key and a colour
# stored without alpha.
string(REPLACE "\"FromDefaults\"\t\"yes\"" "\"Marker\"\t\"kept\"" edited "${first}")
string(REGEX REPLACE "\"DarkHighlight\"\t\"[^\"]*\"" "\"DarkHighlight\"\t\"1 2 3 0\"" edited "${edited}")
file(WRITE "${user_file}" "${edited}")

run_zavo("second run")
file(READ "${user_file}" second)
expect_in("${second}" "\"Marker\"\t\"kept\"" "second run")
expect_in("${second}" "\"DarkHighlight\"\t\"1 2 3 255\"" "second run")
if(second MATCHES "FromDefaults")
  message(FATAL_ERROR "second run read the factory defaults although a user file exists")
endif()
file(REMOVE_RECURSE "${WORK}")
