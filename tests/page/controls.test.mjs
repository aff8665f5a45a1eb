// The control widgets on the controls fixture: what each gesture sends to the plug-in.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import {
  kAutoOutput, kCharacterMode, kFixtureParams, kLowerGainLimit, kMix, kPeakLength, kTolve, kTolveDriveMode,
  kUpperGainLimit,
} from './fixtures/fixture-params.mjs';
import { launchBrowser } from './harness/browser.mjs';
import { fixturePage } from './harness/pages.mjs';
import { descriptor, paramsCall, spvfd } from './harness/protocol.mjs';
import { openPage } from './harness/session.mjs';

const kTolerance = 1e-9;

let browser;
let session;
before(async () => { browser = await launchBrowser(); });
after(() => browser?.close());

async function openFixture(options) {
  session = await openPage(browser, fixturePage('controls.html').file, options);
  await session.call(paramsCall(kFixtureParams));
  await session.takeSent();
}

afterEach(async () => {
  assert.deepEqual(session.pageErrors, []);
  await session.close();
});

const page = () => session.page;
const controlValue = (id) => page().evaluate((elementId) => GetControlById(elementId).getValue(), id);
const spvfui = async () => (await session.takeSentOfKind('SPVFUI')).map((m) => [m.paramIdx, m.value]);

function assertClose(actual, expected, message) {
  assert.ok(Math.abs(actual - expected) < kTolerance, `${message ?? ''} ${actual} is not ${expected}`);
}

async function centre(selector) {
  const box = await page().locator(selector).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2, height: box.height };
}

// Presses on the control, moves up by dy pixels in the given number of moves, lets one frame
// pass and releases.
async function dragUp(selector, dy, { moves = 10 } = {}) {
  const at = await centre(selector);
  await page().mouse.move(at.x, at.y);
  await page().mouse.down();
  await page().mouse.move(at.x, at.y - dy, { steps: moves });
  await session.frames(1);
  await page().mouse.up();
  return at;
}

