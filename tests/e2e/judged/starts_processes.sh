#!/bin/sh
# Starts 600 processes that wait, then the console program.
# $1: the console program.
n=0
while [ "$n" -lt 600 ]; do
  sleep 30 2>/dev/null &
  n=$((n + 1))
done 2>/dev/null
"$1"
