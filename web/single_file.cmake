# Writes the page in one file: index.html with its style sheet inline and its modules bundled
# into one inline script, with the program whose WebAssembly is inside its JavaScript (built with
# -sSINGLE_FILE) and the driver file's bytes in the page's embedded.js, which the page puts into
# the PC's file system. Nothing is fetched, so it runs opened from disk.
#   cmake -DPAGE_SOURCE_DIR=web -DMODULES_DIR=page-modules -DPROGRAM=cpoint-demo.js
#         -DDRIVER_FILE=EGAVGA.BGI -DESBUILD=esbuild -DWORK_DIR=folder -DOUTPUT=cpoint-demo.html
#         -P single_file.cmake

# The site's modules, with this page's program and what it carries in place of theirs.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(GLOB modules ${MODULES_DIR}/*.js)
file(COPY ${modules} DESTINATION ${WORK_DIR})
file(COPY_FILE ${PROGRAM} ${WORK_DIR}/cpoint-demo.js)
file(READ ${DRIVER_FILE} driver_hex HEX)
file(WRITE ${WORK_DIR}/embedded.js "// Written by the build: what the page in one file carries.
export const kEmbedded = {driverFileHex: '${driver_hex}'};
")
# One script, the later modules inside it.
execute_process(
  COMMAND ${ESBUILD} page.js --bundle --format=iife --target=es2020 --minify --charset=utf8
          --log-level=warning
          --outfile=bundle.js
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE bundled)
if(NOT bundled EQUAL 0)
  message(FATAL_ERROR "esbuild could not bundle the page in one file")
endif()

file(READ ${PAGE_SOURCE_DIR}/index.html page)
file(READ ${PAGE_SOURCE_DIR}/page.css style)
file(READ ${WORK_DIR}/bundle.js script)
# The script's text as it may stand between <script> and </script>.
string(REPLACE "</script" "<\\/script" script "${script}")
string(REPLACE "<!--" "<\\!--" script "${script}")

# The page asks for nothing ahead: there is nothing to fetch.
string(REGEX REPLACE "<link rel=\"(preload|modulepreload)\"[^>]*>\n" "" page "${page}")
string(REPLACE "<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n${style}</style>"
  page "${page}")
set(tag "<script type=\"module\" src=\"page.js\"></script>")
string(FIND "${page}" "${tag}" at)
if(at LESS 0)
  message(FATAL_ERROR "index.html has no ${tag}")
endif()
string(REPLACE "${tag}" "<script>\n${script}</script>" page "${page}")
file(WRITE ${OUTPUT} "${page}")
