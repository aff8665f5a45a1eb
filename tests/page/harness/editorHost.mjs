// A page connected to `tolves-host editor --no-audio` (TOLVES_HOST names the binary; the release
// build's by default) with its settings in the given folder.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { connectHost } from './hostRelay.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const kHostCommand = process.env.TOLVES_HOST ?? path.resolve(here, '../../../build/release/host/tolves-host');

export function connectEditorHost(browser, file, settingsDir) {
  return connectHost(browser, file, {
    command: kHostCommand,
    args: ['editor', '--no-audio'],
    env: { ...process.env, TOLVES_SETTINGS_DIR: settingsDir },
  });
}
