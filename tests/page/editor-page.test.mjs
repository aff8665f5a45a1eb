// The built editor page in the browser: self-contained, quiet, fonts and images usable.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launchBrowser } from './harness/browser.mjs';
import { editorPage } from './harness/pages.mjs';
import { paramsCall, samfd, samfuiText, spvfd } from './harness/protocol.mjs';
import { openPage } from './harness/session.mjs';

const kFontFaces = [
  ['Exo 2', '400'], ['Exo 2', '600'], ['Exo 2', '700'], ['Exo 2', '800'],
  ['JetBrains Mono', '400'], ['JetBrains Mono', '500'], ['JetBrains Mono', '600'], ['JetBrains Mono', '700'],
];
// Wordmark, maker's logo and its dark variant.
const kImageSizes = [[526, 135], [526, 135], [554, 216]];

let browser;
before(async () => { browser = await launchBrowser(); });
after(() => browser?.close());

describe('built editor page', () => {
  let session;
  before(async () => {
    session = await openPage(browser, editorPage().file);
    await session.runFor(1000);
  });
  after(() => session.close());

  test('loads nothing from outside itself and logs no error', () => {
    const own = pathToFileURL(editorPage().file).href;
    assert.deepEqual(session.requests.filter((url) => url !== own && !url.startsWith('data:')), []);
    assert.deepEqual(session.consoleErrors, []);
    assert.deepEqual(session.pageErrors, []);
  });

  // The bridge's "JSREADY", the page's "READY", its design size on a screen under 900 pixels
  // high, and "JSREADY" last: a "READY" alone would leave the controls at their defaults.
  test('announces itself once its content has loaded, "JSREADY" last', async () => {
    const sent = await session.sent();
    assert.deepEqual(sent.map((m) => [m.msg, m.msgTag, m.ctrlTag, m.data && samfuiText(m)]), [
      ['JSREADY', undefined, undefined, undefined],
      ['SAMFUI', 8, 0, 'READY'],
      ['SAMFUI', -99, -1, '{"x":1024,"y":768}'],
      ['JSREADY', undefined, undefined, undefined],
    ]);
  });

  test('all eight font faces load', async () => {
    const loaded = await session.page.evaluate(async (faces) => {
      await Promise.all(faces.map(([family, weight]) => document.fonts.load(`${weight} 16px "${family}"`)));
      return [...document.fonts].filter((face) => face.status === 'loaded')
        .map((face) => [face.family.replaceAll('"', ''), String(face.weight)]);
    }, kFontFaces);
    assert.deepEqual(loaded.sort(), [...kFontFaces].sort());
  });

  test('the three images decode at their sizes', async () => {
    const html = editorPage().bytes.toString('utf8');
    const uris = [...new Set(html.match(/data:image\/png;base64,[A-Za-z0-9+/=]+/g))];
    const sizes = await session.page.evaluate((sources) => Promise.all(sources.map(async (src) => {
      const image = new Image();
      image.src = src;
      await image.decode();
      return [image.naturalWidth, image.naturalHeight];
    })), uris);
    assert.deepEqual(sizes.sort(), kImageSizes);
  });
});

test('opened without IPlugSendMsg the page raises no error', async () => {
  const session = await openPage(browser, editorPage().file, { messages: 'absent' });
  try {
    await session.callAll([
      paramsCall([]),
      spvfd(0, 0.5),
      samfd(14, '1'),
      'SPVFUI(0, 0.5)',
      'SAMFUI(9, 4, "Init")',
      'CTXMFUI(0, 10, 10, 1)',
      'EPCFUI(0); SMMFUI(144, 60, 100); SSMFUI()',
    ]);
    await session.runFor(500);
    assert.equal(await session.page.evaluate(() => typeof window.IPlugSendMsg), 'undefined');
    assert.deepEqual(session.pageErrors, []);
    assert.deepEqual(session.consoleErrors, []);
  } finally {
    await session.close();
  }
});
