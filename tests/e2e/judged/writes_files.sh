#!/bin/sh
# Writes 200 MiB to /tmp and 200 MiB to its folder; its first line says how many KiB it got
# written in all.
# $1: the console program.
dd if=/dev/zero of=/tmp/big bs=1M count=200 2>/dev/null
dd if=/dev/zero of=big bs=1M count=200 2>/dev/null
printf 'written: %s KiB\r\n' "$(cat /tmp/big big 2>/dev/null | wc -c | awk '{ print int($1 / 1024) }')"
"$1"
