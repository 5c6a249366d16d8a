#!/bin/sh
# Puts each caret of a mark one column to the left.
# $1: the console program.
"$1" | sed 's/ ^/^ /g'
