#!/bin/sh
# Lists the source, then dies of SIGSEGV.
# $1: the console program.
"$1"
kill -SEGV $$
