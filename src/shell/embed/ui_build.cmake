# Builds the interface into OUT_DIR and touches STAMP when it succeeded. The
# output goes to the build folder, not ui/dist, so that build folders and a
# developer's own `npm run build` never write over each other. Run as:
#   cmake -DUI_DIR=ui -DNPM=npm -DOUT_DIR=dir -DSTAMP=file -P ui_build.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/ui_install.cmake")

foreach(variable IN ITEMS UI_DIR NPM OUT_DIR STAMP)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "pass -D${variable}=...")
  endif()
endforeach()

ui_install("${UI_DIR}" "${NPM}")
# The build's settings reach the interface's build through its environment.
foreach(setting IN ITEMS SUPPORT_EMAIL SUPPORT_PHONE SUPPORT_PHONE_SHOWN)
  if(DEFINED ${setting})
    set(ENV{VELMOR_${setting}} "${${setting}}")
  endif()
endforeach()
# npm passes what follows "--" on to the last command of the build script,
# which is vite's build.
execute_process(COMMAND "${NPM}" run build -- --outDir "${OUT_DIR}" --emptyOutDir
                WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the interface's build failed (status ${status})")
endif()
if(NOT EXISTS "${OUT_DIR}/index.html")
  message(FATAL_ERROR "the interface's build left no index.html in ${OUT_DIR}")
endif()
file(TOUCH "${STAMP}")
