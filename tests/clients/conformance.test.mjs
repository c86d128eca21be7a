// The MCP conformance suite's server scenarios that apply to a stdio tools server, run
// through a small HTTP front (the suite only speaks Streamable HTTP).
// Usage: node conformance.test.mjs BINARY [--all]   (--all also prints every other scenario)
//
// Scenarios left out, and why: logging-set-level, completion-complete, resources-*,
// prompts-* and tools-call-with-logging test capabilities this server does not offer; the
// other tools-call-*, json-schema-2020-12 and elicitation-* call tools of the suite's own
// reference server (test_simple_text, ...); server-sse-* and dns-rebinding-protection test
// the HTTP transport, which here is the test's front, not the server.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { startBridge } from "./http_bridge.mjs";

const binary = process.argv[2];
assert.ok(binary, "usage: node conformance.test.mjs BINARY [--all]");
const here = dirname(fileURLToPath(import.meta.url));
const APPLICABLE = ["server-initialize", "ping", "tools-list"];

let bridge;
const output = mkdtempSync(join(tmpdir(), "zelvan-conformance-"));

before(async () => {
  bridge = await startBridge(binary);
});

after(async () => {
  assert.equal(await bridge.close(), 0);
  rmSync(output, { recursive: true, force: true });
});

// Runs one scenario and returns its checks as the suite recorded them.
function runScenario(scenario) {
  const dir = join(output, scenario);
  const argv = ["conformance", "server", "--url", bridge.url, "--scenario", scenario, "-o", dir];
  return new Promise((resolve, reject) => {
    execFile("npx", argv, { cwd: here, timeout: 60_000 }, (error, stdout, stderr) => {
      try {
        const [run] = readdirSync(dir);
        resolve(JSON.parse(readFileSync(join(dir, run, "checks.json"), "utf8")));
      } catch {
        reject(new Error(`${scenario}: no results\n${stdout}${stderr}${error ?? ""}`));
      }
    });
  });
}

for (const scenario of APPLICABLE) {
  test(scenario, async () => {
    const checks = await runScenario(scenario);
    assert.ok(checks.length > 0);
    for (const check of checks) {
      assert.notEqual(check.status, "FAILURE", `${check.id}: ${check.errorMessage}`);
    }
  });
}

if (process.argv.includes("--all")) {
  test("every other scenario, for the record", async () => {
    const listing = await new Promise((resolve) =>
      execFile("npx", ["conformance", "list"], { cwd: here }, (_, stdout) => resolve(stdout)));
    const serverPart = listing.split("Client scenarios")[0];
    const scenarios = [...serverPart.matchAll(/^\s+- (\S+)/gm)].map((m) => m[1]).filter((s) => !APPLICABLE.includes(s));
    for (const scenario of scenarios) {
      for (const check of await runScenario(scenario)) {
        console.log(`${scenario}\t${check.status}\t${check.id}\t${check.errorMessage ?? ""}`);
      }
    }
  });
}
