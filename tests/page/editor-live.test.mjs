// The built editor page on the real plug-in through `tolves-host editor`, with the demo loop
// playing in real time: the oscilloscope and the meters move, presets load and save, the UI mode
// is kept, bypass echoes, the output preview matches the plug-in, dependent controls follow a
// preset. The page's clock runs in real time here, as the audio does. Screenshots go to output/.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before, beforeEach, test } from 'node:test';
import { kPluginParams, storedNormalized } from './fixtures/plugin-params.mjs';
import { launchBrowser } from './harness/browser.mjs';
import { connectEditorHost, controlValues, expectValues } from './harness/editorHost.mjs';
import { editorPage } from './harness/pages.mjs';
import { withDeadline } from './harness/session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kOutputDir = path.join(here, 'output');
// Generous: the machine may be busy with builds while the audio plays in real time.
const kTimeoutMs = 30000;

// Preset key of each control, as the preset files name them.
const kPresetKeys = {
  tolve: 'kTolve', mix: 'kMix', outputGain: 'kOutputGain', autoOutput: 'kAutoOutput', peakLength: 'kPeakLength',
  attackTime: 'kAttackTime', releaseTime: 'kReleaseTime', autoRelease: 'kAutoRelease',
  autoReleaseMode: 'kAutoReleaseMode', upperGainLimit: 'kUpperGainLimit', lowerGainLimit: 'kLowerGainLimit',
  characterMode: 'kCharacterMode', focusHPFFreq: 'kFocusHPFFreq', focusLPFFreq: 'kFocusLPFFreq',
  focusBellFreq: 'kFocusBellFreq', focusBellGain: 'kFocusBellGain', focusBellQ: 'kFocusBellQ',
  tolveDriveOn: 'kTolveDriveOn', tolveDriveAmount: 'kTolveDriveAmount', tolveDriveMode: 'kTolveDriveMode-0',
  delta: 'kDelta',
};

let browser;
let settings;
let connection;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(kOutputDir, { recursive: true });
});
after(() => browser?.close());
beforeEach(() => { settings = mkdtempSync(path.join(tmpdir(), 'tolves-editor-live-')); });
afterEach(async () => {
  if (connection) await closeChecked();
  rmSync(settings, { recursive: true, force: true });
});

// The page announces itself three times as it loads ("JSREADY", "READY", "JSREADY"); each answer
// sets the controls anew, so a test acts only once the last of them is in.
async function open() {
  connection = await connectEditorHost(browser, editorPage().file, settings, { audio: true });
  await connection.session.page.clock.resume();
  await connection.answered();
}

async function closeChecked() {
  const closing = connection;
  connection = null;
  assert.deepEqual(closing.errors, []);
  assert.deepEqual(closing.session.pageErrors, []);
  assert.deepEqual(closing.session.consoleErrors, []);
  assert.equal(await closing.close(), 0, 'the host exits cleanly at the end of its input');
}

const page = () => connection.session.page;

