# Wraps the worker script INPUT in one function, NAME, written to OUTPUT.
file(READ ${INPUT} body)
file(WRITE ${OUTPUT} "function ${NAME}() {\n${body}\n}\n")
