// Browser benchmark of the oscilloscope, run by hand (not part of the tests):
//   node bench/page/scope-bench.mjs [--minutes 10] [--width 625]
// after `npm ci` in tests/page. The oscilloscope fixture is fed 20 waveform documents a second
// (10000 points a channel, "in" and "gain", as the plug-in sends them) under a simulated clock
// for the given minutes, with the editor page's traces and grid. It prints the median and the
// 99th percentile of the script time of each animation frame (scroll and draw) and of each
// document (decode, reduce, queue), measured with the browser's real clock, and the heap after
// garbage collection at the end of every simulated minute and of the run.
import { parseArgs } from 'node:util';
import { pathToFileURL } from 'node:url';
import { launchBrowser } from '../../tests/page/harness/browser.mjs';
import { mib, runSimulatedMinutes, spread } from './simulated-run.mjs';
import { fixturePage } from '../../tests/page/harness/pages.mjs';

const { values: options } = parseArgs({
  options: { minutes: { type: 'string', default: '10' }, width: { type: 'string', default: '625' } },
});
const kMinutes = Number(options.minutes);
const kWidth = Number(options.width);
const kDocumentMs = 50;
const kChunkMs = 10000;
const kSnapshots = 40;

const browser = await launchBrowser();
const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
const page = await context.newPage();
// Kept before the clock is installed: the simulated clock moves only when told to.
await page.addInitScript(() => { window.__realNow = performance.now.bind(performance); });
await page.clock.install({ time: new Date('2024-01-01T00:00:00Z') });
await page.clock.pauseAt(new Date('2024-01-01T00:00:01Z'));
await page.goto(pathToFileURL(fixturePage('oscilloscope.html').file).href);

await page.evaluate(([width, snapshots, documentMs]) => {
  document.getElementById('scope').style.width = `${width}px`;
  const scope = new MultiOscilloscope({ id: 'scope', duration: '5.0', sampleRate: '2000' });
  scope.addTrace('in', {
    color: 'rgb(67, 205, 255)', lineWidth: 1.0, zIndex: 0, yRange: [-1, 1], autoScale: false, renderStyle: 'bar',
    alpha: 0.7,
  });
  scope.addTrace('gain', {
    color: '#FFD23F', lineWidth: 2, zIndex: 1, yRange: [-12, 12], autoScale: false, renderStyle: 'line',
  });
  scope.setGrid({
    minValue: -12, maxValue: 12, lineColor: 'rgba(128,128,128,0.20)', centerColor: 'rgba(128,128,128,0.45)',
    textColor: 'rgba(220,220,220,0.60)', duration: 5.0,
  });

  // A drum-like stream: decaying tone bursts four times a second, with the detector's gain.
  const points = 10000;
  const pointAt = (k) => {
    const phase = (k % 500) / 500;
    const level = Math.exp(-phase * 8);
    return [level * Math.sin(k * 0.7), level > 0.001 ? 9 * level - 3 : -200];
  };
  const data = [];
  for (let s = 0; s < snapshots; s++) {
    const floats = new Float32Array(points * 2);
    for (let i = 0; i < points; i++) [floats[2 * i], floats[2 * i + 1]] = pointAt(s * 100 + i);
    const bytes = new Uint8Array(floats.buffer);
    let binary = '';
    for (let i = 0; i < bytes.length; i++) binary += String.fromCharCode(bytes[i]);
    data.push(btoa(binary));
  }

  const timings = { frames: [], documents: [] };
  const timed = (list, run) => {
    const start = window.__realNow();
    run();
    list.push(window.__realNow() - start);
  };
  const runFrame = scope._runFrame.bind(scope);
  scope._runFrame = (now) => timed(timings.frames, () => runFrame(now));
  let next = 0;
  setInterval(() => {
    timed(timings.documents, () => {
      scope._sampleRate = 2000;
      scope.pushRaw(data[next++ % snapshots], points, ['in', 'gain']);
    });
  }, documentMs);
  window.__scopeBench = { timings, scope };
}, [kWidth, kSnapshots, kDocumentMs]);

const frames = [];
const documents = [];
async function collect() {
  const taken = await page.evaluate(() => {
    const { timings } = window.__scopeBench;
    return { frames: timings.frames.splice(0), documents: timings.documents.splice(0) };
  });
  frames.push(...taken.frames);
  documents.push(...taken.documents);
}

const heaps = await runSimulatedMinutes(context, page, { minutes: kMinutes, chunkMs: kChunkMs, collect });
await browser.close();

console.log(`oscilloscope, ${kWidth} columns, ${kMinutes} simulated minutes, ${documents.length} documents, ` +
  `${frames.length} frames`);
console.log(`per frame:    ${spread(frames)}`);
console.log(`per document: ${spread(documents)}`);
console.log(`heap after GC: ${heaps.map(mib).join(', ')} (at the end of each minute and of the run)`);
