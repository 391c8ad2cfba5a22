# Writes the README's window part (from "## The window" up to the next "## "
# heading) to OUTPUT, the user guide the window shows under Help, so the guide
# and the README never differ. Run as: cmake -DREADME=... -DOUTPUT=... -P this file.
file(READ "${README}" text)
string(FIND "${text}" "\n## The window\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no \"## The window\" section for the user guide")
endif()
math(EXPR start "${start} + 1")
string(SUBSTRING "${text}" ${start} -1 rest)
string(SUBSTRING "${rest}" 3 -1 after)
string(FIND "${after}" "\n## " stop)
if(NOT stop EQUAL -1)
  math(EXPR stop "${stop} + 4")
  string(SUBSTRING "${rest}" 0 ${stop} rest)
endif()
file(WRITE "${OUTPUT}.new" "${rest}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
