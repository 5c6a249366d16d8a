#!/bin/bash
# Reads the name, looks for a second line for a moment, then lists the source, the final line
# read from its own input: a judge that typed the final Enter before the closing text shows.
# $1: the console program.
IFS= read -r name
if IFS= read -r -t 0.3 more; then printf 'typed before the listing\r\n'; fi
{
  printf '%s\n' "$name"
  head -n 1
} | "$1"
