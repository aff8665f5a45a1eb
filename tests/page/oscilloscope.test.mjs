// The scrolling oscilloscope on its fixture (a 625 x 200 CSS pixel element), fed waveform
// snapshots the way the plug-in sends them: 10000 points a channel at 2000 points a second,
// channels "in" and "gain", traces set up as the editor page sets them up. At 625 columns every
// column holds exactly 16 points and the display scrolls exactly one column per 8 ms, so the
// expectations below are computed from the signal by plain slicing.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before, describe, test } from 'node:test';
import { launchBrowser } from './harness/browser.mjs';
import { fixturePage } from './harness/pages.mjs';
import { openPage } from './harness/session.mjs';

const kPoints = 10000;
const kRate = 2000;
const kColumns = 625;
const kPointsPerColumn = kPoints / kColumns;
const kMsPerColumn = kPoints / kRate * 1000 / kColumns;
const kPointsPerMs = kRate / 1000;
const kSilenceDb = -200;
const kBlock = 400; // points of one kind of signal: 25 columns
const kScreenshotDir = path.join(path.dirname(fileURLToPath(import.meta.url)), 'output');

// Point k of the stream that the plug-in's rings hold. Blocks of four kinds, in turn: silence
// (no gain, -200 dB), a loud tone with a moving gain, a quiet tone whose gain points alternate
// between -200 and real values within every column, a tone with a gain of exactly 0 dB.
function streamAt(k) {
  const tone = Math.sin(2 * Math.PI * k / 37);
  switch (Math.floor(k / kBlock) % 4) {
    case 0: return [0, kSilenceDb];
    case 1: return [0.8 * tone, 6 * Math.sin(2 * Math.PI * k / 500)];
    case 2: return [0.3 * tone, k % kPointsPerColumn < 8 ? kSilenceDb : -3 + (k % kPointsPerColumn) / 4];
    default: return [0.5 * tone, 0];
  }
}

// The channel values of stream points [from, from + count) as 32-bit floats.
function channels(from, count) {
  const input = new Float32Array(count);
  const gain = new Float32Array(count);
  for (let i = 0; i < count; i++) [input[i], gain[i]] = streamAt(from + i);
  return { in: input, gain };
}

// The base64 data of a snapshot whose oldest point is stream point `from`, interleaved "in", "gain".
function snapshotData(from, count = kPoints, layoutLength = 2) {
  const { in: input, gain } = channels(from, count);
  const interleaved = new Float32Array(count * layoutLength);
  for (let i = 0; i < count; i++) {
    interleaved[i * layoutLength] = input[i];
    if (layoutLength > 1) interleaved[i * layoutLength + 1] = gain[i];
  }
  return Buffer.from(interleaved.buffer).toString('base64');
}

// [maximum, minimum] of every run of `size` values, the way each kind of trace keeps them: a
// "line" trace leaves out points beyond +-60 and marks a run without any as -200.
function columnsOf(values, size, { line = false } = {}) {
  const result = [];
  for (let start = 0; start < values.length; start += size) {
    const usable = Array.from(values.subarray(start, start + size)).filter((v) => !line || Math.abs(v) <= 60);
    result.push(usable.length === 0 ? [kSilenceDb, kSilenceDb] : [Math.max(...usable), Math.min(...usable)]);
  }
  return result;
}

function expectedColumns(from, count = kPoints, size = kPointsPerColumn) {
  const { in: input, gain } = channels(from, count);
  return { in: columnsOf(input, size), gain: columnsOf(gain, size, { line: true }) };
}

let browser;
let session;
let consoleMessages;
before(async () => { browser = await launchBrowser(); });
after(() => browser?.close());

afterEach(async () => {
  assert.deepEqual(session.pageErrors, []);
  await session.close();
});

