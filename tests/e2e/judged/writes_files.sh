#!/bin/sh
# Writes 100 MiB to /tmp and 100 MiB to its folder, in files of 20 MiB; its first line says how
# many KiB it got written in all.
# $1: the console program.
for n in 1 2 3 4 5; do
  dd if=/dev/zero of="/tmp/big$n" bs=1M count=20 2>/dev/null
  dd if=/dev/zero of="big$n" bs=1M count=20 2>/dev/null
done
printf 'written: %s KiB\r\n' "$(cat /tmp/big* big* 2>/dev/null | wc -c | awk '{ print int($1 / 1024) }')"
"$1"