describe('drags', () => {
  beforeEach(() => openFixture());

  const knobCases = [
    ['a knob dragged up by its height rises a quarter of its range', async () => {}, 0.25],
    ['with Shift held, a sixteenth', () => page().keyboard.down('Shift'), 0.0625],
    ['a held Shift that repeats counts once', async () => {
      for (let i = 0; i < 3; i++) await page().keyboard.down('Shift');
    }, 0.0625],
    ['once Shift is released, a quarter again', async () => {
      for (let i = 0; i < 3; i++) await page().keyboard.down('Shift');
      await page().keyboard.up('Shift');
    }, 0.25],
    ['a window that loses the focus with Shift held ends fine mode', async () => {
      await page().keyboard.down('Shift');
      await page().evaluate(() => window.dispatchEvent(new Event('blur')));
    }, 0.25],
  ];
  for (const [name, keys, rise] of knobCases) {
    test(name, async () => {
      await keys();
      await dragUp('#kTolve', 100);
      assert.equal((await centre('#kTolve')).height, 100);
      const sent = await spvfui();
      assert.equal(sent.length, 1);
      assert.equal(sent[0][0], kTolve);
      assertClose(sent[0][1], 0.5 + rise);
      assertClose(await controlValue('kTolve'), 0.5 + rise);
    });
  }

  test('a fader dragged over half its height moves half its range, an eighth with Shift', async () => {
    await session.call(spvfd(kUpperGainLimit, 0));
    await dragUp('#kUpperGainLimit', 100);
    await page().keyboard.down('Shift');
    await dragUp('#kUpperGainLimit', 100);
    const sent = await spvfui();
    assert.deepEqual(sent.map(([idx]) => idx), [kUpperGainLimit, kUpperGainLimit]);
    assertClose(sent[0][1], 0.5);
    assertClose(sent[1][1], 0.625);
    assert.equal(await page().evaluate(() => document.getElementById('kUpperGainLimit-val').value), 7.9);
  });

  test('at most one value per frame, the latest, and the plug-in is ignored while dragging', async () => {
    const at = await centre('#kTolve');
    await page().mouse.move(at.x, at.y);
    await page().mouse.down();
    await page().mouse.move(at.x, at.y - 40, { steps: 8 });
    await session.call(spvfd(kTolve, 0.0));
    assert.deepEqual(await spvfui(), []);
    await session.frames(1);
    await page().mouse.move(at.x, at.y - 60, { steps: 4 });
    await session.frames(1);
    await session.frames(2);
    await page().mouse.up();
    const sent = await spvfui();
    assert.equal(sent.length, 2);
    assertClose(sent[0][1], 0.6);
    assertClose(sent[1][1], 0.65);
    assertClose(await controlValue('kTolve'), 0.65);
  });

  // Moves of 1 to 4 px, 100 px in all, with a frame after every fourth.
  async function slowDragUp(selector) {
    const at = await centre(selector);
    await page().mouse.move(at.x, at.y);
    await page().mouse.down();
    let y = at.y;
    for (let i = 0; i < 40; i++) {
      y -= [1, 4, 2, 3][i % 4];
      await page().mouse.move(at.x, y);
      if (i % 4 === 3) await session.frames(1);
    }
    await page().mouse.up();
  }

  // Each move is below a quarter of a step (the gain limits' whole-number steps: 1/44 of the
  // 200 px fader's range), yet the drag moves the control as far as one fast move would.
  const slowDrags = [
    ['a fader', '#kUpperGainLimit', descriptor(kUpperGainLimit, 1, 12, 12, 1), 0, 0.5, 1 / 44],
    ['a knob', '#kMix', descriptor(kMix, 0, 100, 50, 10), 0.5, 0.75, 0.025],
  ];
  for (const [name, selector, paramDescriptor, start, end, quarterStep] of slowDrags) {
    test(`${name} dragged slowly moves as far as dragged quickly, sending only changed values`, async () => {
      await session.call(paramsCall([paramDescriptor]));
      await session.call(spvfd(paramDescriptor.id, start));
      await slowDragUp(selector);
      const values = (await spvfui()).map(([, value]) => value);
      assert.ok(values.length >= 5, `${values}`);
      values.forEach((value, i) => assert.ok(value > (i === 0 ? start : values[i - 1]), `${values}`));
      const held = await controlValue(selector.slice(1));
      assert.equal(held, values.at(-1));
      assert.ok(Math.abs(held - end) < quarterStep, `${held}`);
    });
  }

  test('moves that add up to less than a quarter of a step change nothing and send nothing', async () => {
    // Steps of a tenth of the range: 9 px of the 100 px knob move it 2.25 % of it.
    await session.call(paramsCall([descriptor(kMix, 0, 100, 50, 10)]));
    await dragUp('#kMix', 9, { moves: 9 });
    assertClose(await controlValue('kMix'), 0.5);
    assert.deepEqual(await spvfui(), []);
  });

  test('travel past the end is not kept: turning back moves the control at once', async () => {
    await session.call(spvfd(kMix, 0.9));
    const at = await centre('#kMix');
    await page().mouse.move(at.x, at.y);
    await page().mouse.down();
    await page().mouse.move(at.x, at.y - 100, { steps: 5 });
    await page().mouse.move(at.x, at.y - 80, { steps: 2 });
    await session.frames(1);
    await page().mouse.up();
    assertClose(await controlValue('kMix'), 0.95);
  });
});

describe('wheel, readout and double-click', () => {
  beforeEach(() => openFixture());

  test('one wheel step down lowers a knob by 2.5 % of its range, at once', async () => {
    const at = await centre('#kTolve');
    await page().mouse.move(at.x, at.y);
    await page().mouse.wheel(0, 100);
    await page().keyboard.down('Shift');
    await page().mouse.wheel(0, -100);
    const sent = await spvfui();
    assert.equal(sent.length, 2);
    assertClose(sent[0][1], 0.475);
    assertClose(sent[1][1], 0.48125);
  });

  const entries = [
    ['a value past the range is clamped', '#kTolve-val', '250', 'Tab', [kTolve, 1], '100'],
    ['a value below the range is clamped', '#kTolve-val', '-1e6', 'Tab', [kTolve, 0], '-100'],
    ['Enter applies once and the readout shows the step', '#kTolve-val', '12.34', 'Enter', [kTolve, 0.5617], '12.3'],
    ['a whole-number step shows whole numbers', '#kMix-val', '33.6', 'Enter', [kMix, 0.336], '34'],
  ];
  for (const [name, readout, typed, key, [paramIdx, value], shown] of entries) {
    test(`readout entry: ${name}`, async () => {
      await page().click(readout);
      await page().fill(readout, typed);
      await page().press(readout, key);
      const sent = await spvfui();
      assert.equal(sent.length, 1);
      assert.equal(sent[0][0], paramIdx);
      assertClose(sent[0][1], value);
      assert.equal(await page().inputValue(readout), shown);
    });
  }

  test('a readout visited but not edited applies nothing', async () => {
    // 12.344 % shows as 12.3: applying the shown text would move the knob.
    await session.call(spvfd(kTolve, 0.56172));
    await page().click('#kTolve-val');
    await page().press('#kTolve-val', 'Tab');
    await page().click('#kTolve-val');
    await page().press('#kTolve-val', 'Enter');
    assert.deepEqual(await spvfui(), []);
    assertClose(await controlValue('kTolve'), 0.56172);
  });

  test('a readout left empty sends nothing', async () => {
    await page().fill('#kTolve-val', '');
    await page().press('#kTolve-val', 'Enter');
    assert.deepEqual(await spvfui(), []);
  });

  test('double-click sets the default', async () => {
    await session.call(spvfd(kTolve, 0.9));
    await session.call(spvfd(kUpperGainLimit, 0.1));
    await page().dblclick('#kTolve');
    await page().dblclick('#kUpperGainLimit');
    assert.deepEqual(await spvfui(), [[kTolve, 0.5], [kUpperGainLimit, 1]]);
  });
});

