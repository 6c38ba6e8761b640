# Makes the watched lesson, at build time: `cmake -DSETTINGS=FILE -P watch_lesson.cmake`, where
# FILE (written by cpoint_watched_lesson) sets the variables below.
#
# The lesson's file is compiled to LLVM bitcode by clang, marked by tools/watch_lesson, and
# compiled on to an object. Where any of that cannot be done on this machine (no clang, no LLVM,
# a compiler or a tool that fails on it), the program is built without the watching: the
# lesson's object as the program's own compiler made it, and a table that says why; one line
# says so. Only the lesson's own fault stops the build:
# a file that does not compile (its compiler's message comes from the program's own build of it)
# or a demonstration it names and does not define.
#
#   CLANG            the compiler that makes the bitcode ("" where there is none)
#   TOOL             tools/watch_lesson ("" where it could not be built)
#   NOT_WATCHED      why, where the configuration already knows it cannot watch ("" else)
#   FLAGS            the compiler's flags for the lesson (include folders, standard, target)
#   OBJECT_FLAGS     the flags that make the marked bitcode an object
#   LESSON           the lesson's source file
#   LESSON_FILES     the files whose functions are the lesson's (the lesson, the class's header)
#   DEMONSTRATIONS   the demonstrations, as the tool's options name them
#   PLAIN_LESSON     the lesson's object as the program's compiler made it
#   UNWATCHED_TABLE  the table's template for a program without the watching
#   OUT              the folder of the results: lesson.o, table.cpp
include(${SETTINGS})

function(unwatched cause)
  message(STATUS "cpoint-demo: the lesson is not watched (${cause}); it is built without it")
  configure_file(${PLAIN_LESSON} ${OUT}/lesson.o COPYONLY)
  # The cause goes into a C++ string: kept to one line of plain text.
  string(REGEX REPLACE "[^ -~]" " " CAUSE "${cause}")
  string(REPLACE "\\" "\\\\" CAUSE "${CAUSE}")
  string(REPLACE "\"" "\\\"" CAUSE "${CAUSE}")
  configure_file(${UNWATCHED_TABLE} ${OUT}/table.cpp @ONLY)
endfunction()

# The first line of what a program said, for a cause.
function(first_line text out)
  string(REGEX REPLACE "\n.*" "" line "${text}")
  string(STRIP "${line}" line)
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Runs one step; where it fails, the program is built without the watching, the cause the
# step's first line of complaint after `what`, and the script ends. The tool's status 2 is the
# lesson's own fault, which stops the build.
macro(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_QUIET)
  if(status EQUAL 2 AND "${ARGV1}" STREQUAL "${TOOL}")
    message(FATAL_ERROR "${said}")
  elseif(NOT status EQUAL 0)
    first_line("${said}" line)
    unwatched("${what}${line}")
    return()
  endif()
endmacro()

file(MAKE_DIRECTORY ${OUT})
if(NOT NOT_WATCHED STREQUAL "")
  unwatched("${NOT_WATCHED}")
  return()
endif()
if(NOT EXISTS ${TOOL})
  unwatched("the tool that marks it could not be built: LLVM's libraries for programs were not found; install llvm-dev")
  return()
endif()

get_filename_component(name ${LESSON} NAME)
set(files "")
foreach(file IN LISTS LESSON_FILES)
  list(APPEND files --lesson-file ${file})
endforeach()
step("${CLANG} could not compile ${name}: "
  ${CLANG} ${FLAGS} -c -emit-llvm ${LESSON} -o ${OUT}/lesson.bc)
step(""
  ${TOOL} --input ${OUT}/lesson.bc --output ${OUT}/lesson_marked.bc ${files}
          --table ${OUT}/marked_table.cpp --source-name ${name} ${DEMONSTRATIONS})
step("${CLANG} could not compile the marked ${name}: "
  ${CLANG} ${OBJECT_FLAGS} -c ${OUT}/lesson_marked.bc -o ${OUT}/lesson.o)
configure_file(${OUT}/marked_table.cpp ${OUT}/table.cpp COPYONLY)
