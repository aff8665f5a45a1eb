// A page connected to `tolves-host editor` (TOLVES_HOST names the binary; the release build's by
// default) with its settings in the given folder: without audio, or playing the demo loop (or
// the given input file) in real time.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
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