describe('switches, selects and radio groups', () => {
  beforeEach(() => openFixture());

  const clicks = [
    ['a switch toggles between 0 and 1', async () => {
      await page().click('#kAutoOutput');
      await page().click('#kAutoOutput');
    }, [[kAutoOutput, 0], [kAutoOutput, 1]]],
    ['a switch at any other value goes to 0', async () => {
      await session.call(spvfd(kAutoOutput, 0.4));
      await page().click('#kAutoOutput');
    }, [[kAutoOutput, 0]]],
    ['a select sends the chosen option', async () => {
      await page().selectOption('#kCharacterMode', '2');
      await page().selectOption('#kCharacterMode', '1');
    }, [[kCharacterMode, 1], [kCharacterMode, 0.5]]],
    ['a radio group sends the chosen choice, by input or by label', async () => {
      await page().click('label[for="kTolveDriveMode-1"]');
      await page().click('#kTolveDriveMode-2');
      await page().click('#kTolveDriveMode-0');
    }, [[kTolveDriveMode, 0.5], [kTolveDriveMode, 1], [kTolveDriveMode, 0]]],
  ];
  for (const [name, act, expected] of clicks) {
    test(`${name}, one message per click`, async () => {
      await act();
      await session.frames(2);
      assert.deepEqual(await spvfui(), expected);
    });
  }

  test('controls show the values they hold', async () => {
    await session.callAll([spvfd(kAutoOutput, 1), spvfd(kCharacterMode, 0.5), spvfd(kTolveDriveMode, 1)]);
    assert.equal(await page().evaluate(() => document.getElementById('kAutoOutput').classList.contains('on')), true);
    assert.equal(await page().inputValue('#kCharacterMode'), '1');
    assert.deepEqual(await page().evaluate(() =>
      [0, 1, 2].map((i) => document.getElementById(`kTolveDriveMode-${i}`).checked)), [false, false, true]);
    await session.call(spvfd(kAutoOutput, 0));
    assert.equal(await page().evaluate(() => document.getElementById('kAutoOutput').classList.contains('on')), false);
  });
});

describe('controls built while hidden', () => {
  const showPane = () => page().evaluate(() => { document.getElementById('hidden-pane').style.display = ''; });
  // A hidden fader has no travel: its cursor stays at rest until it is shown.
  const kRestingCursor = 'transform: translate(-50%, 0px);';
  const cursorStyle = () => page().getAttribute('#kLowerGainLimit .cursor', 'style');

  test('a knob built on a hidden tab drags correctly once shown', async () => {
    await openFixture();
    // The plug-in's values arrive while the tab is hidden, so showing it redraws nothing new.
    await session.call(spvfd(kPeakLength, 0.5));
    await showPane();
    await session.renderingStep();
    assert.ok(await page().evaluate(() => GetControlById('kPeakLength')._height > 0), 'the shown knob knows its size');
    const at = await dragUp('#kPeakLength', 60);
    const sent = await spvfui();
    assert.equal(sent.length, 1);
    assertClose(sent[0][1], 0.5 + (60 / at.height) * 0.25);
  });

  test('with the native size observer a shown fader is drawn at its value', async () => {
    await openFixture();
    await session.call(spvfd(kLowerGainLimit, 0.5));
    assert.equal(await cursorStyle(), kRestingCursor);
    await showPane();
    await session.renderingStep();
    assert.match(await cursorStyle(), /translate\(-50%, -40px\)/);
  });

  test('the fallback size observer reports an element at once when it is observed, then only its changes', async () => {
    await openFixture({ beforeLoad: () => { delete window.ResizeObserver; } });
    const size = await page().evaluate(() => {
      window.__reports = [];
      const element = document.getElementById('kMix');
      new ResizeObserver((entries) => window.__reports.push(entries.map((e) =>
        [e.target.id, e.contentRect.width, e.contentRect.height]))).observe(element);
      return [element.offsetWidth, element.offsetHeight];
    });
    assert.deepEqual(await page().evaluate(() => window.__reports), [[['kMix', ...size]]]);
    await session.runFor(400);
    await page().evaluate(() => { document.getElementById('kMix').style.width = '33px'; });
    await session.runFor(200);
    assert.deepEqual(await page().evaluate(() => window.__reports), [[['kMix', ...size]], [['kMix', 33, size[1]]]]);
  });

  test('with the fallback size observer a shown fader is drawn within 200 ms', async () => {
    await openFixture({ beforeLoad: () => { delete window.ResizeObserver; } });
    assert.equal(await page().evaluate(() => ResizeObserver.toString().includes('_check')), true);
    await session.call(spvfd(kLowerGainLimit, 0.5));
    await showPane();
    await session.runFor(199);
    assert.equal(await cursorStyle(), kRestingCursor);
    await session.runFor(1);
    assert.match(await cursorStyle(), /translate\(-50%, -40px\)/);
  });
});

