// The npm packages as a user gets them: the tarballs of scripts/release.sh installed into a
// temporary prefix without the registry, then the official SDK client starting the server
// through npx and listing its tools. Twice: with install scripts, where the installed command
// is the native binary itself, and without them, where the Node launcher starts it.
// Usage: node npx_package.test.mjs DIST_DIR VERSION
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport, getDefaultEnvironment } from "@modelcontextprotocol/sdk/client/stdio.js";

const [dist, version] = process.argv.slice(2);
assert.ok(dist && version, "usage: node npx_package.test.mjs DIST_DIR VERSION");
const platformPackage = `zelvan-desktop-${process.platform}-${process.arch}`;
const tarballs = [`${platformPackage}-${version}.tgz`, `zelvan-desktop-${version}.tgz`].map((name) =>
  path.resolve(dist, name));
const TOOLS = ["screenshot", "click", "double_click", "move", "drag", "type", "key", "scroll", "list_windows",
  "focus_window", "permissions"];

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "zelvan-npx-"));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));
// An empty cache of its own: whatever the install needs and the tarballs lack fails offline.
const npmEnv = { npm_config_cache: path.join(scratch, "cache"), npm_config_offline: "true",
  npm_config_update_notifier: "false" };

function install(name, extra) {
  const prefix = path.join(scratch, name);
  fs.mkdirSync(prefix);
  execFileSync("npm", ["install", "--no-audit", "--no-fund", "--loglevel=error", ...extra, ...tarballs],
    { cwd: prefix, env: { ...process.env, ...npmEnv }, stdio: ["ignore", "ignore", "inherit"] });
  return prefix;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The SDK client through npx, as a client configuration with "command": "npx" starts it.
async function session(prefix) {
  const transport = new StdioClientTransport({
    command: "npx", args: ["--no", "zelvan-desktop"], cwd: prefix,
    env: { ...getDefaultEnvironment(), ...npmEnv }, stderr: "pipe",
  });
  let stderr = "";
  const client = new Client({ name: "zelvan-npx-test", version: "1.0.0" });
  const started = performance.now();
  transport.stderr.on("data", (chunk) => (stderr += chunk));
  await client.connect(transport);
  const startup = performance.now() - started;
  assert.deepEqual(client.getServerVersion(), { name: "zelvan-desktop", version });
  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name), TOOLS);
  await client.close();
  assert.equal(stderr, "");
  return startup;
}

for (const [mode, extra, head] of [
  ["install scripts: the command is the binary", [], "\x7fELF"],
  ["--ignore-scripts: the command is the Node launcher", ["--ignore-scripts"], "#!/usr/bin/env node"],
]) {
  describe(mode, () => {
    let prefix;
    test("installs offline from the tarballs", () => {
      prefix = install(mode.startsWith("--") ? "launcher" : "native", extra);
      const command = fs.realpathSync(path.join(prefix, "node_modules", ".bin", "zelvan-desktop"));
      assert.equal(fs.readFileSync(command).subarray(0, head.length).toString("latin1"), head);
    });
    test("the SDK client starts it through npx and lists the tools", async () => {
      const times = [];
      for (let i = 0; i < 5; i++) times.push(await session(prefix));
      console.log(`# ${mode}: start to initialize through npx, median ${median(times).toFixed(0)} ms of 5`);
    });
  });
}

// The launcher against a stand-in platform package whose "server" ends as told, so that what
// reaches the launcher's parent can be compared with what the server did.
describe("the launcher", () => {
  const launcherRoot = path.join(scratch, "stand-in");
  const launcher = path.join(launcherRoot, "node_modules", "zelvan-desktop", "bin", "zelvan-desktop");
  const server = path.join(launcherRoot, "node_modules", platformPackage, "bin", "zelvan-desktop");

  test("is set up from the package", () => {
    const packageDir = path.join(launcherRoot, "node_modules", "zelvan-desktop");
    fs.mkdirSync(path.dirname(server), { recursive: true });
    fs.writeFileSync(path.join(path.dirname(server), "..", "package.json"), JSON.stringify({ name: platformPackage }));
    fs.mkdirSync(packageDir, { recursive: true });
    execFileSync("tar", ["-xzf", tarballs[1], "-C", packageDir, "--strip-components=1"]);
  });

  function run(script, args, { input, signal } = {}) {
    fs.writeFileSync(server, `#!/bin/sh\n${script}\n`, { mode: 0o755 });
    return new Promise((resolve) => {
      const child = spawn(process.execPath, [launcher, ...args], { stdio: ["pipe", "pipe", "pipe"] });
      const out = [];
      child.stdout.on("data", (chunk) => {
        out.push(chunk);
        if (signal && Buffer.concat(out).includes("ready\n")) child.kill(signal);
      });
      child.on("exit", (code, received) => resolve({ code, signal: received, out: Buffer.concat(out) }));
      if (input !== undefined) child.stdin.end(input);
    });
  }

  test("passes the arguments and the bytes of both streams unchanged", async () => {
    // Every byte value, and a line longer than a pipe's buffer.
    const bytes = Buffer.concat([Buffer.from(Array.from({ length: 256 }, (_, i) => i)), Buffer.alloc(200000, "한")]);
    const result = await run('printf "%s|" "$@"; cat', ["--a b", "", "ü"], { input: bytes });
    assert.deepEqual(result.out, Buffer.concat([Buffer.from("--a b||ü|"), bytes]));
    assert.equal(result.code, 0);
  });

  test("exits with the server's status", async () => {
    assert.equal((await run("exit 7", [], { input: "" })).code, 7);
  });

  test("ends by the signal that ended the server", async () => {
    const result = await run("kill -KILL $$", [], { input: "" });
    assert.deepEqual([result.code, result.signal], [null, "SIGKILL"]);
  });

  test("passes a signal on to the server", async () => {
    // The stand-in reports the signal it got and exits with a status that names it.
    const result = await run('trap "echo got-term; exit 3" TERM; echo ready; while :; do sleep 0.05; done', [],
      { signal: "SIGTERM" });
    assert.equal(result.out.toString(), "ready\ngot-term\n");
    assert.equal(result.code, 3);
  });
});
