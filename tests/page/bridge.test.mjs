// The page's message bridge and control registry, on the controls fixture.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import { kFixtureParams, kMix, kTolve, kTolveDriveMode, kUpperGainLimit } from './fixtures/fixture-params.mjs';
import { launchBrowser } from './harness/browser.mjs';
import { fixturePage } from './harness/pages.mjs';
import { descriptor, kMsgBypassState, paramsCall, samfd, samfdJson, samfuiText, spvfd } from './harness/protocol.mjs';
import { openPage } from './harness/session.mjs';

let browser;
let session;
before(async () => { browser = await launchBrowser(); });
after(() => browser?.close());
beforeEach(async () => { session = await openPage(browser, fixturePage('controls.html').file); });
afterEach(async () => {
  assert.deepEqual(session.pageErrors, []);
  await session.close();
});

// Records every value that reaches the newest OnParamChange, and every window event of the bridge.
function recordTraffic() {
  return session.page.evaluate(() => {
    window.__seen = [];
    const previous = window.OnParamChange;
    window.OnParamChange = (paramIdx, value) => {
      previous(paramIdx, value);
      window.__seen.push(['value', paramIdx, value]);
    };
    for (const type of ['ArbitraryMessage', 'ControlSetup', 'ControlChange']) {
      window.addEventListener(type, (event) => window.__seen.push([type, event.detail?.tag ?? null]));
    }
  });
}

const seen = () => session.page.evaluate(() => window.__seen);
const controlValue = (id) => session.page.evaluate((elementId) => GetControlById(elementId).getValue(), id);

describe('before the first parameter document', () => {
  test('values and messages wait, then follow the document in order through the newest wrapper', async () => {
    await recordTraffic();
    await session.callAll([
      spvfd(kTolve, 0.25), samfd(kMsgBypassState, '1'), spvfd(kMix, 0.5), spvfd(kTolve, 0.75), 'SCVFD(7, 0.5)',
    ]);
    assert.deepEqual(await seen(), []);
    assert.equal(await session.page.evaluate(() => controls.length), 0);

    await session.call(paramsCall(kFixtureParams));
    assert.deepEqual(await seen(), [
      ['ControlSetup', null],
      ['value', kTolve, 0.25], ['value', kMix, 0.5], ['value', kTolve, 0.75],
      ['ArbitraryMessage', kMsgBypassState], ['ControlChange', 7],
      ['ArbitraryMessage', -1],
    ]);
    assert.equal(await controlValue('kTolve'), 0.75);
    assert.equal(await session.page.inputValue('#kTolve-val'), '50');
    // The bypass state reaches the listeners undecoded.
    const bypassText = await session.page.evaluate(() => new Promise((resolve) => {
      window.addEventListener('ArbitraryMessage', (event) => resolve(event.detail.value), { once: true });
      SAMFD(14, 5, 'MQ==');
    }));
    assert.equal(bypassText, 'MQ==');
  });

  test('a document that is no parameter document releases nothing', async () => {
    await recordTraffic();
    await session.callAll([spvfd(kTolve, 0.25), samfdJson(-1, { id: 'meters', inL: -60.0 }), samfd(-1, 'not json')]);
    assert.deepEqual(await seen(), []);
    assert.equal(await session.page.evaluate(() => setupReady), false);
  });
});