describe('segment meter', () => {
  beforeEach(() => openFixture());

  const litSegments = () => page().evaluate(() =>
    [...document.querySelectorAll('#meter-inL p.meter-on')].map((p) => Number(p.dataset.value)).sort((a, b) => a - b));
  const setMeter = (value) => page().evaluate((v) => GetControlById('meter-inL').setValue(v), value);
  const range = (n) => Array.from({ length: n }, (_, i) => i + 1);

  test('rises at once, falls one segment per 50 ms, and a new value raises it again', async () => {
    await setMeter(10.7);
    await setMeter(4);
    await session.frames(1);
    assert.deepEqual(await litSegments(), range(10));
    await session.runFor(50);
    assert.deepEqual(await litSegments(), range(9));
    await session.runFor(6 * 50);
    assert.deepEqual(await litSegments(), range(3));
    await setMeter(4);
    await session.frames(1);
    assert.deepEqual(await litSegments(), range(4));
    await session.runFor(4 * 50);
    assert.deepEqual(await litSegments(), []);
    await setMeter(0);
    await session.frames(1);
    assert.deepEqual(await litSegments(), []);
    assert.deepEqual(await spvfui(), []);
  });
});

describe('conversions and the classes the page does not place', () => {
  beforeEach(() => openFixture());

  test('each display type maps the range both ways', async () => {
    // Real value at a quarter of the range 1..100, by display type; type 2 has no mapping.
    const quarter = [25.75, Math.pow(100, 0.25), 50.5, 1 + 99 / 16, 1 + Math.pow(0.25, 0.3) * 99, 1 + 99 / 64];
    const results = await page().evaluate(() => [0, 1, 2, 3, 4, 5, 6].map((displayType) => {
      const control = new iControl({ id: 'kMix', paramData: { id: 1, min: 1, max: 100, default: 1, step: 1, displayType } });
      const values = [0, 0.25, 1].map((v) => control.fromNormalized(v));
      return [values, [0.1, 0.25, 0.9].map((v) => control.toNormalized(control.fromNormalized(v)))];
    }));
    const [exp] = results.splice(2, 1);
    assert.ok(exp.flat(2).every(Number.isNaN));
    results.forEach(([[low, atQuarter, high], roundTrips], i) => {
      assertClose(low, 1, `type ${i}`);
      assertClose(high, 100, `type ${i}`);
      assert.ok(Math.abs(atQuarter - quarter[i]) < 1e-9, `type ${i}: ${atQuarter}`);
      roundTrips.forEach((v, j) => assertClose(v, [0.1, 0.25, 0.9][j], `type ${i}`));
    });
  });

  test('a button sends a press and a release; a draggable input keeps within its own limits', async () => {
    await page().evaluate(() => {
      document.body.insertAdjacentHTML('beforeend',
        '<button id="momentary">Go</button><input id="amount" class="draggable-input" type="number" min="10" max="20">');
      AddControl(new iButton({ id: 'momentary', paramData: { id: 40, min: 0, max: 1, default: 0, step: 1 } }));
      AddControl(new iDraggableInput({ id: 'amount', paramData: { id: 41, min: 0, max: 100, default: 15, step: 1 } }));
    });
    await page().click('#momentary');
    await page().evaluate(() => GetControlById('amount').setValue(1));
    assert.deepEqual(await spvfui(), [[40, 1], [40, 0], [41, 0.2]]);
    assert.equal(await page().inputValue('#amount'), '20');
  });
});
