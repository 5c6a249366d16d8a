#!/bin/sh
# Writes two lines to standard error, then runs the console program.
# $1: the console program.
printf 'debug: starting\nsecond line\n' >&2
exec "$1"
