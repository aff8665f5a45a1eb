// Builds the pages under test with the editor page's own build step, into a temporary folder
// that lives as long as the test process.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { inlinePage } from '../../../editor/page/tools/inline-page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const kEditorPageSource = path.resolve(here, '../../../editor/page/resources/web/index.html');
export const kFixtureDir = path.resolve(here, '../fixtures');

const outDir = mkdtempSync(path.join(tmpdir(), 'tolves-page-tests-'));
process.on('exit', () => rmSync(outDir, { recursive: true, force: true }));

const built = new Map();

function build(source, name) {
  if (!built.has(source)) {
    const bytes = inlinePage(source);
    const file = path.join(outDir, name);
    writeFileSync(file, bytes);
    built.set(source, { file, bytes });
  }
  return built.get(source);
}

// The editor page as the plug-in stores it: { file, bytes }.
export function editorPage() {
  return build(kEditorPageSource, 'editorPage.html');
}

// A fixture page from tests/page/fixtures, inlined like the editor page: { file, bytes }.
export function fixturePage(name) {
  return build(path.join(kFixtureDir, name), name);
}
