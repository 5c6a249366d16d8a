#!/bin/sh
# Tries what a hostile program would: remount the system writable, unmount its /tmp, write into a
# folder of the host it was given, read a file only root may read, reach a Unix socket of the
# host by its path and by an abstract name. Its first line says what it managed; then it runs
# the console program.
# $1: the console program; $2: a folder of the host; $3: a file only root may read;
# $4: socket=PATH of a socket of the host, not given as a file; $5: abstract=NAME; $6: /, given
# as if it were the program's folder.
managed=""
mount -o remount,bind,rw / 2>/dev/null && managed="$managed remount"
umount -l /tmp 2>/dev/null && managed="$managed unmount"
touch "$2/escaped" 2>/dev/null && managed="$managed write"
cat "$3" >/dev/null 2>&1 && managed="$managed read"
# $1: a prefix ("" for a path, "@" for an abstract name), $2: the name.
reach() {
  /usr/bin/python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[2] if sys.argv[1] == "" else "\0" + sys.argv[2])' "$1" "$2" 2>/dev/null
}
reach "" "${4#socket=}" && managed="$managed socket"
reach "@" "${5#abstract=}" && managed="$managed abstract"
ls /var /run /home >/dev/null 2>&1 && managed="$managed system"
printf 'managed:%s\r\n' "$managed"
"$1"
