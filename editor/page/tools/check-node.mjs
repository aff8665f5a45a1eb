#!/usr/bin/env node
// Stops with one clear line when this Node is older than a package's "engines" field asks
// (">=N"), instead of failing later deep inside a tool.
//
//   node tools/check-node.mjs [package.json ...]   (default: the editor page's own)
// Imported as a module, it checks the editor page's package.json.

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const pageDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

export function requiredNodeMajor(packageFile) {
  const wanted = JSON.parse(readFileSync(packageFile, 'utf8')).engines?.node ?? '';
  const match = /^>=\s*(\d+)/.exec(wanted);
  if (!match) throw new Error(`${packageFile}: "engines.node" must read ">=N", not "${wanted}"`);
  return Number(match[1]);
}

export function checkNode(packageFile, version = process.versions.node) {
  const needed = requiredNodeMajor(packageFile);
  const major = Number(version.split('.')[0]);
  if (major >= needed) return true;
  console.error(`Node ${needed} or newer is needed (${path.relative(process.cwd(), packageFile) || packageFile}); ` +
                `this is Node ${version} at ${process.execPath}`);
  return false;
}

const files = process.argv[1] === fileURLToPath(import.meta.url) && process.argv.length > 2
  ? process.argv.slice(2) : [path.join(pageDir, 'package.json')];
if (!files.every((file) => checkNode(path.resolve(file)))) process.exit(1);
