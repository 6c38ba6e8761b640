# Writes the page in one file: index.html with its style sheet and scripts inline, the program
# with its WebAssembly inside (built with -sSINGLE_FILE), and the driver file's bytes in the page,
# which the page puts into the PC's file system. Nothing is fetched, so it runs opened from disk.
#   cmake -DPAGE_SOURCE_DIR=web -DPROGRAM=cpoint-demo.js -DDRIVER_FILE=EGAVGA.BGI
#         -DLESSON_SOURCE=lesson_source.js -DOUTPUT=cpoint-demo.html -P single_file.cmake

# A script's text as it may stand between <script> and </script>.
function(inline_script path out)
  file(READ ${path} text)
  string(REPLACE "</script" "<\\/script" text "${text}")
  string(REPLACE "<!--" "<\\!--" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${PAGE_SOURCE_DIR}/index.html page)
file(READ ${PAGE_SOURCE_DIR}/page.css style)
file(READ ${DRIVER_FILE} driver_hex HEX)

# The page asks for nothing ahead: there is nothing to fetch.
string(REGEX REPLACE "<link rel=\"preload\"[^>]*>\n" "" page "${page}")
string(REPLACE "<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n${style}</style>"
  page "${page}")
foreach(script cpoint-demo words pc page lesson_source trace teacher lesson)
  set(tag "<script src=\"${script}.js\"></script>")
  string(FIND "${page}" "${tag}" at)
  if(at LESS 0)
    message(FATAL_ERROR "index.html has no ${tag}")
  endif()
  if(script STREQUAL "cpoint-demo")
    inline_script(${PROGRAM} text)
    # The driver file goes first, as the page's data.
    set(text "const kDriverFileHex = '${driver_hex}';\n${text}")
  elseif(script STREQUAL "lesson_source")
    inline_script(${LESSON_SOURCE} text)
  elseif(script STREQUAL "words")
    # Every language's words at once: nothing is fetched.
    inline_script(${PAGE_SOURCE_DIR}/words.js text)
    inline_script(${PAGE_SOURCE_DIR}/words_ru.js more)
    string(APPEND text "${more}")
  else()
    inline_script(${PAGE_SOURCE_DIR}/${script}.js text)
  endif()
  string(REPLACE "${tag}" "<script>\n${text}</script>" page "${page}")
endforeach()
file(WRITE ${OUTPUT} "${page}")
