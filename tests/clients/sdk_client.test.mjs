// The official MCP TypeScript SDK client drives the server over stdio, as an assistant
// application would. Usage: node sdk_client.test.mjs BINARY
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport, getDefaultEnvironment } from "@modelcontextprotocol/sdk/client/stdio.js";
import { ErrorCode, LATEST_PROTOCOL_VERSION, McpError } from "@modelcontextprotocol/sdk/types.js";
import { LIVE_DESKTOP_TOOLS_OFF, checkCatalogue, checkPermissionsReport, checkScreenshot, checkWindowList, isNoDesktop,
  liveDesktopToolsOff } from "./checks.mjs";

const binary = process.argv[2];
assert.ok(binary, "usage: node sdk_client.test.mjs BINARY");

// The SDK passes only a few variables to the server; a user's client configuration adds
// DISPLAY on Linux, and so do we.
const env = { ...getDefaultEnvironment() };
if (process.env.DISPLAY) env.DISPLAY = process.env.DISPLAY;

const client = new Client({ name: "zelvan-sdk-test", version: "1.0.0" });
const transport = new StdioClientTransport({ command: binary, args: [], env, stderr: "pipe" });
// The version the server answered with, seen on the wire.
let negotiatedVersion;
const setProtocolVersion = transport.setProtocolVersion?.bind(transport);
transport.setProtocolVersion = (version) => {
  negotiatedVersion = version;
  setProtocolVersion?.(version);
};
let stderr = "";

before(async () => {
  transport.stderr.on("data", (chunk) => (stderr += chunk));
  await client.connect(transport);
});

after(async () => {
  const started = performance.now();
  await client.close();
  // The SDK closes stdin and waits up to 2 s before it signals: a prompt exit means the
  // server ended on end of input by itself.
  assert.ok(performance.now() - started < 1500, "server did not exit when stdin closed");
  assert.equal(stderr, "");
});

test("initialize negotiates the client's version and names the server", () => {
  assert.deepEqual(client.getServerVersion(), { name: "zelvan-desktop", version: "0.1.0" });
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  assert.equal(negotiatedVersion, LATEST_PROTOCOL_VERSION);
  assert.match(client.getInstructions(), /^Control this computer's screen, mouse and keyboard\./);
});

test("ping", async () => {
  assert.deepEqual(await client.ping(), {});
});

test("tools/list: eleven tools whose input schemas are valid JSON Schema", async () => {
  const { tools, nextCursor } = await client.listTools();
  assert.equal(nextCursor, undefined);
  checkCatalogue(tools);
});

test("permissions reports both permissions on this OS", async () => {
  const report = checkPermissionsReport(await client.callTool({ name: "permissions", arguments: {} }));
  if (process.platform !== "darwin") {
    assert.deepEqual([report.screen_recording, report.accessibility, report.guide], [true, true, []]);
  }
});

// ZELVAN_EXPECT_WINDOW names a window title the desktop shows (set by the end-to-end run).
const expectedWindow = process.env.ZELVAN_EXPECT_WINDOW;

test("list_windows answers a window list", async (t) => {
  if (liveDesktopToolsOff) return t.skip(LIVE_DESKTOP_TOOLS_OFF);
  const windows = checkWindowList(await client.callTool({ name: "list_windows", arguments: {} }));
  if (windows === undefined) return t.skip("no desktop reachable, or no Screen Recording on macOS");
  if (!expectedWindow) return;
  const window = windows.find((w) => w.title === expectedWindow);
  assert.ok(window, JSON.stringify(windows));
  const focused = await client.callTool({ name: "focus_window", arguments: { title: expectedWindow.toUpperCase() } });
  assert.equal(focused.content[0].text, `focused window ${window.id} (${window.app} — ${window.title})`);
});

test("screenshot decodes as a PNG of the size it reports", async (t) => {
  if (liveDesktopToolsOff) return t.skip(LIVE_DESKTOP_TOOLS_OFF);
  const shot = checkScreenshot(await client.callTool({ name: "screenshot", arguments: {} }));
  if (shot === undefined) return t.skip("no desktop reachable, or no Screen Recording on macOS");
  assert.equal(shot.info.display, 0);
});

test("a failing tool is a result flagged as an error, an unknown tool a protocol error", async () => {
  const failed = await client.callTool({ name: "focus_window", arguments: {} });
  assert.equal(failed.isError, true);
  const text = failed.content[0].text;
  assert.ok(text === "give `id` or `title`" || isNoDesktop(text), text);
  await assert.rejects(client.callTool({ name: "Screenshot", arguments: {} }), (error) => {
    assert.ok(error instanceof McpError);
    assert.equal(error.code, ErrorCode.InvalidParams);
    assert.match(error.message, /unknown tool: Screenshot/);
    return true;
  });
});

test("a method the server does not offer is refused without ending the session", async () => {
  await assert.rejects(client.listResources(), (error) => error.code === ErrorCode.MethodNotFound);
  assert.deepEqual(await client.ping(), {});
});
