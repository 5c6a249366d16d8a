# Wraps the scanner's worker script INPUT in one function, scannerWorker, written to OUTPUT.
file(READ ${INPUT} body)
file(WRITE ${OUTPUT} "function scannerWorker() {\n${body}\n}\n")
