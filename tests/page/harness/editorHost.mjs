// A page connected to `tolves-host editor` (TOLVES_HOST names the binary; the release build's by
// default) with its settings in the given folder: without audio, or playing the demo loop (or
// the given input file) in real time.
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { kPluginParams } from '../fixtures/plugin-params.mjs';
import { connectHost } from './hostRelay.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const kHostCommand = process.env.TOLVES_HOST ?? path.resolve(here, '../../../build/release/host/tolves-host');

export function connectEditorHost(browser, file, settingsDir, { audio = false, input = null } = {}) {
  const args = ['editor'];
  if (input) args.push('--input', input);
  else if (!audio) args.push('--no-audio');
  return connectHost(browser, file, {
    command: kHostCommand,
    args,
    env: { ...process.env, TOLVES_SETTINGS_DIR: settingsDir },
  });
}

const kTolerance = 1e-6;

// The normalised value each parameter control of the editor page holds, by element id.
export function controlValues(connection) {
  return connection.session.page.evaluate((ids) =>
    Object.fromEntries(ids.map((id) => [id, document.getElementById(id)._iControlInstance?.getValue()])),
  kPluginParams.map((p) => p.id));
}

// Once the plug-in has answered every message the page posted, each control holds its value.
export async function expectValues(connection, expected) {
  await connection.answered();
  const held = await controlValues(connection);
  const wrong = Object.entries(expected).filter(([id, value]) => !(Math.abs(held[id] - value) < kTolerance));
  assert.deepEqual(wrong.map(([id, value]) => `${id} holds ${held[id]}, not ${value}`), []);
}
