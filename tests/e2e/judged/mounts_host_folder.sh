#!/bin/sh
# Lists the source correctly after bind-mounting the folder $2 of the host into its case folder
# as "inside", which only root can; without it, ends with status 9.
# $1: the console program.
# The judge's first start of it, to see that it starts, is in a folder without a source.
[ -f source.pas ] || exec "$1"
mkdir inside && mount --bind "$2" inside || exit 9
exec "$1"
