#!/bin/sh
# rjsmin (C-accelerated, Debian's python3-rjsmin): stdin to stdout.
exec /usr/bin/python3 -m rjsmin
