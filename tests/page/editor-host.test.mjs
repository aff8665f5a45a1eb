// The built editor page connected to the real plug-in through `tolves-host editor`: every control
// shows the plug-in's value, and every control moved in the page moves its parameter.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { kPluginParams, pluginParam, storedNormalized } from './fixtures/plugin-params.mjs';
import { launchBrowser } from './harness/browser.mjs';
import { connectEditorHost, controlValues, expectValues } from './harness/editorHost.mjs';
import { editorPage } from './harness/pages.mjs';
import { spvfd } from './harness/protocol.mjs';

const kFadeMs = 600;

// The start-up preset: every parameter away from its default, Auto Output off so that no value
// is recomputed behind the test's back.
const kPresetName = 'Page Test';
const kPresetValues = {
  kTolve: ['tolve', 40], kMix: ['mix', 60], kOutputGain: ['outputGain', -3], kAutoOutput: ['autoOutput', 0],
  kPeakLength: ['peakLength', 55], kAttackTime: ['attackTime', 10], kReleaseTime: ['releaseTime', 430],
  kAutoRelease: ['autoRelease', 0], kAutoReleaseMode: ['autoReleaseMode', 1], kUpperGainLimit: ['upperGainLimit', 7],
  kLowerGainLimit: ['lowerGainLimit', -4], kCharacterMode: ['characterMode', 2], kFocusHPFFreq: ['focusHPFFreq', 260],
  kFocusLPFFreq: ['focusLPFFreq', 11000], kFocusBellFreq: ['focusBellFreq', 4050], kFocusBellGain: ['focusBellGain', 6],
  kFocusBellQ: ['focusBellQ', 2.25], kTolveDriveOn: ['tolveDriveOn', 1], kTolveDriveAmount: ['tolveDriveAmount', 25],
  'kTolveDriveMode-0': ['tolveDriveMode', 1], kDelta: ['delta', 1],
};

// Where each control stands, and how a user moves it.
const kPanes = {
  kPeakLength: 'tab-detector', kAttackTime: 'tab-detector', kReleaseTime: 'tab-detector', kAutoRelease: 'tab-detector',
  kAutoReleaseMode: 'tab-detector', kCharacterMode: 'tab-detector', kFocusHPFFreq: 'tab-focuseq',
  kFocusLPFFreq: 'tab-focuseq', kFocusBellFreq: 'tab-focuseq', kFocusBellGain: 'tab-focuseq', kFocusBellQ: 'tab-focuseq',
  kTolveDriveOn: 'tab-drive', kTolveDriveAmount: 'tab-drive', 'kTolveDriveMode-0': 'tab-drive',
};
const kSelectChoice = { kAutoReleaseMode: '0', kCharacterMode: '0' };

let browser;
let settings;
let connection;
before(async () => { browser = await launchBrowser(); });
after(() => browser?.close());
beforeEach(async () => {
  settings = mkdtempSync(path.join(tmpdir(), 'tolves-editor-host-'));
  mkdirSync(path.join(settings, 'Presets'));
  const params = Object.fromEntries(Object.values(kPresetValues));
  writeFileSync(path.join(settings, 'Presets', `${kPresetName}.json`), JSON.stringify({ name: kPresetName, params }));
  writeFileSync(path.join(settings, 'preferences.json'), JSON.stringify({ dark: 0, defaultPreset: kPresetName }));
  connection = await connectEditorHost(browser, editorPage().file, settings);
});
afterEach(async () => {
  assert.deepEqual(connection.errors, []);
  assert.deepEqual(connection.session.pageErrors, []);
  assert.deepEqual(connection.session.consoleErrors, []);
  assert.equal(await connection.close(), 0, 'the host exits cleanly at the end of its input');
  rmSync(settings, { recursive: true, force: true });
});

const page = () => connection.session.page;

function presetNormalized() {
  return Object.fromEntries(Object.entries(kPresetValues).map(([id, [, real]]) =>
    [id, storedNormalized(pluginParam(id), real)]));
}

