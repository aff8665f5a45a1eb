// Browser benchmark of the whole editor page, run by hand (not part of the tests):
//   node bench/page/page-bench.mjs [--minutes 10]
// after `npm ci` in tests/page. The built editor page, set up with the plug-in's parameter
// documents, is fed 20 waveform and 20 meters documents a second through the bridge, as the
// plug-in's idle tick sends them, under a simulated clock for the given minutes. It prints the
// median and the 99th percentile of the script time of each animation frame (every callback of
// the frame together: oscilloscope, meters, boost meter, limit-line poll) and of each document
// (bridge, dispatcher, oscilloscope or meters), measured with the browser's real clock, and the
// heap after garbage collection at the end of every simulated minute.
import { parseArgs } from 'node:util';
import { pathToFileURL } from 'node:url';
import { kPluginDescriptors } from '../../tests/page/fixtures/plugin-params.mjs';
import { launchBrowser } from '../../tests/page/harness/browser.mjs';
import { mib, runSimulatedMinutes, spread } from './simulated-run.mjs';
import { editorPage } from '../../tests/page/harness/pages.mjs';
import { paramsCall } from '../../tests/page/harness/protocol.mjs';

const { values: options } = parseArgs({ options: { minutes: { type: 'string', default: '10' } } });
const kMinutes = Number(options.minutes);
const kTickMs = 50;
const kChunkMs = 10000;
const kSnapshots = 40;
const kPoints = 10000;

// Documents as the plug-in writes them, base64 as the transport carries them. A drum-like
// stream: decaying bursts four times a second, with the detector's gain in dB.
function pointAt(k) {
  const phase = (k % 500) / 500;
  const level = Math.exp(-phase * 8);
  return [level * Math.sin(k * 0.7), level > 0.001 ? 9 * level - 3 : -200];
}
const toBase64 = (text) => Buffer.from(text, 'utf8').toString('base64');
const waveforms = [];
const meters = [];
for (let s = 0; s < kSnapshots; s++) {
  const floats = new Float32Array(2 * kPoints);
  for (let i = 0; i < kPoints; i++) [floats[2 * i], floats[2 * i + 1]] = pointAt(s * 100 + i);
  const data = Buffer.from(floats.buffer).toString('base64');
  waveforms.push(toBase64(JSON.stringify({ data, id: 'waveform', layout: ['in', 'gain'], n: kPoints, sr: 2000.0 })));
  const level = -30 + 28 * Math.exp(-(s % 10) / 3);
  meters.push(toBase64(JSON.stringify({
    boost: 6 * Math.sin(s / 3), id: 'meters', inL: level, inR: level - 1, lufs: -70.0, lufsActive: false,
    outL: level - 2, outR: level - 3,
  })));
}

const browser = await launchBrowser();
const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
const page = await context.newPage();
// Before the clock is installed: the real clock for the timings, and every animation-frame
// callback timed and summed per frame (callbacks of one frame share its time stamp).
await page.addInitScript(() => {
  const realNow = performance.now.bind(performance);
  window.__realNow = realNow;
  window.__frameTimes = new Map();
  window.__wrapFrames = () => {
    const fake = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => fake((stamp) => {
      const start = realNow();
      try {
        callback(stamp);
      } finally {
        window.__frameTimes.set(stamp, (window.__frameTimes.get(stamp) ?? 0) + realNow() - start);
      }
    });
  };
});
await page.clock.install({ time: new Date('2024-01-01T00:00:00Z') });
await page.clock.pauseAt(new Date('2024-01-01T00:00:01Z'));
// After the clock's own script: wrap the simulated requestAnimationFrame before the page runs.
await page.addInitScript(() => window.__wrapFrames());
await page.goto(pathToFileURL(editorPage().file).href);
await page.evaluate(paramsCall(kPluginDescriptors));

await page.evaluate(([waveformTexts, meterTexts, tickMs]) => {
  const documents = [];
  let next = 0;
  const send = (text) => {
    const start = window.__realNow();
    SAMFD(-1, text.length + 1, text);
    documents.push(window.__realNow() - start);
  };
  setInterval(() => {
    send(waveformTexts[next % waveformTexts.length]);
    send(meterTexts[next % meterTexts.length]);
    next++;
  }, tickMs);
  window.__pageBench = { documents };
}, [waveforms, meters, kTickMs]);

const frames = [];
const documents = [];
async function collect() {
  const taken = await page.evaluate(() => {
    const frameTimes = Array.from(window.__frameTimes.values());
    window.__frameTimes.clear();
    return { frames: frameTimes, documents: window.__pageBench.documents.splice(0) };
  });
  frames.push(...taken.frames);
  documents.push(...taken.documents);
}

const heaps = await runSimulatedMinutes(context, page, { minutes: kMinutes, chunkMs: kChunkMs, collect });
await browser.close();

console.log(`editor page, ${kMinutes} simulated minutes, ${documents.length} documents, ${frames.length} frames`);
console.log(`per frame:    ${spread(frames)}`);
console.log(`per document: ${spread(documents)}`);
console.log(`heap after GC: ${heaps.map(mib).join(', ')} (at the end of each minute)`);