// Opens the fixture and builds the oscilloscope with the editor page's traces and grid.
async function openScope({ deviceScaleFactor = 1 } = {}) {
  session = await openPage(browser, fixturePage('oscilloscope.html').file, { deviceScaleFactor });
  consoleMessages = [];
  session.page.on('console', (message) => consoleMessages.push({ type: message.type(), text: message.text() }));
  await session.page.evaluate(() => {
    const scope = new MultiOscilloscope({ id: 'scope', duration: '5.0', sampleRate: '2000' });
    scope.addTrace('in', {
      color: 'rgb(67, 205, 255)', lineWidth: 1.0, gain: 1.0, zIndex: 0, yRange: [-1, 1], autoScale: false,
      renderStyle: 'bar', alpha: 0.7,
    });
    scope.addTrace('gain', {
      color: '#FFD23F', lineWidth: 2, gain: 1.0, zIndex: 1, yRange: [-12, 12], autoScale: false, renderStyle: 'line',
    });
    scope.setGrid({
      minValue: -12, maxValue: 12, lineColor: 'rgba(128,128,128,0.20)', centerColor: 'rgba(128,128,128,0.45)',
      textColor: 'rgba(220,220,220,0.60)', duration: 5.0,
    });
    window.scope = scope;
  });
}

// What the page does with one waveform document.
function push(data, { points = kPoints, layout = ['in', 'gain'], rate = kRate } = {}) {
  return session.page.evaluate(([d, n, l, sr]) => {
    window.scope._sampleRate = sr;
    window.scope.pushRaw(d, n, l);
  }, [data, points, layout, rate]);
}

// Both traces' columns and queues, and the scroll and push state.
function state() {
  return session.page.evaluate(() => {
    const scope = window.scope;
    const trace = (id) => {
      const t = scope._channelMap.get(id);
      return {
        columns: Array.from(t.maxBuffer, (max, c) => [max, t.minBuffer[c]]),
        queue: t.queue.map((pair) => [...pair]),
      };
    };
    return {
      in: trace('in'), gain: trace('gain'), seeded: scope._hasScopeSnapshot, columns: scope._bufferSize,
      lastFrame: scope._lastScrollTime, lastPush: scope._lastScopeSnapshotMs, dpr: scope._dpr,
      duration: scope._duration, sampleRate: scope._sampleRate,
      canvas: [scope._canvas.width, scope._canvas.height], traces: [...scope._channelMap.keys()],
    };
  });
}

const f32 = (pairs) => pairs.map(([max, min]) => [Math.fround(max), Math.fround(min)]);
const repeat = (pair, count) => Array.from({ length: count }, () => pair);

// The columns after scrolling `steps` columns in, fed from `queue` and then repeating.
function scrolled(columns, steps, queue = []) {
  const fed = [...columns];
  for (let i = 0; i < steps; i++) fed.push(i < queue.length ? queue[i] : fed[fed.length - 1]);
  return fed.slice(fed.length - columns.length);
}

const warnings = (prefix) => consoleMessages.filter((m) => m.type === 'warning' && m.text.startsWith(prefix));
const errors = () => consoleMessages.filter((m) => m.type === 'error');