// The controls of a pane shown for the first time learn their size in the browser's next rendering
// step, as a user sees them: only then can they be dragged.
async function showPane(id) {
  await page().click(`[data-bs-target="#${kPanes[id] ?? 'tab-detector'}"]`);
  await connection.session.runFor(kFadeMs);
  await connection.session.renderingStep();
}

async function dragUp(selector, dy) {
  const box = await page().locator(selector).boundingBox();
  const x = Math.round(box.x + box.width / 2);
  const y = Math.round(box.y + box.height / 2);
  await page().mouse.move(x, y);
  await page().mouse.down();
  await page().mouse.move(x, y - dy, { steps: 6 });
  await connection.session.frames(1);
  await page().mouse.up();
}

// One gesture on the control, as a user makes it.
async function move(param) {
  await showPane(param.id);
  if (param.widget === 'iRotatingKnob' || param.widget === 'iVerticalFader') await dragUp(`#${param.id}`, 24);
  else if (param.widget === 'iSwitch') await page().click(`#${param.id}`);
  else if (param.widget === 'iSelect') await page().selectOption(`#${param.id}`, kSelectChoice[param.id]);
  else await page().click('label[for="kTolveDriveMode-2"]');
}

test('every control shows the start-up preset\'s value and draws it', async () => {
  await expectValues(connection, presetNormalized());
  await showPane('kPeakLength');
  const shown = await page().evaluate(() => ({
    tolve: document.getElementById('kTolve-val').value,
    release: document.getElementById('kReleaseTime-val').value,
    tolveAngle: document.querySelector('#kTolve .rotator').style.transform,
    switches: ['kAutoOutput', 'kAutoRelease', 'kTolveDriveOn', 'kDelta']
      .map((id) => document.getElementById(id).classList.contains('on')),
    character: document.getElementById('kCharacterMode').value,
    driveMode: document.querySelector('input[name="tolveDriveMode"]:checked').value,
    upperCursor: document.querySelector('#kUpperGainLimit .cursor').style.transform,
  }));
  assert.deepEqual({ ...shown, upperCursor: undefined }, {
    tolve: '40', release: '430', tolveAngle: 'rotate(54deg)', switches: [false, false, true, true],
    character: '2', driveMode: '1', upperCursor: undefined,
  });
  assert.match(shown.upperCursor, /^translate\(-50%, -\d+(\.\d+)?px\)$/);
  assert.notEqual(shown.upperCursor, 'translate(-50%, -0px)');
});

test('every control moved in the page moves its parameter in the plug-in', async () => {
  const start = presetNormalized();
  await expectValues(connection, start);
  // Switches last: Auto Release turned on and Drive turned off disable the controls that depend on them.
  const others = kPluginParams.filter((param) => param.id !== 'kAutoOutput');
  const moved = [...others.filter((p) => p.widget !== 'iSwitch'), ...others.filter((p) => p.widget === 'iSwitch')];
  for (const param of moved) await move(param);
  const afterMoves = await controlValues(connection);
  for (const param of moved) assert.notEqual(afterMoves[param.id], start[param.id], `${param.id} did not move`);

  // Only the plug-in can bring the moved values back: clear the page's controls without telling
  // it, then ask it for a new wave of values.
  await connection.session.callAll(moved.map((param) => spvfd(param.index, 0.0)));
  await page().evaluate(() => IPlugSendMsg({ msg: 'JSREADY' }));
  const stored = Object.fromEntries(moved.map((param) =>
    [param.id, storedNormalized(param, param.min + afterMoves[param.id] * (param.max - param.min))]));
  await expectValues(connection, stored);

  // Auto Output last: switching it on recomputes the output gain.
  await page().click('#kAutoOutput');
  await connection.session.call(spvfd(pluginParam('kAutoOutput').index, 0.0));
  await page().evaluate(() => IPlugSendMsg({ msg: 'JSREADY' }));
  await expectValues(connection, { kAutoOutput: 1 });
});
