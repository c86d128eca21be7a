// Runs after npm installs the package: where the platform allows, the installed command
// becomes the prebuilt server binary itself (a hard link, or a copy), so that a client that
// starts it through npx or the installed command starts no Node process in between. Where it
// cannot (Windows, whose npm starts commands through Node shims, or a failure here), the
// launcher in bin/ stays and starts the binary. Nothing here may fail the install.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { binaryPath } = require("./platform.js");

if (process.platform !== "win32") {
  const command = path.join(__dirname, "bin", "zelvan-desktop");
  const staged = `${command}.installing`;
  try {
    const binary = binaryPath();
    fs.rmSync(staged, { force: true });
    try {
      fs.linkSync(binary, staged);
    } catch {
      fs.copyFileSync(binary, staged);
    }
    fs.chmodSync(staged, 0o755);
    fs.renameSync(staged, command);
  } catch (error) {
    fs.rmSync(staged, { force: true });
    console.error(`zelvan-desktop: keeping the Node launcher (${error.message})`);
  }
}
