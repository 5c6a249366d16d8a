#!/bin/sh
# Lists the source, then ends with exit status 3.
# $1: the console program.
"$1"
exit 3
