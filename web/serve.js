// Serves the browser build (build/web/page by default) on the loopback interface only.
//   node web/serve.js [folder] [port]      port 0 (the default for tests) takes a free one
// Prints "serving http://127.0.0.1:<port>/quillory.html" once it listens.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".png": "image/png",
};

function serve(root, port) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (name === "/")
      name = "/quillory.html";
    const file = path.resolve(base, "." + name);
    // Only files inside the folder, and only the kinds the page is made of.
    if (!file.startsWith(base + path.sep) || !types[path.extname(file)] || req.method !== "GET") {
      res.writeHead(404).end();
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {"Content-Type": types[path.extname(file)], "Cache-Control": "no-cache"});
      res.end(body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const root = process.argv[2] || path.join(__dirname, "..", "build", "web", "page");
  const port = Number(process.argv[3] || 8035);
  serve(root, port).then((server) => {
    console.log(`serving http://127.0.0.1:${server.address().port}/quillory.html`);
  }, (err) => {
    console.error(`web/serve.js: cannot listen on 127.0.0.1:${port}: ${err.message}`);
    process.exit(1);
  });
}
