// Where the prebuilt server of this machine is: in the platform package that npm installed
// beside this one (an optional dependency, chosen by its os and cpu fields).
"use strict";
const path = require("node:path");

function binaryPath() {
  const name = `zelvan-desktop-${process.platform}-${process.arch}`;
  const executable = process.platform === "win32" ? "zelvan-desktop.exe" : "zelvan-desktop";
  let manifest;
  try {
    manifest = require.resolve(`${name}/package.json`);
  } catch {
    throw new Error(`no prebuilt zelvan-desktop for ${process.platform}-${process.arch}: ` +
                    `the package ${name} is not installed (was it left out with --no-optional?)`);
  }
  return path.join(path.dirname(manifest), "bin", executable);
}

module.exports = { binaryPath };
