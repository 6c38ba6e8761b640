# Writes the lesson's source as a module of the page (lesson_source.js), so that the page shows
# the running function's lines as the program was built from them.
#   cmake -DSOURCE=src/demo.cpp -DOUTPUT=lesson_source.js -P lesson_source.cmake
file(READ ${SOURCE} text)
get_filename_component(name ${SOURCE} NAME)
# The text as a string between single quotes.
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "'" "\\'" text "${text}")
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\t" "\\t" text "${text}")
string(REPLACE "\n" "\\n" text "${text}")
file(WRITE ${OUTPUT} "// Written by the build from ${name}: the lesson's source, as the page shows it.
export const kLessonSources = {'${name}': '${text}'};
")
