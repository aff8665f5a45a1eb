// The editor page in WebKit, the engine of the macOS web view: Debian's WebKitGTK MiniBrowser driven
// through its WebDriver (plain HTTP and JSON), on an X display (run it under `xvfb-run -a`). The
// test plays the plug-in the way the macOS view does at the editor's first opening, each call on
// its own, then checks what chromium's tests cannot show: that the page loads without an error,
// that the selects are drawn by the page's style and not as native menu buttons, the Output Gain
// readout, and the oscilloscope's backing store in the scaled editor. Writes
// output/webkit-editor.png (1024 x 768) and output/webkit-editor-683.png (683 x 512).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { kPluginDescriptors, pluginParam } from './fixtures/plugin-params.mjs';
import { editorPage } from './harness/pages.mjs';
import { paramsCall, samfdJson, spvfd } from './harness/protocol.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kOutputDir = path.join(here, 'output');
const kDriver = process.env.TOLVES_WEBKIT_DRIVER ?? 'WebKitWebDriver';
// Debian installs the MiniBrowser under the machine's multiarch folder.
const kMultiarch = { x64: 'x86_64-linux-gnu', arm64: 'aarch64-linux-gnu' }[process.arch] ?? `${process.arch}-linux-gnu`;
const kBrowser = process.env.TOLVES_MINIBROWSER ?? `/usr/lib/${kMultiarch}/webkit2gtk-4.1/MiniBrowser`;
const kStartTimeoutMs = 60000;

// Records every error of the page, from its first script on.
const kErrorRecorder = `<script>
window.__errors = [];
window.addEventListener('error', (e) => window.__errors.push(String(e.message)));
window.addEventListener('unhandledrejection', (e) => window.__errors.push(String(e.reason)));
const __consoleError = console.error;
console.error = (...args) => { window.__errors.push(args.map(String).join(' ')); __consoleError(...args); };
</script>`;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const started = Date.now();
const port = await freePort();
// The desktop's accessibility bus and settings daemon are not there: without these GTK waits for them.
const env = { ...process.env, NO_AT_BRIDGE: '1', GTK_A11Y: 'none', GSETTINGS_BACKEND: 'memory' };
const driver = spawn(kDriver, [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'inherit'] });
const base = `http://127.0.0.1:${port}`;
const workDir = mkdtempSync(path.join(tmpdir(), 'tolves-webkit-'));
let sessionId = null;

