#!/usr/bin/env node
// Renders the page's SVG artwork to the PNG files that the page inlines, at each SVG's own
// width and height, with a transparent background. A developer tool: the build uses the
// committed PNGs. Needs Debian's chromium, `npm ci` here (the artwork uses the page's fonts) and
// in tests/page (for playwright-core, which clips the screenshot to the exact size).
//
//   node tools/render-images.mjs

import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const pageDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(pageDir, '../../tests/page/package.json'))('playwright-core');
const imageDir = path.join(pageDir, 'resources/web/img');
const fontDir = path.join(pageDir, 'node_modules/@expo-google-fonts/exo-2');
const kFontWeights = { 600: '600SemiBold/Exo2_600SemiBold.ttf', 700: '700Bold/Exo2_700Bold.ttf', 800: '800ExtraBold/Exo2_800ExtraBold.ttf' };
const kChromiumFlags = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];
function fontFaces() {
  return Object.entries(kFontWeights).map(([weight, file]) => {
    const data = readFileSync(path.join(fontDir, file)).toString('base64');
    return `@font-face{font-family:"Exo 2";font-weight:${weight};src:url(data:font/ttf;base64,${data}) format("truetype");}`;
  }).join('\n');
}

function svgSize(svg) {
  const width = Number(/<svg[^>]*\swidth="(\d+)"/.exec(svg)?.[1]);
  const height = Number(/<svg[^>]*\sheight="(\d+)"/.exec(svg)?.[1]);
  if (!(width > 0 && height > 0)) throw new Error('SVG without whole-pixel width and height');
  return { width, height };
}

async function render(browser, svgFile) {
  const svg = readFileSync(svgFile, 'utf8');
  const { width, height } = svgSize(svg);
  const page = await browser.newPage({ viewport: { width, height } });
  await page.setContent(`<!DOCTYPE html><html><head><meta charset="UTF-8"><style>${fontFaces()}
html,body{margin:0;background:transparent;overflow:hidden}svg{display:block}</style></head><body>${svg}</body></html>`);
  await page.evaluate(() => document.fonts.ready);
  const png = svgFile.replace(/\.svg$/, '.png');
  writeFileSync(png, await page.screenshot({ clip: { x: 0, y: 0, width, height }, omitBackground: true }));
  await page.close();
  console.log(`${path.relative(pageDir, png)}: ${width} x ${height}`);
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: kChromiumFlags });
try {
  for (const name of readdirSync(imageDir).filter((f) => f.endsWith('.svg')).sort()) {
    await render(browser, path.join(imageDir, name));
  }
} finally {
  await browser.close();
}
