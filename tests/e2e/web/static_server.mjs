// A static web server on 127.0.0.1 for the page's files, as any would serve
// them, and a few paths of the suite's own under /__suite/, which the page
// never asks for: a blank page of the origin where the driver prepares the
// origin's storage, and the magazine's files to be copied in and out.
import http from 'node:http';
import {readFile} from 'node:fs/promises';
import path from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
};
const kBlank = '<!DOCTYPE html><meta charset="utf-8"><title>suite</title><link rel="icon" href="data:,">';

// `files`: name -> bytes, served at /__suite/file/NAME and replaced by what
// is posted there.
export async function serve(root, files = new Map()) {
  const cache = new Map();
  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (url.pathname === '/__suite/blank.html') {
      response.writeHead(200, {'content-type': kTypes['.html']});
      response.end(kBlank);
      return;
    }
    if (url.pathname.startsWith('/__suite/file/')) {
      const name = decodeURIComponent(url.pathname.slice('/__suite/file/'.length));
      if (request.method === 'POST') {
        const parts = [];
        for await (const part of request) parts.push(part);
        files.set(name, Buffer.concat(parts));
        response.writeHead(204).end();
      } else if (files.has(name)) {
        response.writeHead(200, {'content-type': 'application/octet-stream'});
        response.end(files.get(name));
      } else {
        response.writeHead(404).end();
      }
      return;
    }
    const name = path.normalize(decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname));
    const file = path.join(root, name);
    if (!file.startsWith(path.resolve(root) + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      // Read once: a static server answers from its cache.
      if (!cache.has(file)) cache.set(file, await readFile(file));
      response.writeHead(200, {'content-type': kTypes[path.extname(file)] || 'application/octet-stream'});
      response.end(cache.get(file));
    } catch (e) {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {server, origin: `http://127.0.0.1:${server.address().port}`};
}
