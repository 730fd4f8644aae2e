#!/usr/bin/env bash
# Times the list exports from Java against a bare JNI NewObject of the same classes.
# Usage: bench/export_bench.sh [BUILD_DIR]   (a build with the Java tests, default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
classes=$build/java/classes
if [[ ! -d $classes ]]; then
  echo "no compiled Java classes in $classes: build with the Java tests first" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
javac -encoding UTF-8 -d "$out" -cp "$classes" "$root/bench/java/ExportBench.java"
java -Djava.library.path="$build" -cp "$out:$classes" ExportBench "$root/examples"
