# Run as a script: every message the command's code makes (the literals of Msg(...)) is taken
# out with xgettext, and msgcmp checks that zh_CN.po translates each one. Fails with msgcmp's
# list of the messages without a translation.
cmake_minimum_required(VERSION 3.25)
file(GLOB sources ${SOURCE_DIR}/make/*.cpp ${SOURCE_DIR}/maker/*.cpp)
execute_process(
  COMMAND ${XGETTEXT} --keyword=Msg --from-code=UTF-8 --language=C++ --no-location --output=${POT} ${sources}
  RESULT_VARIABLE extracted)
if(NOT extracted EQUAL 0)
  message(FATAL_ERROR "xgettext could not read the command's sources")
endif()
file(STRINGS ${POT} found REGEX "^msgid \"..")
list(LENGTH found count)
if(count LESS 30)
  message(FATAL_ERROR "xgettext found only ${count} messages: wrong keyword or folder?")
endif()
execute_process(COMMAND ${MSGCMP} ${SOURCE_DIR}/make/zh_CN.po ${POT} RESULT_VARIABLE compared)
if(NOT compared EQUAL 0)
  message(FATAL_ERROR "zh_CN.po lacks the translation of a message above")
endif()
message(STATUS "every one of the command's messages has its Chinese")
