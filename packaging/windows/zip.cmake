# cmake -P: packs PROGRAM and DOCUMENTS (paths under SOURCE_DIR, separated by commas) into
# OUTPUT, all in one folder NAME. The same bytes from any tree: members in a fixed order, fixed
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
