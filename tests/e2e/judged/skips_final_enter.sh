#!/bin/sh
# Lists the source and ends without waiting for the final Enter: the console program is given
# the line typed at the prompt alone, and finds the end of its input where it waits.
# $1: the console program.
IFS= read -r name
printf '%s\n' "$name" | "$1"
