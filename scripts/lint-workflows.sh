#!/usr/bin/env bash
# Checks the hosted CI workflow's macOS rules (tests/workflows/ci_rules.rb: what the macOS jobs
# install, the runners, live capture out of the gating steps, the universal build; its test
# breaks each rule in a copy), then validates every workflow file in .github/workflows against
# the schema of GitHub workflow files with @action-validator/cli, installed from its lock file
# into tests/workflows/node_modules when missing or older than the lock. These machines cannot run the workflows, so this is the check
# they get here. The schema check skips with a message only when npm cannot reach its registry.
set -euo pipefail
cd "$(dirname "$0")/.."

ruby tests/workflows/ci_rules.rb .github/workflows/ci.yml .
ruby tests/workflows/ci_rules_test.rb .github/workflows/ci.yml .

tools=tests/workflows
marker="$tools/node_modules/.package-lock.json"
if [ ! -f "$marker" ] || [ "$marker" -ot "$tools/package-lock.json" ]; then
  if ! (cd "$tools" && npm ci --no-audit --no-fund --loglevel=error); then
    # A failed install fails the lint, unless the registry cannot be reached at all.
    if npm view @action-validator/cli@0.6.0 version >/dev/null 2>&1; then exit 1; fi
    echo "workflow lint: SKIPPED, npm cannot reach its registry to install @action-validator/cli"
    exit 0
  fi
fi

status=0
for workflow in .github/workflows/*.yml; do
  if node "$tools/node_modules/@action-validator/cli/cli.mjs" "$workflow"; then
    echo "workflow lint: $workflow is valid"
  else
    echo "workflow lint: $workflow FAILED"
    status=1
  fi
done
exit "$status"
