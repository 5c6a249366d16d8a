# Writes the practice set's own files, FOLDER/*, to OUTPUT as a module: practiceFiles, each file
# name with its text (ASCII, its lines ended by LF), carried in base64.
file(GLOB FILES ${FOLDER}/*)
file(WRITE ${OUTPUT} "// Made at build time from web/practice/.\nexport const practiceFiles = {\n")
foreach(path IN LISTS FILES)
  execute_process(COMMAND base64 -w 0 ${path} OUTPUT_VARIABLE bytes COMMAND_ERROR_IS_FATAL ANY)
  get_filename_component(name ${path} NAME)
  file(APPEND ${OUTPUT} "  \"${name}\": atob(\"${bytes}\"),\n")
endforeach()
file(APPEND ${OUTPUT} "};\n")
