#!/bin/sh
# Lists the source, then reads its input to the end.
# $1: the console program.
"$1"
exec cat >/dev/null
