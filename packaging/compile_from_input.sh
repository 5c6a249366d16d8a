#!/usr/bin/env bash
# Runs a compile command with its source file read from standard input. GCC 12 writes into the
# link-time form of an object the source's name as the command gives it, and the folder it was
# compiled in whenever a name in it is relative: read from standard input, with every other
# name mapped to an absolute one, the object names no folder of the build.
# Usage: compile_from_input.sh COMPILER ARGUMENT... -c SOURCE [ARGUMENT...]
set -euo pipefail
command=()
source=
while [ $# -gt 0 ]; do
  if [ "$1" = -c ] && [ $# -ge 2 ]; then
    source=$2
    command+=(-x c++ -c -)
    shift 2
  else
    command+=("$1")
    shift
  fi
done
[ -n "$source" ] || { echo "compile_from_input.sh: no -c SOURCE in the command" >&2; exit 2; }
exec "${command[@]}" <"$source"