describe('snapshots', () => {
  test('the first document fills every column, the next scrolls in only its new points', async () => {
    await openScope();
    await push(snapshotData(0));
    let now = await state();
    const seed = expectedColumns(0);
    assert.equal(now.columns, kColumns);
    assert.ok(now.seeded);
    assert.deepEqual(now.in.columns, f32(seed.in));
    assert.deepEqual(now.gain.columns, f32(seed.gain));
    const seededAt = now.lastPush;

    // 80 ms later the ring has moved on by 160 points: ten new columns wait in each queue, and
    // the frames in between have scrolled the seed on, repeating its newest column.
    await session.runFor(80);
    await push(snapshotData(80 * kPointsPerMs));
    now = await state();
    const before = Math.floor((now.lastFrame - seededAt) / kMsPerColumn);
    assert.ok(before >= 8, `scrolled ${before} columns in 80 ms`);
    const fresh = expectedColumns(kPoints, 80 * kPointsPerMs);
    assert.deepEqual(now.in.queue, f32(fresh.in));
    assert.deepEqual(now.gain.queue, f32(fresh.gain));
    assert.deepEqual(now.in.columns, f32(scrolled(seed.in, before)));

    await session.runFor(96);
    now = await state();
    const after = Math.floor((now.lastFrame - seededAt) / kMsPerColumn) - before;
    assert.ok(after >= 10, `scrolled ${after} columns in the next 96 ms`);
    assert.deepEqual(now.in.queue, []);
    assert.deepEqual(now.in.columns, f32(scrolled(scrolled(seed.in, before), after, fresh.in)));
    assert.deepEqual(now.gain.columns, f32(scrolled(scrolled(seed.gain, before), after, fresh.gain)));
    mkdirSync(kScreenshotDir, { recursive: true });
    await session.page.locator('#scope').screenshot({ path: path.join(kScreenshotDir, 'oscilloscope.png') });
  });

  test('a channel named in another case feeds the registered trace', async () => {
    await openScope();
    await push(snapshotData(0), { layout: ['IN', 'Gain'] });
    const now = await state();
    assert.deepEqual(now.traces, ['in', 'gain']);
    assert.deepEqual(now.in.columns, f32(expectedColumns(0).in));
    assert.deepEqual(warnings('[MultiOsc] auto-registered'), []);
  });

  // A pause of a whole window (5 s of points) re-seeds; anything shorter scrolls.
  for (const [pauseMs, reseeds] of [[4992, false], [5000, true]]) {
    test(`a document after ${pauseMs} ms ${reseeds ? 're-seeds the display' : 'still scrolls'}`, async () => {
      await openScope();
      await push(snapshotData(0));
      await session.runFor(pauseMs);
      await push(snapshotData(pauseMs * kPointsPerMs));
      let now = await state();
      const fresh = expectedColumns(pauseMs * kPointsPerMs);
      if (reseeds) {
        assert.deepEqual(now.in.columns, f32(fresh.in));
        assert.deepEqual(now.gain.columns, f32(fresh.gain));
        assert.deepEqual(now.in.queue, []);
        // The scroll restarts at the seed: the next frame moves it only by the time since.
        await session.frames(1);
        now = await state();
        const steps = Math.floor((now.lastFrame - now.lastPush) / kMsPerColumn);
        assert.deepEqual(now.in.columns, f32(scrolled(fresh.in, steps)));
      } else {
        assert.notDeepEqual(now.in.columns, f32(fresh.in));
        assert.equal(now.in.queue.length, pauseMs / kMsPerColumn);
      }
    });
  }

  // The columns shown and those still queued end with the newest snapshot's last columns, none
  // left out. Documents come every 48 ms (96 points, six whole columns), so the columns align.
  async function assertContiguous(from, count = 100) {
    const { in: trace } = await state();
    const shownAndQueued = [...trace.columns, ...trace.queue];
    assert.deepEqual(shownAndQueued.slice(-count), f32(expectedColumns(from).in.slice(-count)));
  }

  // A busy page thread holds back frames and documents alike; the first frame afterwards scrolls
  // the whole time at once, before the document that brings those columns. The queue then holds
  // the stall's worth, and would keep it for good: it is cut back to one document.
  test('after a stall the queue is cut back to one document; a steady feed loses no column', async () => {
    await openScope();
    let from = 0;
    await push(snapshotData(from));
    const feed = async (documents) => {
      for (let i = 0; i < documents; i++) {
        await session.runFor(48);
        from += 48 * kPointsPerMs;
        await push(snapshotData(from));
        const queued = (await state()).in.queue.length;
        assert.ok(queued <= 12, `${queued} columns queued on a steady feed: more than two documents`);
      }
    };
    await feed(25);
    await assertContiguous(from);

    await session.page.clock.fastForward(288);
    from += 288 * kPointsPerMs;
    await push(snapshotData(from));
    assert.ok((await state()).in.queue.length >= 36, 'the stall\'s columns wait');
    await session.frames(2);
    const queued = (await state()).in.queue.length;
    assert.ok(queued <= 6, `${queued} columns queued two frames after the stall`);
    await feed(25);
    await assertContiguous(from);
  });

  test('a resize keeps the newest columns and the next document re-seeds at the new width', async () => {
    await openScope();
    await push(snapshotData(0));
    const seed = expectedColumns(0);
    await session.page.evaluate(() => { document.getElementById('scope').style.width = '500px'; });
    await session.renderingStep();
    let now = await state();
    assert.equal(now.columns, 500);
    assert.deepEqual(now.canvas, [500, 200]);
    assert.equal(now.seeded, false);
    assert.deepEqual(now.in.columns, f32(seed.in.slice(kColumns - 500)));

    await session.runFor(48);
    await push(snapshotData(48 * kPointsPerMs));
    now = await state();
    const reseeded = expectedColumns(48 * kPointsPerMs, kPoints, kPoints / 500);
    assert.deepEqual(now.in.columns, f32(reseeded.in));
    assert.deepEqual(now.gain.columns, f32(reseeded.gain));
  });

  // Widths whose points per column are not whole: the new points still make whole columns.
  for (const [width, columns] of [[600, 6], [1100, 11]]) {
    test(`at ${width} columns a document 50 ms later queues ${columns} columns`, async () => {
      await openScope();
      await session.page.evaluate((w) => { document.getElementById('scope').style.width = `${w}px`; }, width);
      await session.renderingStep();
      await push(snapshotData(0));
      await session.runFor(50);
      await push(snapshotData(50 * kPointsPerMs));
      const now = await state();
      assert.equal(now.columns, width);
      assert.equal(now.in.queue.length, columns);
      assert.equal(now.gain.queue.length, columns);
    });
  }

  // Traces that take part in automatic scaling share one factor: 0.95 / joint peak, at most 4,
  // times a zoom above 0; a peak under 0.0001 is left alone.
  const scaleCases = [[0.5, undefined, 0.95 / 0.5], [0.5, 2, 2 * 0.95 / 0.5], [0.1, undefined, 4],
    [0.00005, undefined, 1], [0.5, -1, 0.95 / 0.5]];
  for (const [peak, zoom, factor] of scaleCases) {
    test(`automatic scaling of a peak of ${peak} with zoom ${zoom}`, async () => {
      await openScope();
      const floats = new Float32Array([peak / 2, 0.25, -peak, -0.25, peak / 4, 0.5]);
      const data = Buffer.from(floats.buffer).toString('base64');
      const samples = await session.page.evaluate(([d, z]) => {
        const scope = new MultiOscilloscope({ W: 3 });
        scope.addTrace('a');
        scope.addTrace('b', { autoScale: false });
        scope.pushRaw(d, 3, ['a', 'b'], z);
        return [Array.from(scope._channelMap.get('a').samples), Array.from(scope._channelMap.get('b').samples)];
      }, [data, zoom]);
      const expected = [peak / 2, -peak, peak / 4].map((v) => Math.fround(Math.fround(v) * factor));
      samples[0].forEach((v, i) => assert.ok(Math.abs(v - expected[i]) < 1e-6, `${v} vs ${expected[i]}`));
      assert.deepEqual(samples[1], [0.25, -0.25, 0.5]);
    });
  }
});

