// The scripts the macOS web view injects, run in the built editor page the way the view
// runs them: at document start and, for the viewport, once the document has been parsed.
// The scripts come from the plug-in's own web-view code through `mac_user_scripts`
// (`TOLVES_MAC_USER_SCRIPTS` names the binary).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from './harness/browser.mjs';
import { editorPage } from './harness/pages.mjs';
import { openPage } from './harness/session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kTool = process.env.TOLVES_MAC_USER_SCRIPTS
  ?? path.resolve(here, '../../build/release/tests/platform/mac_user_scripts');
const kReadyDelayMs = 100;
const kViewport = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, shrink-to-fit=YES';

const userScripts = JSON.parse(execFileSync(kTool, { encoding: 'utf8' }));

// The view's message channel records what the page posts; then the scripts, each at its time
// and in the page's global scope, as the view runs them (an init script alone has its own).
function macWebView(scripts) {
  const lines = [
    'window.__posted = [];',
    'window.webkit = { messageHandlers: { callback: { postMessage: (m) => '
      + 'window.__posted.push(JSON.parse(JSON.stringify(m))) } } };',
  ];
  for (const script of scripts) {
    const source = JSON.stringify(script.source);
    lines.push(script.atDocumentEnd
      ? `document.addEventListener('DOMContentLoaded', () => (0, eval)(${source}), { once: true });`
      : `(0, eval)(${source});`);
  }
  return lines.join('\n');
}

const viewportContents = (session) => session.page.evaluate(
  () => [...document.head.querySelectorAll('meta[name="viewport"]')].map((meta) => meta.content));
const readyCount = async (session) => (await session.page.evaluate(() => window.__posted))
  .filter((message) => message.msg === 'JSREADY').length;

let browser;
before(async () => { browser = await launchBrowser(); });
after(() => browser?.close());

describe('the macOS web view\'s injected scripts', () => {
  let plain;
  let mac;
  const consoleLines = [];
  before(async () => {
    plain = await openPage(browser, editorPage().file, { messages: 'absent' });
    mac = await openPage(browser, editorPage().file, { messages: 'absent', beforeLoad: macWebView(userScripts) });
    mac.page.on('console', (message) => consoleLines.push(message.text()));
  });
  after(async () => {
    await plain?.close();
    await mac?.close();
  });

  test('are three, for the main frame only, the viewport script alone after parsing', () => {
    assert.deepEqual(userScripts.map((s) => [s.atDocumentEnd, s.mainFrameOnly]),
      [[false, true], [true, true], [false, true]]);
  });

  test('add exactly one viewport element to the head, after the page\'s own', async () => {
    const own = await viewportContents(plain);
    assert.deepEqual(await viewportContents(mac), [...own, kViewport]);
  });

  test('post one more "JSREADY" 100 ms after the window has loaded, through the view\'s channel', async () => {
    const fromThePage = await readyCount(mac);
    assert.ok(fromThePage >= 1, 'the page announces itself through IPlugSendMsg');

    await mac.runFor(kReadyDelayMs - 1);
    assert.equal(await readyCount(mac), fromThePage);
    await mac.runFor(1);
    assert.equal(await readyCount(mac), fromThePage + 1);
    assert.ok(consoleLines.includes('sending JSREADY'));

    await mac.runFor(1000);
    assert.equal(await readyCount(mac), fromThePage + 1, 'once only');
    assert.deepEqual(mac.pageErrors, []);
  });
});
