#!/bin/sh
# Starts the runtime its arguments after the first name; its first line says whether that
# worked. Then it runs the console program.
# $1: the console program; $2...: the runtime's command line.
program=$1
shift
if "$@" >/dev/null 2>&1; then
  printf 'started\r\n'
else
  printf 'failed: %s\r\n' "$*"
fi
"$program"