// Polls the page until the function's result passes the check.
async function waitFor(what, read, check) {
  const deadline = Date.now() + kTimeoutMs;
  let last;
  for (;;) {
    await connection.settled();
    last = await read();
    if (check(last)) return last;
    if (Date.now() > deadline) assert.fail(`${what}: still ${JSON.stringify(last)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The normalised values a preset file gives each control.
function presetValues(name) {
  const { params } = JSON.parse(readFileSync(path.join(settings, 'Presets', `${name}.json`), 'utf8'));
  // With Auto Output on, the plug-in computes the Output Gain itself.
  if (params.autoOutput >= 0.5) delete params.outputGain;
  return Object.fromEntries(Object.entries(params).map(([key, real]) => {
    const param = kPluginParams.find((p) => p.id === kPresetKeys[key]);
    return [param.id, storedNormalized(param, real)];
  }));
}

// Clicks the button and waits for the dialog's event that ends its transition ("shown" or
// "hidden"), which the dialog raises on its own time.
async function clickAndAwait(button, modal, event) {
  await page().evaluate(([id, name]) => {
    window.__dialogEvent = new Promise((resolve) => {
      document.getElementById(id).addEventListener(name, resolve, { once: true });
    });
  }, [modal, `${event}.bs.modal`]);
  await page().click(button);
  await withDeadline(page().evaluate(() => window.__dialogEvent.then(() => {})), `${modal}: ${event}`);
}

const openDialog = (button, modal) => clickAndAwait(button, modal, 'shown');
const closeDialogWith = (button, modal) => clickAndAwait(button, modal, 'hidden');

const listedPresets = () => page().evaluate(() => Array.from(document.querySelectorAll('#presetList optgroup'),
  (group) => [group.label, Array.from(group.children, (option) => option.value)]));

test('with audio playing the oscilloscope draws both traces and the meters move', async () => {
  await open();
  // Tolve away from 0 %, so the detector's gain moves and the boost meter with it.
  await expectValues(connection, { kTolve: 0.5 });
  await page().evaluate(() => GetControlById('kTolve').setValue(0.9));
  const live = () => page().evaluate(() => {
    const scope = document.oscilloscopes[0];
    const columns = (id) => {
      const trace = scope._channelMap.get(id);
      return trace ? trace.maxBuffer.filter((max, i) => max !== 0 || trace.minBuffer[i] !== 0).length : 0;
    };
    return {
      seeded: scope._hasScopeSnapshot, input: columns('in'), gain: columns('gain'), columns: scope._bufferSize,
      lit: document.querySelectorAll('.tolves-seg-meter .meter-on').length,
      boost: document.getElementById('core-boost-value').textContent,
      first: Array.from(scope._channelMap.get('in')?.maxBuffer ?? []).slice(-40).join(),
    };
  });
  const first = await waitFor('a seeded picture and lit meters', live,
    (s) => s.seeded && s.input > s.columns / 2 && s.gain > 10 && s.lit > 0);
  await page().screenshot({ path: path.join(kOutputDir, 'editor-live-1.png') });
  // Then the picture scrolls and the meters move on.
  await waitFor('a scrolling picture', live, (s) => s.first !== first.first);
  await waitFor('a moving boost meter', live, (s) => s.boost !== '+0.0' && s.boost !== '0.0');
  await page().screenshot({ path: path.join(kOutputDir, 'editor-live-2.png') });
});

test('a preset loads through the list and again through Ok; the controls follow', async () => {
  await open();
  await waitFor('the plug-in\'s preset list', listedPresets, (groups) => groups.length > 0 && groups[0][1].length === 14);
  await openDialog('#open-preset-modal', 'presetModal');
  await page().selectOption('#presetList', 'Drum Punch');
  await expectValues(connection, presetValues('Drum Punch'));

  // Moved in the plug-in, then put back by Ok with the same preset still chosen.
  await closeDialogWith('#presetModal .btn-secondary', 'presetModal');
  await page().evaluate(() => GetControlById('kMix').setValue(0.25));
  await page().evaluate(() => IPlugSendMsg({ msg: 'JSREADY' }));
  await expectValues(connection, { kMix: 0.25 });
  await openDialog('#open-preset-modal', 'presetModal');
  assert.equal(await page().evaluate(() => document.getElementById('presetList').value), 'Drum Punch');
  await closeDialogWith('#presetModalOk', 'presetModal');
  await expectValues(connection, presetValues('Drum Punch'));
});

test('a preset saved as "Größe ☃" is listed and reloads from the same bytes', async () => {
  await open();
  const name = 'Größe ☃';
  await waitFor('the plug-in\'s preset list', listedPresets, (groups) => groups.length > 0);
  await page().evaluate(() => GetControlById('kTolve').setValue(0.8));
  await openDialog('#open-save-modal', 'savePresetModal');
  await page().fill('#savePresetNameInput', name);
  await closeDialogWith('#confirmSavePresetBtn', 'savePresetModal');
  const groups = await waitFor('the saved preset listed', listedPresets, (g) => g.length === 2);
  assert.deepEqual(groups[1], ['── User Presets ──', [name]]);
  assert.equal(await page().evaluate(() => document.getElementById('presetList').value), name);
  assert.ok(readdirSync(path.join(settings, 'Presets')).includes(`${name}.json`));

  await page().evaluate(() => GetControlById('kTolve').setValue(0.1));
  await openDialog('#open-preset-modal', 'presetModal');
  await page().selectOption('#presetList', 'Init');
  await expectValues(connection, { kTolve: 0.5 });
  await page().selectOption('#presetList', name);
  await expectValues(connection, { kTolve: 0.8 });
  const loads = (await connection.session.sent()).filter((m) => m.msg === 'SAMFUI' && m.msgTag === 9);
  assert.deepEqual(Buffer.from(loads.at(-1).data, 'base64'), Buffer.from(name, 'utf8'));
  await closeDialogWith('#presetModalOk', 'presetModal');
});

test('the UI mode chosen in the About box is there in the next run of the host', async () => {
  await open();
  const theme = () => page().evaluate(() => document.documentElement.getAttribute('data-bs-theme'));
  await waitFor('the plug-in information', () => page().evaluate(() => document.plugInfo.version), (v) => v === '2.0.0');
  await openDialog('.tolves-plugin-logo-button', 'aboutModal');
  await page().selectOption('#dark', '1');
  assert.equal(await theme(), 'light');
  await closeDialogWith('#aboutModalOk', 'aboutModal');
  await closeChecked();

  await open();
  await waitFor('the light mode from the preferences', theme, (t) => t === 'light');
  await openDialog('.tolves-plugin-logo-button', 'aboutModal');
  assert.equal(await page().evaluate(() => document.getElementById('dark').value), '1');
  await page().screenshot({ path: path.join(kOutputDir, 'editor-live-light-about.png') });
  await closeDialogWith('#aboutModalOk', 'aboutModal');
});

test('a bypass click comes back from the plug-in and shows the bypassed look', async () => {
  await open();
  await waitFor('the plug-in information', () => page().evaluate(() => document.plugInfo.version), (v) => v === '2.0.0');
  await page().evaluate(() => {
    window.__bypassEchoes = [];
    window.addEventListener('ArbitraryMessage', (event) => {
      if (Number(event.detail.tag) === 14) window.__bypassEchoes.push(atob(event.detail.value));
    });
  });
  await page().click('#btn-bypass');
  await waitFor('the echo', () => page().evaluate(() => window.__bypassEchoes), (e) => e.length === 1);
  const shown = await page().evaluate(() => [window.__bypassEchoes, document.body.classList.contains('bypass-on'),
    document.getElementById('btn-bypass').getAttribute('aria-checked')]);
  assert.deepEqual(shown, [['1'], true, 'true']);
  // The bypassed look fades in: the picture is taken once every transition has ended.
  const transitions = page().evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
  await withDeadline(transitions, 'the bypassed look');
  await page().screenshot({ path: path.join(kOutputDir, 'editor-live-bypassed.png') });
  await page().click('#btn-bypass');
  await waitFor('the second echo', () => page().evaluate(() => window.__bypassEchoes), (e) => e.length === 2);
  assert.equal(await page().evaluate(() => document.body.classList.contains('bypass-on')), false);
});

test('the Output Gain preview is the value the plug-in sends back', async () => {
  await open();
  await expectValues(connection, { kAutoOutput: 1 });
  // The plug-in answers a recomputed Output Gain with its state document.
  await page().evaluate(() => {
    window.__outputGains = [];
    window.addEventListener('ArbitraryMessage', (event) => {
      if (Number(event.detail.tag) === 2) window.__outputGains.push(JSON.parse(atob(event.detail.value)).value);
    });
  });
  // Limits of 6 and -3 dB, then Tolve at each end, as a user would set them.
  await page().evaluate(() => {
    GetControlById('kUpperGainLimit').setValue((6 - 1) / 11);
    GetControlById('kLowerGainLimit').setValue((-3 + 12) / 11);
  });
  for (const [tolve, expected] of [[1, -6], [0, 3]]) {
    const preview = await page().evaluate((t) => {
      GetControlById('kTolve').setValue(t);
      return document.getElementById('kOutputGain-val').value;
    }, tolve);
    assert.equal(preview, expected.toFixed(1));
    const sentBack = await waitFor(`the plug-in's Output Gain for Tolve ${tolve}`,
      () => page().evaluate(() => window.__outputGains.at(-1)), (db) => Math.abs(db - expected) < 1e-6);
    assert.equal(sentBack.toFixed(1), preview);
  }
  // A new wave of values brings the computed Output Gain to the knob itself.
  await page().evaluate(() => IPlugSendMsg({ msg: 'JSREADY' }));
  await expectValues(connection, { kOutputGain: (3 + 12) / 24 });
  assert.equal(await page().evaluate(() => document.getElementById('kOutputGain-val').value), '3.0');
});

test('a preset with Auto Release off enables Release Time and disables the mode, as a click does', async () => {
  mkdirSync(path.join(settings, 'Presets'));
  writeFileSync(path.join(settings, 'Presets', 'Manual Release.json'),
    JSON.stringify({ name: 'Manual Release', params: { autoRelease: 0, releaseTime: 300 } }));
  await open();
  const cells = () => page().evaluate(() => [
    document.getElementById('kReleaseTime').closest('.tolves-knob-stage').classList.contains('disabled'),
    document.getElementById('kAutoReleaseMode').closest('.tolves-select-cell').classList.contains('disabled'),
  ]);
  await waitFor('Auto Release on', cells, ([release, mode]) => release && !mode);
  await waitFor('the plug-in\'s preset list', listedPresets, (groups) => groups.length === 2);
  await openDialog('#open-preset-modal', 'presetModal');
  await page().selectOption('#presetList', 'Manual Release');
  await waitFor('Auto Release off', cells, ([release, mode]) => !release && mode);
  await page().selectOption('#presetList', 'Init');
  await waitFor('Auto Release on again', cells, ([release, mode]) => release && !mode);
  await closeDialogWith('#presetModalOk', 'presetModal');
});
