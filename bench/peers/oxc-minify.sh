#!/bin/sh
exec node "$(dirname "$0")/oxc-minify.mjs"
