// What every client script checks in the server's answers, whichever client carried them.
import assert from "node:assert/strict";
import Ajv from "ajv";
import Ajv2020 from "ajv/dist/2020.js";
import { PNG } from "pngjs";

export const TOOL_NAMES = [
  "screenshot", "click", "double_click", "move", "drag", "type", "key", "scroll",
  "list_windows", "focus_window", "permissions",
];

// Arguments each schema must accept, and ones it must refuse, as a client would build them.
const ARGUMENT_CASES = {
  screenshot: { good: [{}, { display: 0 }], bad: [{ display: -1 }, { display: 1.5 }, { display: "0" }] },
  click: { good: [{ x: 1, y: 2 }, { x: 1.5, y: 2, button: "right" }], bad: [{ x: 1 }, { x: 1, y: 2, button: "Left" }] },
  double_click: { good: [{ x: 0, y: 0 }], bad: [{ y: 0 }] },
  move: { good: [{ x: -3, y: 7.25 }], bad: [{}, { x: "1", y: 2 }] },
  drag: { good: [{ x1: 0, y1: 0, x2: 10, y2: 10 }], bad: [{ x1: 0, y1: 0, x2: 10 }] },
  type: { good: [{ text: "" }, { text: "안녕하세요" }], bad: [{}, { text: 5 }] },
  key: { good: [{ combo: "ctrl+c" }], bad: [{}, { combo: ["ctrl", "c"] }] },
  scroll: { good: [{ x: 1, y: 2 }, { x: 1, y: 2, dx: -1, dy: 5 }], bad: [{ x: 1, y: 2, dy: 0.5 }] },
  list_windows: { good: [{}, { anything: true }], bad: [[], "x"] },
  focus_window: { good: [{}, { id: 3 }, { title: "term" }], bad: [{ id: "3" }] },
  permissions: { good: [{}, { request: true }], bad: [{ request: "true" }] },
};

// Checks the catalogue as a client sees it: names in order, and every input schema a valid
// JSON Schema under both drafts clients use, whose defaults satisfy their own property.
export function checkCatalogue(tools) {
  assert.deepEqual(tools.map((t) => t.name), TOOL_NAMES);
  for (const draft of [new Ajv({ strict: true }), new Ajv2020({ strict: true })]) {
    for (const tool of tools) {
      assert.equal(typeof tool.description, "string", tool.name);
      assert.equal(tool.inputSchema.type, "object", tool.name);
      assert.ok(draft.validateSchema(tool.inputSchema), `${tool.name}: ${draft.errorsText()}`);
      const validate = draft.compile(tool.inputSchema);
      const cases = ARGUMENT_CASES[tool.name];
      for (const args of cases.good) assert.ok(validate(args), `${tool.name} refuses ${JSON.stringify(args)}`);
      for (const args of cases.bad) assert.ok(!validate(args), `${tool.name} accepts ${JSON.stringify(args)}`);
      for (const [key, property] of Object.entries(tool.inputSchema.properties)) {
        if (!("default" in property)) continue;
        assert.ok(draft.validate(property, property.default), `${tool.name}.${key} default breaks its schema`);
      }
    }
  }
}

// Whether the client's environment names a desktop the server can reach. On Linux that is
// DISPLAY; without one, the window and display tools fail with their connection texts.
export const desktopReachable = process.platform === "darwin" || Boolean(process.env.DISPLAY);

// On macOS the desktop is always there, but a hosted runner's virtual machine may refuse a
// capture or never answer it: the tools that capture or list windows are called only where
// ZELVAN_LIVE_DESKTOP=1 asks for them (the hosted workflow's non-gating step, a Mac at hand).
export const liveDesktopToolsOff = process.platform === "darwin" && process.env.ZELVAN_LIVE_DESKTOP !== "1";
export const LIVE_DESKTOP_TOOLS_OFF = "capture and window listing are off on macOS without ZELVAN_LIVE_DESKTOP=1";

// A failure that only says no desktop could be reached, accepted while none is; on macOS, one
// that says Screen Recording is missing, which a hosted runner may not grant.
export function isNoDesktop(text) {
  if (process.platform === "darwin") {
    return /^(화면 기록 권한이 없습니다|창 목록을 읽으려면 화면 기록 권한이 필요합니다)/.test(text);
  }
  return !desktopReachable && /^cannot list (windows|displays): cannot connect to /.test(text);
}

export function checkPermissionsReport(result) {
  assert.ok(!result.isError);
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  const report = JSON.parse(result.content[0].text);
  assert.deepEqual(Object.keys(report), ["accessibility", "guide", "os", "requested", "screen_recording", "settings_urls"]);
  assert.equal(report.os, process.platform === "darwin" ? "macos" : "linux");
  assert.equal(typeof report.accessibility, "boolean");
  assert.equal(typeof report.screen_recording, "boolean");
  assert.equal(report.requested, false);
  assert.deepEqual(Object.keys(report.settings_urls), ["accessibility", "screen_recording"]);
  // System Settings links on macOS; Linux has no settings page for them and links to none.
  for (const url of Object.values(report.settings_urls)) {
    if (process.platform === "darwin") assert.match(url, /^x-apple\.systempreferences:/);
    else assert.equal(url, "");
  }
  return report;
}

const WINDOW_MEMBERS = { app: "string", focused: "boolean", height: "number", id: "number", minimized: "boolean",
  pid: "number", title: "string", width: "number", x: "number", y: "number" };

// The window list, or undefined while no desktop is reachable.
export function checkWindowList(result) {
  const text = result.content[0].text;
  if (result.isError && isNoDesktop(text)) return undefined;
  assert.ok(!result.isError, text);
  const { windows, ...rest } = JSON.parse(text);
  assert.deepEqual(rest, {});
  for (const w of windows) {
    assert.deepEqual(Object.keys(w), Object.keys(WINDOW_MEMBERS));
    for (const [key, type] of Object.entries(WINDOW_MEMBERS)) assert.equal(typeof w[key], type, key);
    for (const key of ["height", "id", "pid", "width", "x", "y"]) assert.ok(Number.isInteger(w[key]), key);
  }
  return windows;
}

// Decodes the screenshot's PNG with an independent decoder and matches it against the info
// text. Returns the decoded picture, or undefined while no desktop is reachable.
export function checkScreenshot(result) {
  if (result.isError && isNoDesktop(result.content[0].text)) return undefined;
  assert.ok(!result.isError, result.content[0]?.text);
  assert.deepEqual(result.content.map((c) => c.type), ["image", "text"]);
  const [image, text] = result.content;
  assert.equal(image.mimeType, "image/png");
  assert.equal(image.data.length % 4, 0);
  const png = Buffer.from(image.data, "base64");
  assert.equal(png.toString("base64"), image.data, "not canonical Base64");
  assert.deepEqual(pngChunkTypes(png), ["IHDR", ...Array(pngChunkTypes(png).length - 2).fill("IDAT"), "IEND"]);
  const decoded = PNG.sync.read(png, { checkCRC: true });
  assert.equal(decoded.colorType, 2);
  assert.equal(decoded.depth, 8);
  const info = JSON.parse(text.text);
  assert.equal(decoded.width, info.width);
  assert.equal(decoded.height, info.height);
  assert.ok(Math.max(info.width, info.height) <= 1400);
  return { info, decoded };
}

function pngChunkTypes(png) {
  assert.deepEqual([...png.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
  const types = [];
  for (let at = 8; at < png.length; ) {
    const length = png.readUInt32BE(at);
    types.push(png.toString("latin1", at + 4, at + 8));
    at += 12 + length;
  }
  return types;
}
