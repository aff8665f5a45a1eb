// The page connected to the real plug-in through `tolves-host editor`: messages the page posts
// reach the plug-in, and what the plug-in sends reaches the page's controls.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import { launchBrowser } from './harness/browser.mjs';
import { connectHost } from './harness/hostRelay.mjs';
import { fixturePage } from './harness/pages.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kHost = process.env.TOLVES_HOST ?? path.resolve(here, '../../build/release/host/tolves-host');
const kTolerance = 1e-6;

let browser;
let settings;
let connection;
before(async () => { browser = await launchBrowser(); });
after(() => browser?.close());
// The plug-in starts from a preset away from the defaults, so values that arrive are its own.
const kStartPreset = { name: 'Host Start', params: { tolve: 40, mix: 60 } };
const kStartTolve = (40 + 100) / 200;
const kStartMix = 0.6;

beforeEach(async () => {
  settings = mkdtempSync(path.join(tmpdir(), 'tolves-page-host-'));
  mkdirSync(path.join(settings, 'Presets'));
  writeFileSync(path.join(settings, 'Presets', `${kStartPreset.name}.json`), JSON.stringify(kStartPreset));
  writeFileSync(path.join(settings, 'preferences.json'), JSON.stringify({ dark: 0, defaultPreset: kStartPreset.name }));
  connection = await connectHost(browser, fixturePage('controls.html').file, {
    command: kHost,
    args: ['editor', '--no-audio'],
    env: { ...process.env, TOLVES_SETTINGS_DIR: settings },
  });
});
afterEach(async () => {
  assert.deepEqual(connection.errors, []);
  assert.deepEqual(connection.session.pageErrors, []);
  assert.equal(await connection.close(), 0, 'the host exits cleanly at the end of its input');
  rmSync(settings, { recursive: true, force: true });
});

const page = () => connection.session.page;
const controlValue = (id) => page().evaluate((elementId) => GetControlById(elementId)?.getValue(), id);

// Once the plug-in has answered every message the page posted, the control holds the value.
async function expectControl(id, expected) {
  await connection.answered();
  const value = await controlValue(id);
  assert.ok(value !== undefined && Math.abs(value - expected) < kTolerance, `${id} holds ${value}, not ${expected}`);
}

async function dragUp(selector, dy) {
  const box = await page().locator(selector).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page().mouse.move(x, y);
  await page().mouse.down();
  await page().mouse.move(x, y - dy, { steps: 10 });
  await connection.session.frames(1);
  await page().mouse.up();
}

describe('the page and the plug-in', () => {
  test('the ready page receives the plug-in\'s values', async () => {
    await expectControl('kMix', kStartMix);
    await expectControl('kTolve', kStartTolve);
  });

  test('a knob moved in the page changes the plug-in, which sends the value back on the next wave', async () => {
    await expectControl('kTolve', kStartTolve);
    await dragUp('#kTolve', 100); // a quarter of the range up: Tolve +90 %
    assert.ok(Math.abs((await controlValue('kTolve')) - (kStartTolve + 0.25)) < kTolerance);

    // Only the plug-in can put the control back: move it here without telling the plug-in,
    // then ask for a new wave, which restores the plug-in's values.
    await connection.session.call('SPVFD(0, 0.100000)');
    assert.ok(Math.abs((await controlValue('kTolve')) - 0.1) < kTolerance);
    await page().evaluate(() => IPlugSendMsg({ msg: 'JSREADY' }));
    await expectControl('kTolve', kStartTolve + 0.25);
  });

  test('a preset loaded from the page reaches the controls', async () => {
    await expectControl('kTolve', kStartTolve);
    await page().evaluate(() => SAMFUI(9, 10, 'Drum Punch'));
    await expectControl('kTolve', (-45 + 100) / 200); // the preset's Tolve of -45 %
    await expectControl('kCharacterMode', 0.5); // "Punchy"
  });
});
