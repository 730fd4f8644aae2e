#!/usr/bin/env bash
# The Windows deliverables: cross-built DLLs checked against the Linux library, and the
# GoogleTest suites under Wine (see docs/windows.md).
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/ci-windows.sh
