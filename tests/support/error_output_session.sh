#!/usr/bin/env bash
# Runs one Windows test program with its error output in a file that the program finds in
# QUELLMARA_ERROR_OUTPUT (a Windows path): Wine writes the trace of a windowed program to the
# error output of the program that started it, so the test reads there what its children did.
# The lines that are no trace are passed on.
#   error_output_session.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
file=$(mktemp /tmp/quellmara-errors.XXXXXX)
trap 'rm -f "$file"' EXIT
QUELLMARA_ERROR_OUTPUT="Z:${file//\//\\}"
export QUELLMARA_ERROR_OUTPUT
status=0
wine "$@" 2>"$file" || status=$?
grep -v ':trace:' "$file" >&2 || true
exit "$status"
