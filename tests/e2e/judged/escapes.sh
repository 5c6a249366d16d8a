#!/bin/sh
# Writes terminal escape sequences into its banner: a color and a window title.
# $1: the console program.
"$1" | sed "s/Pascal-S/$(printf '\033[31mPascal-S\033]0;title\007')/"