describe('after set-up', () => {
  beforeEach(() => session.call(paramsCall(kFixtureParams)));

  test('a value from the plug-in moves every control of its parameter and never echoes back', async () => {
    await session.takeSent();
    await session.callAll([spvfd(kUpperGainLimit, 0.5), spvfd(kTolveDriveMode, 1), spvfd(kTolve, 0.25)]);
    await session.frames(3);
    assert.deepEqual(await session.takeSent(), []);
    assert.equal(await session.page.inputValue('#kTolve-val'), '-50');
    assert.match(await session.page.getAttribute('#kUpperGainLimit .cursor', 'style'), /translate\(-50%, -90px\)/);
    assert.deepEqual(await session.page.evaluate(() =>
      GetControlByParamId(32).map((control) => control.getValue())), [1, 1, 1]);
    assert.equal(await session.page.isChecked('#kTolveDriveMode-2'), true);
  });

  test('a later parameter document resets every control to its default and keeps the first descriptors', async () => {
    await recordTraffic();
    await session.call(spvfd(kTolve, 0.9));
    const changed = kFixtureParams.map((d) => (d.id === kTolve ? descriptor(kTolve, -100, 100, 50, 0.1, { label: '%' }) : d));
    await session.call(paramsCall(changed));
    assert.equal(await controlValue('kTolve'), 0.75);
    assert.deepEqual(await session.page.evaluate(() => [GetParameterInfo('0').default, parameters.length]),
      [0, 2 * kFixtureParams.length]);
    assert.deepEqual((await seen()).filter(([kind]) => kind === 'ControlSetup'), []);
  });

  test('a parameter document decodes UTF-8 text', async () => {
    await session.call(paramsCall([descriptor(kMix, 0, 100, 100, 1, { label: 'µs', name: 'Größe ☃' })]));
    assert.deepEqual(await session.page.evaluate(() => parameters.at(-1)), {
      default: 100, displayType: 0, id: kMix, label: 'µs', max: 100, min: 0, name: 'Größe ☃', step: 1,
    });
  });

  test('a descriptor from SCMFD re-describes the controls of its parameter', async () => {
    const text = JSON.stringify(descriptor(kMix, 0, 200, 50, 1));
    const base64 = Buffer.from(text).toString('base64');
    await session.call(`SCMFD(0, -1, ${base64.length + 1}, "${base64}")`);
    await session.call(`SCMFD(0, 3, 5, "MQ==")`);
    assert.equal(await controlValue('kMix'), 0.25);
    assert.deepEqual(await session.page.evaluate(() => parameters.at(-1).max), 200);
  });

  test('the registry refuses exact duplicates and returns shared ids as arrays', async () => {
    const result = await session.page.evaluate(() => {
      const before = controls.length;
      AddControl(new iRotatingKnob({ id: 'kTolve', inputValueId: 'kTolve-val', paramData: { id: 0 } }));
      AddControl({});
      const afterDuplicate = controls.length;
      AddControl(new iControl({ id: 'kTolve', paramData: { id: 0 } }));
      const shared = GetControlById('kTolve');
      return {
        duplicateRefused: afterDuplicate === before,
        sharedCount: Array.isArray(shared) ? shared.length : 0,
        single: GetControlById('kMix') instanceof iRotatingKnob,
        none: GetControlById('nothing'),
        radios: GetControlByParamId('32').length,
        meter: GetControlByMessageId('meter-inL').length,
        unknownInfo: GetParameterInfo(49),
      };
    });
    assert.deepEqual(result, {
      duplicateRefused: true, sharedCount: 2, single: true, none: null, radios: 3, meter: 1, unknownInfo: null,
    });
  });
});

describe('senders', () => {
  test('SAMFUI sends its data as base64 of UTF-8 text', async () => {
    await session.takeSent();
    await session.page.evaluate(() => {
      SAMFUI(10, 7, 'Größe ☃');
      SAMFUI(8, 0, 'READY');
      SAMFUI(13);
    });
    const sent = await session.takeSent();
    assert.deepEqual(sent.map((m) => [m.msg, m.msgTag, m.ctrlTag, samfuiText(m)]), [
      ['SAMFUI', 10, 7, 'Größe ☃'],
      ['SAMFUI', 8, 0, 'READY'],
      ['SAMFUI', 13, -1, '0'],
    ]);
    assert.deepEqual(Object.keys(sent[0]), ['msg', 'msgTag', 'ctrlTag', 'data']);
  });

  test('a right click on a control sends its parameter; marked areas and empty space send nothing', async () => {
    await session.call(paramsCall(kFixtureParams));
    await session.takeSent();
    // Heard after the bridge's listener: whether the web view's own menu was kept away.
    await session.page.evaluate(() => {
      window.__menus = [];
      window.addEventListener('contextmenu', (event) => window.__menus.push(event.defaultPrevented));
    });
    const box = await session.page.locator('#kTolve').boundingBox();
    await session.page.mouse.click(box.x + 10, box.y + 20, { button: 'right' });
    await session.page.click('label[for="kTolveDriveMode-1"]', { button: 'right' });
    await session.page.click('#kMix .no-menu', { button: 'right' });
    await session.page.mouse.click(1000, 700, { button: 'right' });
    const menus = await session.takeSentOfKind('CTXMFUI');
    assert.deepEqual(menus, [
      { msg: 'CTXMFUI', paramIdx: kTolve, x: box.x + 10, y: box.y + 20, dpr: 1, ctrlTag: -1 },
      { msg: 'CTXMFUI', paramIdx: kTolveDriveMode, x: menus[1]?.x, y: menus[1]?.y, dpr: 1, ctrlTag: -1 },
    ]);
    assert.deepEqual(await session.page.evaluate(() => window.__menus), [true, true, false, false]);
  });
});
