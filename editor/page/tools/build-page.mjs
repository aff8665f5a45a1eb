#!/usr/bin/env node
// Builds the editor page: inlines every source into one document and emits the C++ source that
// stores it as the base64 constant `editorPage`.
//
//   node tools/build-page.mjs [--input resources/web/index.html] [--html OUT.html] [--cpp OUT.cpp]

// First, so an older Node stops with one line before anything else runs.
import './check-node.mjs';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { editorPageCppSource } from './cpp-source.mjs';
import { PageBuildError, inlinePage } from './inline-page.mjs';

const pageDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

function writeOutput(file, contents) {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, contents);
}

const { values } = parseArgs({
  options: {
    input: { type: 'string', default: path.join(pageDir, 'resources/web/index.html') },
    html: { type: 'string' },
    cpp: { type: 'string' },
  },
});

try {
  const page = inlinePage(path.resolve(values.input));
  if (values.html) writeOutput(path.resolve(values.html), page);
  if (values.cpp) writeOutput(path.resolve(values.cpp), editorPageCppSource(page));
} catch (error) {
  if (!(error instanceof PageBuildError) && error.code !== 'ENOENT') throw error;
  console.error(`build-page: ${error.message}`);
  process.exit(1);
}
