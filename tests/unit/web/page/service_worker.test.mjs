// The page's offline worker (src/systems/web/page/service-worker.js.in) in
// node, in a small made scope of its own: the caches, the clients,
// skipWaiting, the install, activate and fetch events. The worker as the
// build fills it (its list and hash as assemble_page.mjs writes them), and,
// where QUORVA8_WEB_DIR names a built page, the built worker against the
// files beside it.
import assert from 'node:assert/strict';
import {createHash} from 'node:crypto';
import {existsSync, readFileSync, readdirSync} from 'node:fs';
import path from 'node:path';
import {describe, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import vm from 'node:vm';

const here = path.dirname(fileURLToPath(import.meta.url));
const kTemplate = readFileSync(path.join(here, '../../../../src/systems/web/page/service-worker.js.in'), 'utf8');
const kScope = 'https://example.org/quorva8-fix/';
const kFiles = ['index.html', 'quorva8-fix.js', 'page.js', 'favicon.svg', 'manifest.webmanifest'];

// The worker as the build writes it: the version by CMake, the list and the
// hash by assemble_page.mjs.
function filled(version, hash, files = kFiles) {
  return kTemplate.replaceAll('@PROJECT_VERSION@', version).replaceAll('{{PAGE_FILES}}', JSON.stringify(files))
      .replaceAll('{{PAGE_FILES_SHA256}}', hash);
}

// The caches of an origin: name -> Map(request path -> response).
class FakeCaches {
  constructor(store = new Map()) {
    this.store = store;
  }
  async open(name) {
    if (!this.store.has(name)) this.store.set(name, new Map());
    const kept = this.store.get(name);
    return {
      // What the server gives for each name: its own path, in words.
      addAll: async (names) => {
        for (const name of names) kept.set(name, {body: 'served ' + name});
      },
      match: async (name) => kept.get(name),
    };
  }
  async keys() {
    return [...this.store.keys()];
  }
  async delete(name) {
    return this.store.delete(name);
  }
}

// The worker's script run in a scope of its own; its listeners, and what it
// asked of the scope.
function startWorker(source, caches = new FakeCaches()) {
  const listeners = {};
  const asked = {skipWaiting: 0, claim: 0, fetched: []};
  const scope = {
    registration: {scope: kScope},
    addEventListener: (type, listener) => {
      (listeners[type] ||= []).push(listener);
    },
    skipWaiting: async () => {
      asked.skipWaiting += 1;
    },
    clients: {
      claim: async () => {
        asked.claim += 1;
      },
    },
  };
  const context = vm.createContext({
    self: scope,
    caches,
    clients: scope.clients,
    fetch: async (request) => {
      asked.fetched.push(request.url);
      return {body: 'from the network ' + request.url};
    },
    URL,
    console,
    // The mutant a mutation run (scripts/mutate-web) has active: the
    // worker's instrumented copy looks for it in its own global's process.
    ...(process.env.__STRYKER_ACTIVE_MUTANT__ === undefined ? {}
        : {process: {env: {__STRYKER_ACTIVE_MUTANT__: process.env.__STRYKER_ACTIVE_MUTANT__}}}),
  });
  vm.runInContext(source, context);
  // An event to each listener; resolves to what it waited on and answered.
  const dispatch = async (type, fields = {}) => {
    const waited = [];
    let answer;
    const event = {
      ...fields,
      waitUntil: (promise) => waited.push(promise),
      respondWith: (promise) => {
        answer = promise;
      },
    };
    for (const listener of listeners[type] || []) listener(event);
    await Promise.all(waited);
    return {answered: answer !== undefined, response: await answer};
  };
  return {dispatch, asked, caches, context};
}

const fetchEvent = (url, method = 'GET') => ({request: {url, method}});

describe('the offline worker', () => {
  test('install keeps every file of the page under the version and the files\' hash, and takes over at once', async () => {
    const worker = startWorker(filled('1.2.3', '0123456789abcdef'));
    await worker.dispatch('install');
    const names = await worker.caches.keys();
    assert.equal(names.length, 1);
    assert.match(names[0], /1\.2\.3/, 'the cache is not named by the version');
    assert.match(names[0], /0123456789abcdef/, 'the cache is not named by the files\' hash');
    assert.deepEqual([...worker.caches.store.get(names[0]).keys()], kFiles);
    // Without it a new version waits until every tab of the page is closed.
    assert.equal(worker.asked.skipWaiting, 1, 'install never calls skipWaiting: a new page waits for every tab to close');
  });

  // The same version built again with other files: a new cache, and the
  // old one let go, else the old page is served offline for ever.
  test('a rebuild of the same version keeps its files apart from the old build\'s, and activate lets the old ones go', async () => {
    const caches = new FakeCaches();
    const old = startWorker(filled('1.2.3', '1111111111111111'), caches);
    await old.dispatch('install');
    await old.dispatch('activate');
    const [oldName] = await caches.keys();
    // Another scope's page and another site's cache on the same origin.
    await caches.open('quorva8-fix https://example.org/other/ 1.0.0 2222222222222222');
    await caches.open('someone else');
    const rebuilt = startWorker(filled('1.2.3', '3333333333333333'), caches);
    await rebuilt.dispatch('install');
    const both = await caches.keys();
    assert.equal(both.length, 4, 'the rebuild shares the old build\'s cache: ' + both.join(', '));
    await rebuilt.dispatch('activate');
    const left = await caches.keys();
    assert.ok(!left.includes(oldName), 'activate leaves the old build\'s cache: ' + left.join(', '));
    assert.deepEqual(left.sort(), ['quorva8-fix https://example.org/other/ 1.0.0 2222222222222222',
                                   'quorva8-fix https://example.org/quorva8-fix/ 1.2.3 3333333333333333',
                                   'someone else']);
    assert.equal(rebuilt.asked.claim, 1, 'activate does not take the open tabs');
  });

  test('an older version\'s cache is deleted on activate', async () => {
    const caches = new FakeCaches();
    await startWorker(filled('1.0.0', 'aaaaaaaaaaaaaaaa'), caches).dispatch('install');
    const now = startWorker(filled('1.1.0', 'bbbbbbbbbbbbbbbb'), caches);
    await now.dispatch('install');
    await now.dispatch('activate');
    assert.deepEqual(await caches.keys(), ['quorva8-fix https://example.org/quorva8-fix/ 1.1.0 bbbbbbbbbbbbbbbb']);
  });

  // Which requests the worker answers from its cache, which it lets by.
  const kRequests = [
    {url: kScope, served: 'index.html'},
    {url: kScope + '?opfs=sample', served: 'index.html'},
    {url: kScope + 'index.html', served: 'index.html'},
    {url: kScope + 'page.js', served: 'page.js'},
    {url: kScope + 'quorva8-fix.js', served: 'quorva8-fix.js'},
    {url: kScope + 'manifest.webmanifest', served: 'manifest.webmanifest'},
    {url: kScope + 'other.html', served: null},
    {url: kScope + 'sub/index.html', served: null},
    {url: 'https://example.org/index.html', served: null},
    {url: 'https://elsewhere.example/quorva8-fix/index.html', served: null},
    {url: kScope + 'index.html', method: 'POST', served: null},
  ];
  for (const r of kRequests) {
    test(`${r.method || 'GET'} ${r.url}: ${r.served ? 'served offline as ' + r.served : 'left to the network'}`, async () => {
      const worker = startWorker(filled('1.2.3', '0123456789abcdef'));
      await worker.dispatch('install');
      const {answered, response} = await worker.dispatch('fetch', fetchEvent(r.url, r.method));
      if (r.served === null) {
        assert.equal(answered, false, 'the worker answered a request that is not the page\'s');
      } else {
        assert.ok(answered, r.url + ' is left to the network: not served offline');
        assert.deepEqual(response, {body: 'served ' + r.served});
      }
      assert.deepEqual(worker.asked.fetched, []);
    });
  }

  test('a page file missing from the cache is fetched from the network', async () => {
    const worker = startWorker(filled('1.2.3', '0123456789abcdef'));
    const {response} = await worker.dispatch('fetch', fetchEvent(kScope + 'page.js'));
    assert.deepEqual(response, {body: 'from the network ' + kScope + 'page.js'});
  });
});

// The worker the build wrote, beside the files it keeps.
describe('the built page\'s worker', {skip: !process.env.QUORVA8_WEB_DIR && 'no built page given (QUORVA8_WEB_DIR)'}, () => {
  const dir = process.env.QUORVA8_WEB_DIR;
  test('it keeps every file of the page, under the hash of their bytes', async () => {
    assert.ok(existsSync(path.join(dir, 'service-worker.js')), dir + ': no service-worker.js');
    const worker = startWorker(readFileSync(path.join(dir, 'service-worker.js'), 'utf8'));
    await worker.dispatch('install');
    const [name] = await worker.caches.keys();
    const kept = [...worker.caches.store.get(name).keys()];
    assert.deepEqual([...kept].sort(), readdirSync(dir).filter((f) => f !== 'service-worker.js').sort(),
                     'the worker does not keep exactly the page\'s files');
    // The hash the build put in: of the files' bytes, in the list's order,
    // so that any file changed names a new cache.
    const hash = createHash('sha256');
    for (const file of kept) hash.update(readFileSync(path.join(dir, file)));
    assert.ok(name.endsWith(' ' + hash.digest('hex').slice(0, 16)), `the cache ${name} is not named by the files' hash`);
  });
});