// Reads the visible canvas: per CSS column, whether any device pixel of it is of the input's
// blue or the gain's yellow.
async function columnColours() {
  return session.page.evaluate(() => {
    const canvas = window.scope._canvas;
    const { data, width, height } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const dpr = window.scope._dpr;
    const result = [];
    for (let column = 0; column < width / dpr; column++) {
      const seen = { blue: false, yellow: false };
      for (let x = column * dpr; x < (column + 1) * dpr; x++) {
        for (let y = 0; y < height; y++) {
          const [r, g, b] = data.subarray((y * width + x) * 4, (y * width + x) * 4 + 3);
          if (b > 150 && r < 150) seen.blue = true;
          if (r > 200 && g > 150 && b < 150) seen.yellow = true;
        }
      }
      result.push(seen);
    }
    return result;
  });
}

describe('drawing', () => {
  test('gain points at -200 dB and columns of exactly 0 dB leave the gain line open', async () => {
    await openScope();
    await push(snapshotData(0));
    await session.frames(1);
    const colours = await columnColours();
    const blockColumns = kBlock / kPointsPerColumn;
    // Interior columns of each block, clear of the round caps at its edges.
    const interior = (block) => colours.slice(block * blockColumns + 3, (block + 1) * blockColumns - 3);
    for (const block of [0, 4]) { // silence: nothing at all
      assert.ok(interior(block).every((c) => !c.yellow && !c.blue), `block ${block}`);
    }
    for (const block of [1, 2, 5, 6]) { // gain drawn, mixed columns included
      assert.ok(interior(block).every((c) => c.yellow && c.blue), `block ${block}`);
    }
    for (const block of [3, 7]) { // 0 dB throughout: input only
      assert.ok(interior(block).every((c) => !c.yellow && c.blue), `block ${block}`);
    }
  });

  test('a trace with alpha 0.7 is painted once at 70 % over the background', async () => {
    await openScope();
    const drawColor = await session.page.evaluate(() => {
      // One full-height bar in the last column, drawn without the grid or the gain line.
      const scope = window.scope;
      scope.setGrid();
      scope.setTraceVisible('gain', false);
      const trace = scope._channelMap.get('in');
      trace.maxBuffer[600] = 1;
      trace.minBuffer[600] = -1;
      scope.draw();
      return trace._drawColor;
    });
    assert.equal(drawColor, 'rgba(67,205,255,0.7)');
    const pixel = await session.page.evaluate(() =>
      Array.from(window.scope._canvas.getContext('2d').getImageData(600, 100, 1, 1).data));
    // Source-over of (67, 205, 255, 0.7) on the background (10, 10, 12, 0.9), unpremultiplied.
    const alpha = 0.7 + 0.9 * 0.3;
    const expected = [67, 205, 255].map((c, i) => (c * 0.7 + [10, 10, 12][i] * 0.9 * 0.3) / alpha);
    expected.forEach((value, i) => assert.ok(Math.abs(pixel[i] - value) <= 2, `channel ${i}: ${pixel[i]} vs ${value}`));
    assert.ok(Math.abs(pixel[3] - alpha * 255) <= 2);
  });

  // Far beyond the range, a column still fills the plot from top to bottom, up to the largest
  // 32-bit floats; mapped without a limit those put the bar where the canvas can no longer draw.
  test('samples up to the float limit draw a full-height bar', async () => {
    await openScope();
    const cases = [[100, 3.4e38], [200, 3e38], [300, 1e30], [400, 1]];
    const spans = await session.page.evaluate((columns) => {
      const scope = window.scope;
      scope.setGrid();
      scope.setTraceVisible('gain', false);
      const trace = scope._channelMap.get('in');
      for (const [column, peak] of columns) {
        trace.maxBuffer[column] = peak;
        trace.minBuffer[column] = -peak;
      }
      scope.draw();
      const { data, width, height } = scope._canvas.getContext('2d').getImageData(0, 0, 625, 200);
      const blue = (x, y) => data[(y * width + x) * 4 + 2] > 150 && data[(y * width + x) * 4] < 150;
      return columns.map(([column]) => {
        const rows = Array.from({ length: height }, (_, y) => y).filter((y) => blue(column, y));
        return rows.length === 0 ? null : [rows[0], rows[rows.length - 1], rows.length];
      });
    }, cases);
    cases.forEach(([column, peak], i) => assert.deepEqual(spans[i], [0, 199, 200], `column ${column} at +-${peak}`));
  });

  test('the grid is labelled from 12.0 to -12.0 and from -5.00s to now', async () => {
    await openScope();
    const labels = await session.page.evaluate(() => {
      const texts = [];
      const context = window.scope._backCtx;
      const fillText = context.fillText.bind(context);
      context.fillText = (text, x, y) => { texts.push(text); fillText(text, x, y); };
      window.scope.draw();
      return texts;
    });
    assert.deepEqual(labels,
      ['12.0', '7.2', '2.4', '-2.4', '-7.2', '-12.0', '-5.00s', '-3.75s', '-2.50s', '-1.25s', 'now']);
  });

  test('at a device pixel ratio of 2 the canvas has two pixels per column, and follows a change of ratio', async () => {
    await openScope({ deviceScaleFactor: 2 });
    let now = await state();
    assert.equal(now.dpr, 2);
    assert.deepEqual(now.canvas, [2 * kColumns, 400]);
    assert.equal(now.columns, kColumns);
    await push(snapshotData(0));
    await session.frames(1);
    // Block 1 (columns 25 to 49) is drawn in both device columns of each CSS column.
    const colours = await columnColours();
    assert.ok(colours.slice(28, 47).every((c) => c.blue && c.yellow));
    assert.ok(colours.slice(103, 122).every((c) => !c.blue && !c.yellow));

    await session.page.evaluate(() => Object.defineProperty(window, 'devicePixelRatio', { get: () => 3 }));
    await session.frames(1);
    now = await state();
    assert.equal(now.dpr, 3);
    assert.deepEqual(now.canvas, [3 * kColumns, 600]);
    assert.equal(now.seeded, false);
  });
});

