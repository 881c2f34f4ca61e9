#!/bin/sh
# esbuild in whitespace-only mode: stdin to stdout.
exec "$(dirname "$0")/node_modules/.bin/esbuild" --minify-whitespace --loader=js --log-level=error
