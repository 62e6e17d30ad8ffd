#!/bin/sh
# Runs the probe given as $1 and passes only when it ended well and reported
# a core context of OpenGL 4.5 or later with its renderer.
out=$("$1")
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || { echo "gl_probe ended with $status" >&2; exit 1; }
printf '%s\n' "$out" | grep -Eq '^GL_VERSION: 4\.[5-9].*Core Profile' || { echo "no OpenGL 4.5 core context" >&2; exit 1; }
printf '%s\n' "$out" | grep -Eq '^GL_RENDERER: .+' || { echo "no renderer named" >&2; exit 1; }