describe('faults', () => {
  test('rates and durations that are not finite and above 0 are refused; scrolling goes on', async () => {
    await openScope();
    const refused = await session.page.evaluate(() => {
      const bad = [0, -1, NaN, Infinity, 'abc', '', null, undefined];
      return bad.map((value) => {
        window.scope._sampleRate = value;
        window.scope._duration = value;
        const built = new MultiOscilloscope({ W: 10, sampleRate: value, duration: value });
        return [window.scope._sampleRate, window.scope._duration, built._sampleRate, built._duration];
      });
    });
    refused.forEach((values) => assert.deepEqual(values, [2000, 5, 48000, 5]));

    await push(snapshotData(0), { rate: 0 });
    await session.page.evaluate(() => { window.scope._scrollAccum = NaN; });
    await session.runFor(80);
    const now = await state();
    assert.equal(now.duration, 5);
    const steps = Math.floor((now.lastFrame - now.lastPush) / kMsPerColumn);
    assert.ok(steps >= 8);
    assert.deepEqual(now.in.columns, f32(scrolled(expectedColumns(0).in, steps)));
  });

  test('a short payload after a long one is dropped: the floats are counted from the decoded bytes', async () => {
    await openScope();
    await push(snapshotData(0));
    const seeded = await state();
    await push(snapshotData(kPoints, kPoints / 2));
    const now = await state();
    assert.deepEqual(now.in.columns, seeded.in.columns);
    assert.deepEqual(now.in.queue, []);
    assert.equal(warnings('[MultiOsc] pushRaw: payload too small').length, 1);
  });

  test('bad base64 and partial floats are dropped with one warning until a good document arrives', async () => {
    await openScope();
    const partial = Buffer.alloc(kPoints * 8 + 2).toString('base64');
    for (let i = 0; i < 5; i++) {
      await push('@@not base64@@');
      await push(partial);
    }
    assert.equal((await state()).seeded, false);
    assert.equal(warnings('[MultiOsc] pushRaw').length, 1);
    await push(snapshotData(0));
    assert.ok((await state()).seeded);
    await push(partial);
    assert.equal(warnings('[MultiOsc] pushRaw').length, 2);
    assert.deepEqual(errors(), []);
  });

  test('trace options that are not finite keep their defaults; alpha is clamped to 0..1', async () => {
    await openScope();
    const traces = await session.page.evaluate(() => {
      const scope = window.scope;
      const pick = (t) => [t.gain, t.offset, t.lineWidth, t._alpha, t._drawColor];
      return [
        pick(scope.addTrace('a', { color: '#102030', gain: NaN, offset: Infinity, lineWidth: 'wide', alpha: 1.5 })),
        pick(scope.addTrace('b', { color: '#123', gain: -Infinity, offset: NaN, lineWidth: NaN, alpha: -0.5 })),
        pick(scope.addTrace('c', { color: 'teal', gain: 2, offset: 0.5, lineWidth: 3, alpha: 0.25 })),
        scope.setTraceGain('c', NaN), scope.setYRange('c', 1, 1), scope._channelMap.get('c').gain,
      ];
    });
    assert.deepEqual(traces, [
      [1, 0, 1.5, 1, '#102030'],
      [1, 0, 1.5, 0, 'rgba(17,34,51,0)'],
      [2, 0.5, 3, 0.25, 'rgba(0,128,128,0.25)'],
      false, false, 2,
    ]);
  });

  test('pushes follow the monotonic clock, and no time debt carries over to the next push', async () => {
    await openScope();
    await push(snapshotData(0));
    await session.page.clock.setSystemTime(new Date('2020-01-01T00:00:00Z'));
    await session.runFor(80);
    await push(snapshotData(160));
    const queued = async () => (await state()).in.queue.length;
    assert.equal(await queued(), 10);

    // A previous push stamped ahead of the clock, or a negative remainder, adds nothing and
    // takes nothing from the next push 80 ms later (set by its stamp, so no frame runs between).
    const stamp = (offsetMs, accum) => session.page.evaluate(([offset, remainder]) => {
      window.scope._lastScopeSnapshotMs = performance.now() + offset;
      if (remainder !== null) window.scope._scopeSampleAccum = remainder;
    }, [offsetMs, accum]);
    await stamp(1000, null);
    await push(snapshotData(160));
    assert.equal(await queued(), 10);
    await stamp(-80, null);
    await push(snapshotData(320));
    assert.equal(await queued(), 20);
    await stamp(-80, -500000);
    await push(snapshotData(480));
    assert.equal(await queued(), 30);
  });

  test('payload channels register themselves up to a limit, each with one warning', async () => {
    await openScope();
    const layout = Array.from({ length: 40 }, (_, i) => (i < 2 ? ['in', 'gain'][i] : `ch${i}`));
    const data = Buffer.alloc(layout.length * 4 * 10).toString('base64');
    for (let i = 0; i < 3; i++) await push(data, { points: 10, layout });
    const now = await state();
    assert.equal(now.traces.length, 16);
    assert.deepEqual(now.traces.slice(0, 4), ['in', 'gain', 'ch2', 'ch3']);
    assert.equal(warnings('[MultiOsc] auto-registered trace').length, 14);
    assert.equal(warnings('[MultiOsc] too many payload channels').length, 1);
  });

  test('an error inside the frames is logged once, and the frames go on', async () => {
    await openScope();
    await session.page.evaluate(() => {
      window.framesRun = 0;
      const draw = window.scope.draw.bind(window.scope);
      window.scope.draw = () => { window.framesRun++; draw(); throw new Error('broken'); };
    });
    await session.runFor(1000);
    assert.ok(await session.page.evaluate(() => window.framesRun) >= 60);
    assert.equal(errors().length, 1);
    assert.match(errors()[0].text, /^\[MultiOsc\] Error: broken/);
  });

  test('an element that does not exist makes construction throw', async () => {
    await openScope();
    const message = await session.page.evaluate(() => {
      try {
        new MultiOscilloscope({ id: 'missing' });
        return null;
      } catch (error) {
        return error.message;
      }
    });
    assert.equal(message, '[MultiOsc] no DOM element with id="missing"');
  });
});
