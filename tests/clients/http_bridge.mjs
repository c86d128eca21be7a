// A minimal Streamable HTTP front for a stdio MCP server, so that HTTP-only test suites can
// reach it: each POST body goes to the server as one line, and its reply line (if any)
// comes back as the response body. No sessions and no server-sent events: GET and DELETE
// are answered 405, which the transport allows for a server without a stream.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { createInterface } from "node:readline";

export async function startBridge(command, args = [], env = process.env) {
  const child = spawn(command, args, { stdio: ["pipe", "pipe", "inherit"], env });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  let queue = Promise.resolve();
  let sentinel = 0;

  // Sends one line and collects what the server answers to it. A ping sent right after
  // marks the end: the server answers in order, so every line before the ping's reply
  // belongs to the forwarded message (none for a notification).
  function exchange(line) {
    const marker = `bridge-${++sentinel}`;
    const result = queue.then(async () => {
      child.stdin.write(`${line}\n{"jsonrpc":"2.0","id":"${marker}","method":"ping"}\n`);
      const replies = [];
      for (;;) {
        const { value, done } = await lines.next();
        if (done) throw new Error("server closed its output");
        if (value.includes(`"id":"${marker}"`)) return replies;
        replies.push(value);
      }
    });
    queue = result.catch(() => {});
    return result;
  }

  const http = createServer(async (request, response) => {
    if (request.method !== "POST") {
      response.writeHead(405, { Allow: "POST" }).end();
      return;
    }
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    let body = Buffer.concat(chunks).toString("utf8");
    if (body.includes("\n")) body = JSON.stringify(JSON.parse(body));
    try {
      const replies = await exchange(body);
      if (replies.length === 0) response.writeHead(202).end();
      else response.writeHead(200, { "Content-Type": "application/json" }).end(replies[0]);
    } catch (error) {
      response.writeHead(502, { "Content-Type": "text/plain" }).end(String(error));
    }
  });
  await new Promise((resolve) => http.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${http.address().port}/mcp`;

  async function close() {
    await new Promise((resolve) => http.close(resolve));
    child.stdin.end();
    if (child.exitCode !== null) return child.exitCode;
    return new Promise((resolve) => child.once("exit", resolve));
  }
  return { url, close };
}
