# Writes the example sources EXAMPLES/*.pas to OUTPUT as a script: examples, each file name with
# its bytes in base64.
file(GLOB sources ${EXAMPLES}/*.pas)
file(WRITE ${OUTPUT} "// Generated from examples/*.pas.\nconst examples = {\n")
foreach(source IN LISTS sources)
  execute_process(COMMAND base64 -w 0 ${source} OUTPUT_VARIABLE bytes COMMAND_ERROR_IS_FATAL ANY)
  get_filename_component(name ${source} NAME)
  file(APPEND ${OUTPUT} "  \"${name}\": \"${bytes}\",\n")
endforeach()
file(APPEND ${OUTPUT} "};\n")
