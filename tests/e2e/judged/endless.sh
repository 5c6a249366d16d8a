#!/bin/sh
# Prints without end.
# $1: the console program.
exec yes
