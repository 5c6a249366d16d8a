# cmake -P: packs PROGRAM, TEXTS and DOCUMENTS into OUTPUT, all in one folder NAME. TEXTS are
# SOURCE=MEMBER pairs (SOURCE under SOURCE_DIR), stored with CR LF line ends; the files of
# NOTICES (absolute paths) follow the text of NOTICES.txt, each once; README.txt is given the
# VERSION and the CONTACT address for @PROJECT_VERSION@ and @PASCALS_MAINTAINER@. DOCUMENTS are paths under
# SOURCE_DIR, stored as they are. Lists are separated by commas. The same bytes from any tree: members in a fixed order, fixed
# modes, every time SOURCE_DATE_EPOCH (else the last commit's), no owners or extra times (zip -X),
# the times in UTC.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP ${SOURCE_DIR}/CMakeLists.txt epoch "%s" UTC)
  endif()
endif()

file(REMOVE_RECURSE ${STAGE})
set(folder ${STAGE}/${NAME})
set(text_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY ${PROGRAM} DESTINATION ${folder}
     FILE_PERMISSIONS ${text_mode} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
get_filename_component(program_name ${PROGRAM} NAME)
set(members ${NAME}/${program_name})
string(REPLACE "," ";" texts "${TEXTS}")
string(REPLACE "," ";" notices "${NOTICES}")
foreach(text IN LISTS texts)
  string(REGEX REPLACE "=.*" "" source "${text}")
  string(REGEX REPLACE ".*=" "" member "${text}")
  file(READ ${SOURCE_DIR}/${source} content)
  if(member STREQUAL "NOTICES.txt")
    set(seen "")
    foreach(notice IN LISTS notices)
      file(SHA256 ${notice} hash)
      list(FIND seen ${hash} found)
      if(found GREATER -1)
        continue()
      endif()
      list(APPEND seen ${hash})
      file(READ ${notice} notice_text)
      string(APPEND content "\n\n======== ${notice}\n\n${notice_text}")
    endforeach()
  endif()
  if(member STREQUAL "README.txt")
    string(REPLACE "@PROJECT_VERSION@" "${VERSION}" content "${content}")
    string(REPLACE "@PASCALS_MAINTAINER@" "${CONTACT}" content "${content}")
  endif()
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${folder}/${member} "${content}")
  file(CHMOD ${folder}/${member} PERMISSIONS ${text_mode})
  list(APPEND members ${NAME}/${member})
endforeach()
string(REPLACE "," ";" documents "${DOCUMENTS}")
foreach(document IN LISTS documents)
  get_filename_component(directory ${document} DIRECTORY)
  file(COPY ${SOURCE_DIR}/${document} DESTINATION ${folder}/${directory}
       FILE_PERMISSIONS ${text_mode})
  list(APPEND members ${NAME}/${document})
endforeach()
execute_process(COMMAND touch -d @${epoch} ${members} WORKING_DIRECTORY ${STAGE}
                COMMAND_ERROR_IS_FATAL ANY)
list(JOIN members "\n" member_lines)
file(WRITE ${STAGE}/members "${member_lines}\n")
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -D -q -9 ${OUTPUT} -@
                INPUT_FILE ${STAGE}/members WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