async function request(method, route, body) {
  const response = await fetch(base + route, {
    method, headers: { 'content-type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await response.json();
  if (!response.ok) throw new Error(`${method} ${route}: ${JSON.stringify(reply.value)}`);
  return reply.value;
}

const session = (route, body, method = 'POST') => request(method, `/session/${sessionId}${route}`, body);
const run = (script, args = []) => session('/execute/sync', { script, args });

async function waitForDriver() {
  for (const end = Date.now() + kStartTimeoutMs; Date.now() < end;) {
    try {
      if ((await request('GET', '/status')).ready) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`${kDriver} did not start`);
}

// Resolves once the page's viewport differs from the size it had: the page sees a new size in a
// rendering step of its own, after the window has been resized.
const kViewportChanged = `const [width, height] = arguments;
  return new Promise((resolve) => {
    const check = () => {
      if (innerWidth !== width || innerHeight !== height) resolve();
      else requestAnimationFrame(check);
    };
    check();
  });`;

// Sizes the window so that the page's viewport is width x height.
async function setViewport(width, height) {
  for (let attempt = 0; attempt < 3; attempt++) {
    const rect = await session('/window/rect', undefined, 'GET');
    const [innerWidth, innerHeight] = await run('return [innerWidth, innerHeight];');
    if (innerWidth === width && innerHeight === height) return;
    await session('/window/rect', { width: rect.width + width - innerWidth, height: rect.height + height - innerHeight });
    await run(kViewportChanged, [innerWidth, innerHeight]);
  }
  assert.deepEqual(await run('return [innerWidth, innerHeight];'), [width, height], 'viewport size');
}

// Resolves after the browser's next rendering step: by then every size observer has reported.
const kRenderingStep = `return new Promise((resolve) => {
    const observer = new ResizeObserver(() => {
      observer.disconnect();
      resolve();
    });
    observer.observe(document.documentElement);
  });`;

// Resolves once the page has scaled its shell to the window, and the scope has run a frame since.
const kScaledToWindow = `return new Promise((resolve) => {
    const scale = Math.min(innerWidth / 1024, innerHeight / 768);
    const scaled = () => Math.abs(document.querySelector('.tolves-shell').getBoundingClientRect().width - 1024 * scale) < 0.5;
    let framesScaled = 0;
    const frame = () => {
      if (scaled()) framesScaled++;
      if (framesScaled > 2) resolve();
      else requestAnimationFrame(frame);
    };
    frame();
  });`;

async function screenshot(name) {
  await run('return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));');
  mkdirSync(kOutputDir, { recursive: true });
  writeFileSync(path.join(kOutputDir, name), Buffer.from(await session('/screenshot', undefined, 'GET'), 'base64'));
}

// A waveform document: a decaying tone and a gain that moves between -6 and +6 dB.
function waveform() {
  const points = 10000;
  const floats = new Float32Array(2 * points);
  for (let i = 0; i < points; i++) {
    floats[2 * i] = 0.8 * Math.sin(i / 3) * Math.exp(-(i % 1000) / 300);
    floats[2 * i + 1] = 6 * Math.sin(i / 700);
  }
  const data = Buffer.from(floats.buffer).toString('base64');
  return samfdJson(-1, { data, id: 'waveform', layout: ['in', 'gain'], n: points, sr: 2000 });
}

const norm = (id, real) => {
  const p = pluginParam(id);
  return (real - p.min) / (p.max - p.min);
};

try {
  await waitForDriver();
  const created = await request('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: kBrowser, args: ['--automation'] } } },
  });
  sessionId = created.sessionId;

  const page = path.join(workDir, 'editorPage.html');
  writeFileSync(page, readFileSync(editorPage().file, 'utf8').replace('<head>', `<head>${kErrorRecorder}`));
  await session('/url', { url: pathToFileURL(page).href });
  await setViewport(1024, 768);

  // The plug-in's calls, one at a time, as the macOS view evaluates them.
  const calls = [
    paramsCall(kPluginDescriptors),
    ...[['kAutoOutput', 0], ['kOutputGain', -3], ['kAutoRelease', 0], ['kCharacterMode', 1], ['kAutoReleaseMode', 1]]
      .map(([id, real]) => spvfd(pluginParam(id).index, norm(id, real))),
    samfdJson(-1, { id: 'meters', inL: -6, inR: -9, outL: -4, outR: -7, boost: 4.5, lufs: -14, lufsActive: true }),
    waveform(),
  ];
  for (const call of calls) await run(call);
  // The controls report their first size in the next rendering step: the readouts are read after.
  await run(kRenderingStep);

  const looks = await run(`return ['kCharacterMode', 'kAutoReleaseMode'].map((id) => {
    const style = getComputedStyle(document.getElementById(id));
    return [style.appearance, style.backgroundImage !== 'none', style.backgroundColor, style.color];
  });`);
  for (const [appearance, arrow, background, colour] of looks) {
    assert.equal(appearance, 'none', 'the selects are drawn by the page, not as native menus');
    assert.ok(arrow, 'the selects draw their own arrow');
    assert.equal(background, 'rgb(67, 205, 255)');
    assert.equal(colour, 'rgb(0, 0, 0)');
  }
  assert.equal(await run('return document.getElementById("kOutputGain-val").value;'), '-3.0');
  await screenshot('webkit-editor.png');

  // The scaled editor: the scope's backing store has a pixel for every pixel on the screen.
  await setViewport(683, 512);
  await run(kScaledToWindow);
  await run(waveform());
  const [canvasWidth, layoutWidth, shownWidth] = await run(`const canvas = document.querySelector('#oscilloscope canvas');
    return [canvas.width, canvas.clientWidth, canvas.getBoundingClientRect().width * devicePixelRatio];`);
  assert.ok(layoutWidth > shownWidth, 'the editor is scaled down');
  assert.ok(Math.abs(canvasWidth - shownWidth) <= 1, `backing store ${canvasWidth} px for ${shownWidth} px on screen`);
  await screenshot('webkit-editor-683.png');

  assert.deepEqual(await run('return window.__errors;'), [], 'errors in the page');
  console.log(`WebKit smoke run passed in ${((Date.now() - started) / 1000).toFixed(1)} s`);
} finally {
  if (sessionId) await request('DELETE', `/session/${sessionId}`).catch(() => {});
  driver.kill();
  rmSync(workDir, { recursive: true, force: true });
}
