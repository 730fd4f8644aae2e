#!/usr/bin/env bash
# Runs one JUnit class on the JNI library with -Xcheck:jni. Fails when JUnit reports a
# failure or when the JVM printed any JNI warning or error.
set -u
java=$1 libdir=$2 classes=$3 junit=$4 class=$5
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$java" -ea -Xcheck:jni -Djava.library.path="$libdir" -jar "$junit" \
  --class-path "$classes" --select-class "$class" --disable-banner --disable-ansi-colors --details=tree \
  >"$out" 2>&1
status=$?
cat "$out"
if grep -E -q 'WARNING in native method|FATAL ERROR in native method|JNI (ERROR|WARNING)|WARNING: JNI local refs' "$out"; then
  echo "JNI check reported a problem" >&2
  exit 1
fi
exit $status
