// WebKit, Safari's engine, for the suite: Debian's WebKitWebDriver (W3C
// WebDriver over HTTP) driving its MiniBrowser on an Xvfb display of the
// suite's own, behind the few calls of a puppeteer page the driver makes.
// WebDriver runs no script before a page's own: the suite's hooks go in once
// the page has loaded, before anything is clicked.
import {spawn} from 'node:child_process';
import {once} from 'node:events';
import {mkdirSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:net';
import os from 'node:os';
import path from 'node:path';

const kMiniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const kElement = 'element-6066-11e4-a52e-4f735466cecc';

async function freePort() {
  const probe = createServer();
  probe.listen(0, '127.0.0.1');
  await once(probe, 'listening');
  const {port} = probe.address();
  probe.close();
  return port;
}

// An X display of its own: Xvfb picks a free number and writes it out.
async function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1400x1400x24', '-nolisten', 'tcp'],
                     {stdio: ['ignore', 'pipe', 'ignore']});
  let text = '';
  for await (const chunk of xvfb.stdout) {
    text += chunk;
    if (text.includes('\n')) break;
  }
  return {xvfb, display: ':' + text.trim()};
}

export class WebKitBrowser {
  static async launch(env) {
    const browser = new WebKitBrowser();
    browser.pages = [];
    const {xvfb, display} = await startDisplay();
    browser.xvfb = xvfb;
    const port = await freePort();
    browser.base = `http://127.0.0.1:${port}`;
    // GTK's own settings draw its text unsmoothed too (fontconfig's alone
    // are not enough for WebKitGTK).
    browser.home = mkdtempSync(path.join(os.tmpdir(), 'quorva8-webkit-'));
    mkdirSync(path.join(browser.home, 'gtk-3.0'));
    writeFileSync(path.join(browser.home, 'gtk-3.0', 'settings.ini'),
                  '[Settings]\ngtk-xft-antialias=0\ngtk-xft-hinting=0\n');
    browser.driver = spawn('WebKitWebDriver', [`--port=${port}`],
                           {env: {...env, DISPLAY: display, XDG_CONFIG_HOME: browser.home}, stdio: 'ignore'});
    for (let i = 0; i < 100; ++i) {
      try {
        await fetch(browser.base + '/status');
        return browser;
      } catch (e) {
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    }
    throw new Error('WebKitWebDriver did not start');
  }

  async newPage() {
    const session = await this.call('POST', '/session', {capabilities: {alwaysMatch: {
      'webkitgtk:browserOptions': {binary: kMiniBrowser, args: ['--automation']}}}});
    const page = new WebKitPage(this, '/session/' + session.sessionId);
    this.pages.push(page);
    return page;
  }

  async call(method, path, body) {
    const response = await fetch(this.base + path, {
      method, headers: {'content-type': 'application/json'}, body: body === undefined ? undefined : JSON.stringify(body)});
    const answer = await response.json();
    if (answer.value && answer.value.error) throw new Error(`WebDriver ${answer.value.error}: ${answer.value.message}`);
    return answer.value;
  }

  // The sessions ended first: each takes its MiniBrowser with it.
  async close() {
    for (const page of this.pages) await page.close().catch(() => {});
    this.driver.kill();
    this.xvfb.kill();
    rmSync(this.home, {recursive: true, force: true});
  }
}

class WebKitPage {
  constructor(browser, session) {
    this.browser = browser;
    this.session = session;
    this.scripts = new Map();  // what puppeteer would run before the page's own
    this.nextScript = 1;
  }

  call(method, path, body) {
    return this.browser.call(method, this.session + path, body);
  }

  async setViewport({width, height}) {
    await this.call('POST', '/window/rect', {width, height});
  }

  async evaluateOnNewDocument(source) {
    const identifier = String(this.nextScript++);
    this.scripts.set(identifier, source);
    return {identifier};
  }

  async removeScriptToEvaluateOnNewDocument(identifier) {
    this.scripts.delete(identifier);
  }

  async goto(url) {
    await this.call('POST', '/url', {url});
    for (const source of this.scripts.values()) {
      await this.call('POST', '/execute/sync', {script: source, args: []});
    }
  }

  // `fn` as puppeteer takes it: a function (perhaps async) and its
  // arguments, the answer passed back as JSON.
  async evaluate(fn, ...args) {
    const answer = await this.call('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
               Promise.resolve().then(() => (${fn}).apply(null, Array.from(arguments).slice(0, -1)))
                   .then((value) => done({value: value === undefined ? null : value}),
                         (e) => done({error: String(e && e.stack || e)}));`,
      args,
    });
    if (answer.error !== undefined) throw new Error(answer.error);
    return answer.value;
  }

  async waitForFunction(fn, {timeout}, ...args) {
    const deadline = Date.now() + timeout;
    while (!await this.evaluate(fn, ...args)) {
      if (Date.now() > deadline) throw new Error('timed out waiting for ' + fn);
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }

  async element(selector) {
    const found = await this.call('POST', '/element', {using: 'css selector', value: selector});
    return found[kElement] || Object.values(found)[0];
  }

  async click(selector) {
    await this.call('POST', `/element/${await this.element(selector)}/click`, {});
  }

  // A file input takes its files as keys, one path a line.
  async uploadFile(selector, paths) {
    await this.call('POST', `/element/${await this.element(selector)}/value`, {text: paths.join('\n')});
  }

  // The window's pixels, as a PNG.
  async screenshotViewport() {
    return Buffer.from(await this.call('GET', '/screenshot'), 'base64');
  }

  async close() {
    await this.call('DELETE', '');
  }
}
