// The MCP inspector's command-line mode against the server, the way a user debugging it
// would run it: one inspector process per method, JSON on its standard output.
// Usage: node inspector_cli.test.mjs BINARY
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { dirname } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { LIVE_DESKTOP_TOOLS_OFF, checkCatalogue, checkPermissionsReport, checkScreenshot, checkWindowList, isNoDesktop,
  liveDesktopToolsOff } from "./checks.mjs";

const binary = process.argv[2];
assert.ok(binary, "usage: node inspector_cli.test.mjs BINARY");
const here = dirname(fileURLToPath(import.meta.url));

// Runs `npx @modelcontextprotocol/inspector --cli BINARY ARGS...` and returns its exit code
// and parsed standard output.
function inspect(...args) {
  const display = process.env.DISPLAY ? ["-e", `DISPLAY=${process.env.DISPLAY}`] : [];
  const argv = ["@modelcontextprotocol/inspector", "--cli", binary, ...display, ...args];
  return new Promise((resolve) => {
    execFile("npx", argv, { cwd: here, timeout: 60_000, maxBuffer: 64 << 20 }, (error, stdout, stderr) => {
      resolve({ code: error ? error.code : 0, output: stdout ? JSON.parse(stdout) : undefined, stderr });
    });
  });
}

test("initialize shows the server's identity and instructions", async () => {
  const { code, output } = await inspect("--method", "initialize");
  assert.equal(code, 0);
  assert.deepEqual(output.serverInfo, { name: "zelvan-desktop", version: "0.1.0" });
  assert.deepEqual(output.capabilities, { tools: { listChanged: false } });
  assert.match(output.instructions, /Never delete files, pay or send money/);
});

test("tools/list passes the inspector's strict schema portability check", async () => {
  const { code, output, stderr } = await inspect("--method", "tools/list", "--strict");
  assert.equal(code, 0, stderr);
  assert.equal(stderr, "");
  checkCatalogue(output.tools);
});

test("tools/call permissions", async () => {
  const { code, output } = await inspect("--method", "tools/call", "--tool-name", "permissions",
    "--tool-arg", "request=false");
  assert.equal(code, 0);
  checkPermissionsReport(output);
});

test("tools/call list_windows", async (t) => {
  if (liveDesktopToolsOff) return t.skip(LIVE_DESKTOP_TOOLS_OFF);
  const { output } = await inspect("--method", "tools/call", "--tool-name", "list_windows");
  if (checkWindowList(output) === undefined) t.skip("no desktop reachable, or no Screen Recording on macOS");
});

test("tools/call screenshot", async (t) => {
  if (liveDesktopToolsOff) return t.skip(LIVE_DESKTOP_TOOLS_OFF);
  const { output } = await inspect("--method", "tools/call", "--tool-name", "screenshot", "--tool-arg", "display=0");
  if (checkScreenshot(output) === undefined) t.skip("no desktop reachable, or no Screen Recording on macOS");
});

test("a tool that fails shows its text and a distinct exit code", async () => {
  const { code, output } = await inspect("--method", "tools/call", "--tool-name", "focus_window",
    "--tool-arg", "title=  ");
  assert.equal(code, 5);
  assert.equal(output.isError, true);
  const text = output.content[0].text;
  assert.ok(text === "give `id` or `title`" || isNoDesktop(text), text);
});

test("a tool name outside the catalogue is reported as not found", async () => {
  const { code, stderr } = await inspect("--method", "tools/call", "--tool-name", "Screenshot");
  assert.notEqual(code, 0);
  assert.match(stderr, /Screenshot/);
});
