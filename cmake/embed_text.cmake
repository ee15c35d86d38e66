# Wraps a text file into a C++ raw string literal, so a built-in text file is compiled
# into the program byte for byte: cmake -DIN=file -DOUT=file.inc -P embed_text.cmake
file(READ ${IN} content)
string(FIND "${content}" ")zarn_embedded\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} bevat het einde van de letterlijke tekst")
endif()
file(WRITE ${OUT} "R\"zarn_embedded(${content})zarn_embedded\"\n")
