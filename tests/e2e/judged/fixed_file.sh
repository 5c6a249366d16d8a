#!/bin/sh
# Lists the source file $2 whatever is typed, reading none of its input.
# $1: the console program.
cd "$(dirname "$2")" && printf '%s\r\n\r\n' "$(basename "$2")" | "$1"
