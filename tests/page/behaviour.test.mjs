// The editor page's behaviour with the plug-in played by the test: messages in, commands out,
// dependent controls, the output preview, the meters, the limit lines, the focus curve and the
// oscilloscope feed. The page's clock runs only when a test advances it.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { kPluginDescriptors, pluginParam } from './fixtures/plugin-params.mjs';
import { launchBrowser } from './harness/browser.mjs';
import { editorPage } from './harness/pages.mjs';
import { descriptor, paramsCall, samfd, samfdJson, samfuiText, spvfd } from './harness/protocol.mjs';
import { openPage } from './harness/session.mjs';

const kFadeMs = 600;
const kPlugInfo = -2;
const kJSON = -1;
const kPresetList = 11;
const kBypassState = 14;

let browser;
let session;
// Console errors a test provokes on purpose; any other fails it.
let expectedErrors;
before(async () => { browser = await launchBrowser(); });
after(() => browser?.close());
afterEach(async () => {
  assert.deepEqual(session.pageErrors, []);
  assert.deepEqual(session.consoleErrors.filter((text) => !expectedErrors.some((p) => text.startsWith(p))), []);
  await session.close();
});

// The editor page with its controls built from the plug-in's descriptors, nothing sent yet.
async function openEditor(options = {}) {
  expectedErrors = [];
  session = await openPage(browser, editorPage().file, options);
  await session.call(paramsCall(kPluginDescriptors));
  await session.runFor(100);
  await session.takeSent();
}

const page = () => session.page;
const norm = (id, real) => {
  const p = pluginParam(id);
  return (real - p.min) / (p.max - p.min);
};
const setParam = (id, real) => session.call(spvfd(pluginParam(id).index, norm(id, real)));
const commands = async () => (await session.takeSentOfKind('SAMFUI')).map((m) => [m.msgTag, m.ctrlTag, samfuiText(m)]);
const text = (selector) => page().evaluate((s) => document.querySelector(s).textContent, selector);
const value = (selector) => page().evaluate((s) => document.querySelector(s).value, selector);

// Presses on a fader and moves down by dy pixels, the button still held.
async function dragFader(id, dy) {
  const box = await page().locator(`#${id}`).boundingBox();
  const x = Math.round(box.x + box.width / 2);
  const y = Math.round(box.y + box.height / 2);
  await page().mouse.move(x, y);
  await page().mouse.down();
  await page().mouse.move(x, y + dy, { steps: 4 });
}

async function showModal(button, modal) {
  await page().click(button);
  await session.runFor(kFadeMs);
  assert.ok(await page().isVisible(`#${modal}`), `${modal} is open`);
}

describe('messages from the plug-in', () => {
  test('plug-in texts are UTF-8 and never markup; the About box keeps its UI-mode select working', async () => {
    await openEditor();
    const info = {
      buildDate: 'Jan  5 2026', copyright: '© Tarvel <b>Größe</b> ☃', dark: 2, height: 768, manufacturer: 'Tarvel',
      name: 'TarvelTolvesKJ8', version: '<img src=x onerror="window.__hit=1">2.0.0',
    };
    await session.call(samfdJson(kPlugInfo, info));
    const body = await text('#aboutModal .modal-body p');
    assert.equal(body, `Version ${info.version}${info.copyright}Built on Jan  5 2026`);
    assert.equal(await page().evaluate(() => document.querySelectorAll('#aboutModal img').length), 2);
    assert.equal(await page().evaluate(() => document.documentElement.getAttribute('data-bs-theme')), 'dark');

    // Opened three times, then "Light" picked once: one command, and the page turns light.
    for (let i = 0; i < 3; i++) {
      await showModal('.tolves-plugin-logo-button', 'aboutModal');
      assert.equal(await value('#dark'), '2');
      await page().click('#aboutModalOk');
      await session.runFor(kFadeMs);
    }
    await showModal('.tolves-plugin-logo-button', 'aboutModal');
    await page().selectOption('#dark', '1');
    assert.deepEqual(await commands(), [[999, -1, '{"dark":"1"}']]);
    assert.equal(await page().evaluate(() => document.documentElement.getAttribute('data-bs-theme')), 'light');
    assert.equal(await page().evaluate(() => window.__hit), undefined);

    // A later document leaves the filled text alone.
    await session.call(samfdJson(kPlugInfo, { ...info, version: '9.9.9' }));
    assert.equal(await text('#aboutModal .modal-body p'), body);
  });

  test('documents that do not parse are reported, change nothing, and the next one is handled; null parses', async () => {
    await openEditor();
    expectedErrors = ['plugInfo parse error:', 'SAMFD -1 parse error:', 'SAMFD 11 (preset list) parse error:'];
    await session.call(samfdJson(kPlugInfo, { dark: 1, version: '2.0.0' }));
    for (const bad of ['null', '[1]', '"dark"', '{"dark":']) await session.call(samfd(kPlugInfo, bad));
    assert.deepEqual(await page().evaluate(() => document.plugInfo), { dark: 1, version: '2.0.0' });
    await session.call(samfdJson(kPresetList, { factory: ['Init'] }));
    // A document of null parses: there is nothing to do with it, and nothing to report.
    await session.call(samfd(kJSON, 'null'));
    for (const bad of ['{"id":"meters",', '{"id":"meters",']) await session.call(samfd(kJSON, bad));
    await session.call(samfd(kPresetList, '{"factory":['));
    assert.deepEqual(session.consoleErrors.map((e) => e.split(':')[0]), [
      ...Array(4).fill('plugInfo parse error'), 'SAMFD -1 parse error', 'SAMFD -1 parse error',
      'SAMFD 11 (preset list) parse error']);
    assert.equal(await value('#presetList'), 'Init');
    await session.call(samfdJson(kJSON, { id: 'meters', inL: 0, inR: 0, outL: 0, outR: 0, boost: 0 }));
    await session.frames(1);
    assert.equal(await page().evaluate(() => document.querySelectorAll('.tolves-seg-meter .meter-on').length), 96);
  });

  test('a UI mode the page does not know acts as automatic, follows the system, and shows no choice', async () => {
    await openEditor();
    const theme = () => page().evaluate(() => document.documentElement.getAttribute('data-bs-theme'));
    await page().emulateMedia({ colorScheme: 'light' });
    await session.call(samfdJson(kPlugInfo, { dark: 5 }));
    assert.equal(await theme(), 'light');
    await page().emulateMedia({ colorScheme: 'dark' });
    await page().waitForFunction(() => document.documentElement.getAttribute('data-bs-theme') === 'dark');
    await session.call(samfdJson(kPlugInfo, { dark: 1 }));
    await page().emulateMedia({ colorScheme: 'dark' });
    assert.equal(await theme(), 'light', 'a chosen mode ignores the system');
    await session.call(samfdJson(kPlugInfo, { dark: 5 }));
    await showModal('.tolves-plugin-logo-button', 'aboutModal');
    assert.equal(await page().evaluate(() => document.getElementById('dark').selectedIndex), -1);
    assert.deepEqual(await commands(), []);
  });

  const kFactory = ['Init', 'Drum Bus', '<b>Bold</b>'];
  const listCases = [
    ['user presets in their own group', { factory: kFactory, user: ['Größe ☃', '<i>x</i>'], selected: 'Größe ☃' },
      [['── Factory Presets ──', kFactory], ['── User Presets ──', ['Größe ☃', '<i>x</i>']]], 'Größe ☃', 'Größe ☃'],
    ['an empty user list and an unknown selection', { factory: kFactory, user: [], selected: 'Gone' },
      [['── Factory Presets ──', kFactory]], 'Init', 'Gone'],
    ['no selection', { factory: kFactory }, [['── Factory Presets ──', kFactory]], 'Init', 'Init'],
  ];
  for (const [name, list, groups, shown, remembered] of listCases) {
    test(`preset list: ${name}`, async () => {
      await openEditor();
      await session.call(samfdJson(kPresetList, list));
      const got = await page().evaluate(() => ({
        groups: Array.from(document.querySelectorAll('#presetList optgroup'))
          .map((g) => [g.label, Array.from(g.children).map((o) => o.textContent)]),
        markup: document.querySelectorAll('#presetList b, #presetList i').length,
        shown: document.getElementById('presetList').value,
        remembered: window.tolvesSelectedPreset,
      }));
      assert.deepEqual(got, { groups, markup: 0, shown, remembered });
    });
  }

  test('bypass: the plug-in\'s state is shown, a click shows at once and sends the new state', async () => {
    await openEditor();
    const shown = () => page().evaluate(() => [document.getElementById('btn-bypass').classList.contains('on'),
      document.getElementById('btn-bypass').getAttribute('aria-checked'), document.body.classList.contains('bypass-on')]);
    for (const [state, expected] of [['1', true], ['', false], ['1', true], ['x1', false]]) {
      await session.call(samfd(kBypassState, state));
      assert.deepEqual(await shown(), [expected, String(expected), expected], `state "${state}"`);
    }
    await page().click('#btn-bypass');
    assert.deepEqual(await shown(), [true, 'true', true]);
    await page().click('#btn-bypass', { force: true });
    assert.deepEqual(await shown(), [false, 'false', false]);
    assert.deepEqual(await commands(), [[13, -1, '1'], [13, -1, '0']]);
  });
});

describe('window size', () => {
  async function drag(toX) {
    await page().mouse.move(1000, 740);
    await page().mouse.down();
    await page().mouse.move(toX, 400);
    await page().mouse.up();
  }

  test('a drag of the handle asks for a size within half and twice the start, at the start\'s ratio', async () => {
    await openEditor();
    await drag(300);
    await drag(2500);
    // Twice more: each move still sends one request, whatever the number of drags before.
    await drag(800);
    await page().mouse.move(900, 400);
    assert.deepEqual(await commands(), [
      [-99, -1, '{"x":512,"y":384}'], [-99, -1, '{"x":2048,"y":1536}'], [-99, -1, '{"x":800,"y":600}'],
    ]);
  });

  test('a drag ends on a move with no button held, even when the release was missed', async () => {
    await openEditor();
    await page().mouse.move(1000, 740);
    await page().mouse.down();
    await page().mouse.move(700, 400);
    await page().evaluate(() => window.dispatchEvent(new MouseEvent('mousemove', { clientX: 600, clientY: 400, buttons: 0 })));
    await page().evaluate(() => window.dispatchEvent(new MouseEvent('mousemove', { clientX: 650, clientY: 400, buttons: 1 })));
    assert.deepEqual(await commands(), [[-99, -1, '{"x":700,"y":525}']]);
  });

  test('a view that reports no size keeps the design ratio and limits', async () => {
    await openEditor({
      beforeLoad: () => {
        for (const name of ['clientWidth', 'clientHeight']) {
          Object.defineProperty(HTMLHtmlElement.prototype, name, { get: () => 0, configurable: true });
        }
      },
    });
    await drag(300);
    assert.deepEqual(await commands(), [[-99, -1, '{"x":512,"y":384}']]);
  });

  test('on a high screen no size is asked for at start-up; at 1024 x 600 the page scales by 0.78125', async () => {
    expectedErrors = [];
    session = await openPage(browser, editorPage().file,
      { viewport: { width: 1024, height: 600 }, screen: { width: 1920, height: 1080 } });
    assert.deepEqual((await session.sent()).map((m) => [m.msg, m.msgTag]),
      [['JSREADY', undefined], ['SAMFUI', 8], ['JSREADY', undefined]]);
    const shell = await page().evaluate(() => {
      const element = document.querySelector('.tolves-shell');
      return [element.style.transform, element.getBoundingClientRect().width, element.parentElement.id];
    });
    assert.deepEqual(shell, ['scale(0.78125)', 800, 'tolves-scale-wrapper']);

    await session.resize({ width: 2048, height: 2048 });
    await session.frames(2);
    assert.equal(await page().evaluate(() => document.querySelector('.tolves-shell').style.transform), 'scale(2)');
  });
});

describe('preset dialogs', () => {
  test('a preset chosen in the list loads at once and once more with Ok', async () => {
    await openEditor();
    await session.call(samfdJson(kPresetList, { factory: ['Init', 'Drum Bus', 'Größe ☃'], selected: 'Init' }));
    await showModal('#open-preset-modal', 'presetModal');
    await page().selectOption('#presetList', 'Größe ☃');
    assert.ok(await page().isVisible('#presetModal'), 'the dialog stays open');
    await page().click('#presetModalOk');
    await session.runFor(kFadeMs);
    assert.equal(await page().isVisible('#presetModal'), false);
    assert.deepEqual(await commands(), [[9, 7, 'Größe ☃'], [9, 7, 'Größe ☃']]);

    // The save dialog proposes the loaded name; a name of blanks sends nothing and still closes.
    await showModal('#open-save-modal', 'savePresetModal');
    assert.equal(await value('#savePresetNameInput'), 'Größe ☃');
    await page().fill('#savePresetNameInput', '   ');
    await page().click('#confirmSavePresetBtn');
    await session.runFor(kFadeMs);
    assert.equal(await page().isVisible('#savePresetModal'), false);
    await showModal('#open-save-modal', 'savePresetModal');
    await page().fill('#savePresetNameInput', '  Snare <b>Fat</b> ');
    await page().press('#savePresetNameInput', 'Enter');
    assert.deepEqual(await commands(), [[10, 16, 'Snare <b>Fat</b>']]);
    assert.equal(await page().evaluate(() => window.tolvesSelectedPreset), 'Snare <b>Fat</b>');
  });

  // The dialogs fade in over Bootstrap's own timer here (the test's clock), so a press lands
  // inside the fade for certain: the real end-of-transition events are held back. The presses are
  // dispatched, as the dialog is not on screen yet during the first moments of the fade.
  test('Save, Ok and Enter close their dialog also when pressed while it is still fading in', async () => {
    await openEditor();
    await page().evaluate(() => window.addEventListener('transitionend', (event) => {
      if (event.isTrusted) event.stopImmediatePropagation();
    }, true));
    await session.call(samfdJson(kPresetList, { factory: ['Init', 'Drum Bus'], selected: 'Drum Bus' }));
    const click = (id) => () => page().evaluate((i) => document.getElementById(i).click(), id);
    const enter = (id) => () => page().evaluate((i) => document.getElementById(i)
      .dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', keyCode: 13, bubbles: true, cancelable: true })), id);
    const cases = [
      ['#open-save-modal', 'savePresetModal', click('confirmSavePresetBtn'), [10, 8, 'Drum Bus']],
      ['#open-save-modal', 'savePresetModal', enter('savePresetNameInput'), [10, 8, 'Drum Bus']],
      ['#open-preset-modal', 'presetModal', click('presetModalOk'), [9, 8, 'Drum Bus']],
      ['#open-preset-modal', 'presetModal', enter('presetList'), [9, 8, 'Drum Bus']],
    ];
    for (const [opener, modal, press, command] of cases) {
      for (const delay of [0, 100, 200]) {
        await page().click(opener);
        await session.runFor(delay);
        await press();
        // The rest of the fade in, then the fade out.
        await session.runFor(2 * kFadeMs);
        const at = `${modal}, ${delay} ms after opening`;
        assert.equal(await page().isVisible(`#${modal}`), false, at);
        assert.deepEqual(await commands(), [command], at);
      }
    }
  });

  test('without a list from the plug-in the dialog offers the factory names; "Init" proposes "My Preset"', async () => {
    await openEditor();
    await showModal('#open-preset-modal', 'presetModal');
    const names = await page().evaluate(() => Array.from(document.querySelectorAll('#presetList option'), (o) => o.value));
    assert.equal(names.length, 14);
    assert.deepEqual([names[0], names[5], names[13]], ['Init', 'Drum Bus', 'Perc Body']);
    await page().press('#presetList', 'Enter');
    await session.runFor(kFadeMs);
    assert.deepEqual(await commands(), [[9, 4, 'Init']]);
    await showModal('#open-save-modal', 'savePresetModal');
    assert.equal(await value('#savePresetNameInput'), 'My Preset');
  });
});

// Values the plug-in sends for the two selects (host automation, a preset's answer) while the
// user types or moves through a list: the keyboard stays where the user left it.
describe('keyboard focus and values from the plug-in', () => {
  const selectValues = async () => {
    await setParam('kAutoReleaseMode', 1);
    await setParam('kCharacterMode', 2);
  };
  const focused = () => page().evaluate(() =>
    (document.activeElement === document.body ? 'body' : document.activeElement.id));

  test('typing into a readout or the save dialog\'s name field goes on across values for the selects', async () => {
    await openEditor();
    await page().click('#kMix-val');
    await page().keyboard.type('4');
    await selectValues();
    assert.equal(await focused(), 'kMix-val');
    await page().keyboard.type('2');
    await page().keyboard.press('Enter');
    assert.deepEqual(await session.takeSentOfKind('SPVFUI'), [{ msg: 'SPVFUI', paramIdx: 1, value: 0.42 }]);

    await showModal('#open-save-modal', 'savePresetModal');
    await page().click('#savePresetNameInput');
    await page().keyboard.press('Control+A');
    await page().keyboard.type('Kick');
    await selectValues();
    assert.equal(await focused(), 'savePresetNameInput');
    await page().keyboard.type(' Tight');
    await page().keyboard.press('Enter');
    assert.deepEqual(await commands(), [[10, 10, 'Kick Tight']]);
  });

  test('in the preset list each ArrowDown loads the next preset, and Escape still closes the dialog', async () => {
    await openEditor();
    await session.call(samfdJson(kPresetList, { factory: ['Init', 'Drum Bus', 'Kick Tight'], selected: 'Init' }));
    await showModal('#open-preset-modal', 'presetModal');
    await page().focus('#presetList');
    for (let i = 0; i < 2; i++) {
      await page().keyboard.press('ArrowDown');
      await selectValues();
      assert.equal(await focused(), 'presetList');
    }
    await page().keyboard.press('Escape');
    await session.runFor(kFadeMs);
    assert.equal(await page().isVisible('#presetModal'), false);
    assert.deepEqual(await commands(), [[9, 8, 'Drum Bus'], [9, 10, 'Kick Tight']]);
  });

  test('the user\'s own choice in a select is sent and gives the focus up', async () => {
    await openEditor();
    await page().focus('#kCharacterMode');
    await page().selectOption('#kCharacterMode', '1');
    assert.equal(await focused(), 'body');
    assert.deepEqual(await session.takeSentOfKind('SPVFUI'), [{ msg: 'SPVFUI', paramIdx: 17, value: 0.5 }]);
  });
});

describe('dependent controls', () => {
  const disabled = (id, cell = '.tolves-knob-stage') => page().evaluate(([i, c]) => {
    const element = document.getElementById(i).closest(c);
    return element.classList.contains('disabled') && element.style.pointerEvents === 'none';
  }, [id, cell]);

  test('Auto Output, Auto Release and Drive follow the plug-in\'s values and the user\'s clicks', async () => {
    await openEditor();
    await setParam('kAutoOutput', 1);
    await setParam('kAutoRelease', 0);
    assert.equal(await disabled('kOutputGain'), true);
    assert.equal(await disabled('kReleaseTime'), false);
    assert.equal(await disabled('kAutoReleaseMode', '.tolves-select-cell'), true);
    assert.deepEqual(await page().evaluate(() => ['kAutoOutput', 'kAutoRelease']
      .map((id) => document.getElementById(id).getAttribute('aria-checked'))), ['true', 'false']);

    await page().click('#kAutoOutput');
    await session.runFor(1);
    assert.equal(await disabled('kOutputGain'), false);
    assert.equal(await page().evaluate(() => document.getElementById('kAutoOutput').getAttribute('aria-checked')), 'false');

    await page().click('[data-bs-target="#tab-detector"]');
    await session.runFor(kFadeMs);
    await page().click('#kAutoRelease');
    await session.runFor(1);
    assert.equal(await disabled('kReleaseTime'), true);
    assert.equal(await disabled('kAutoReleaseMode', '.tolves-select-cell'), false);
  });

  // The bridge's "change" event is all that tells the Drive rule of a value from the plug-in that
  // the switch already holds: here after a new wave of descriptors has reset it without a word.
  test('Drive Amount follows every value of the Drive switch from the plug-in, also one the switch holds', async () => {
    await openEditor();
    assert.equal(await disabled('kTolveDriveAmount'), true);
    await setParam('kTolveDriveOn', 1);
    assert.equal(await disabled('kTolveDriveAmount'), false);
    await session.call(paramsCall(kPluginDescriptors));
    await setParam('kTolveDriveOn', 0);
    assert.equal(await disabled('kTolveDriveAmount'), true);
  });

  const previewCases = [
    // [Tolve %, upper dB, lower dB, readout, angle]
    [100, 12, -12, '-12.0', -135], [0, 12, -12, '0.0', 0], [-100, 12, -12, '12.0', 135],
    [100, 6, -12, '-6.0', -67.5], [-100, 12, -3, '3.0', 33.75],
  ];
  test('with Auto Output on, Tolve previews the Output Gain the plug-in will compute', async () => {
    await openEditor();
    await setParam('kOutputGain', 5);
    await setParam('kAutoOutput', 1);
    for (const [tolve, upper, lower, readout, angle] of previewCases) {
      await setParam('kUpperGainLimit', upper);
      await setParam('kLowerGainLimit', lower);
      await setParam('kTolve', tolve);
      const [shown, rotation] = await page().evaluate(() => [document.getElementById('kOutputGain-val').value,
        document.querySelector('#kOutputGain .rotator').style.transform]);
      const at = `Tolve ${tolve} %, limits ${upper} and ${lower}`;
      assert.equal(shown, readout, at);
      assert.ok(Math.abs(parseFloat(rotation.replace('rotate(', '')) - angle) < 0.001, `${at}: ${rotation}`);
    }
    assert.deepEqual(await session.takeSentOfKind('SPVFUI'), [], 'the preview sends nothing');

    // A drag of Tolve previews as well; with Auto Output off the knob stays where it is.
    await page().evaluate(() => GetControlById('kTolve').setValue(0.75));
    assert.equal(await value('#kOutputGain-val'), '-6.0');
    await setParam('kAutoOutput', 0);
    await setParam('kOutputGain', 5);
    await setParam('kTolve', 100);
    assert.equal(await value('#kOutputGain-val'), '5.0');
  });

  // The plug-in computes the Output Gain anew on a change of Auto Output or of either limit too,
  // whichever comes first: a value of Tolve from the plug-in, then the user's own moves.
  test('with Auto Output on, the preview also follows Auto Output and both limits, from the user or the plug-in', async () => {
    await openEditor();
    const expectShown = async (db, at) => {
      const [readout, rotation] = await page().evaluate(() => [document.getElementById('kOutputGain-val').value,
        document.querySelector('#kOutputGain .rotator').style.transform]);
      assert.equal(readout, db.toFixed(1), at);
      const angle = -135 + 270 * (db + 12) / 24;
      assert.ok(Math.abs(parseFloat(rotation.replace('rotate(', '')) - angle) < 0.001, `${at}: ${rotation}`);
    };
    await setParam('kAutoOutput', 0);
    await setParam('kOutputGain', 5);
    await setParam('kTolve', 100);
    await expectShown(5, 'Auto Output off: the knob shows its own value');

    await page().click('#kAutoOutput');
    await session.runFor(1);
    await expectShown(-12, 'Auto Output switched on by the user');

    await dragFader('kUpperGainLimit', 30);
    await session.frames(1);
    await page().mouse.up();
    const upper = await page().evaluate(() => {
      const fader = GetControlById('kUpperGainLimit');
      return fader.fromNormalized(fader.getValue());
    });
    assert.ok(upper < 11, `the fader moved to ${upper} dB`);
    await expectShown(-upper, 'the upper limit dragged by the user');

    await setParam('kTolve', -100);
    await expectShown(12, 'Tolve from the plug-in');
    await setParam('kLowerGainLimit', -3);
    await expectShown(3, 'the lower limit from the plug-in');

    await setParam('kAutoOutput', 0);
    await setParam('kOutputGain', 5);
    await setParam('kAutoOutput', 1);
    await expectShown(3, 'Auto Output switched on by the plug-in');
    const sent = (await session.takeSentOfKind('SPVFUI')).map((m) => m.paramIdx);
    assert.deepEqual([...new Set(sent)], [3, 15], 'the preview sends nothing');
  });

  // The controls are built by "params" and report their size a little later; here the values come
  // in the same task, so the first size reports arrive after the page has written the readout.
  const firstValuesCases = [
    ['the Output Gain display', [['kAutoOutput', 0], ['kOutputGain', -3]], ['-3.0', 'rotate(-33.75deg)']],
    ['the output preview', [['kAutoOutput', 1], ['kTolve', 50]], ['-6.0', 'rotate(-67.5deg)']],
  ];
  for (const [name, values, shown] of firstValuesCases) {
    test(`a knob's first size report leaves ${name} as the page wrote it`, async () => {
      expectedErrors = [];
      session = await openPage(browser, editorPage().file);
      const valueCalls = values.map(([id, real]) => spvfd(pluginParam(id).index, norm(id, real)));
      await session.call([paramsCall(kPluginDescriptors), ...valueCalls].join(';'));
      await session.renderingStep();
      await session.frames(3);
      assert.deepEqual(await page().evaluate(() => [document.getElementById('kOutputGain-val').value,
        document.querySelector('#kOutputGain .rotator').style.transform]), shown);
    });
  }

  test('integer readouts are rounded within 80 ms, halves upwards', async () => {
    await openEditor();
    await page().evaluate(() => {
      document.getElementById('kMix-val').value = '12.5';
      document.getElementById('kReleaseTime-val').value = '-2.5';
      document.getElementById('kTolve-val').value = '12.5';
    });
    await session.runFor(80);
    assert.deepEqual(await page().evaluate(() => ['kMix-val', 'kReleaseTime-val', 'kTolve-val']
      .map((id) => document.getElementById(id).value)), ['13', '-2', '12.5']);
  });
});

describe('meters and limit lines', () => {
  const meters = (levels) => samfdJson(kJSON, { id: 'meters', boost: 0, lufs: -70, lufsActive: false, ...levels });
  const lit = () => page().evaluate(() => ['meter-inL', 'meter-inR', 'meter-outL', 'meter-outR']
    .map((id) => document.querySelectorAll(`#${id} .meter-on`).length));

  test('decibels light segments of 2 dB from -48 dB, and the meters fall one segment per 50 ms', async () => {
    await openEditor();
    await session.call(meters({ inL: -60, inR: -48, outL: -47, outR: -1.01 }));
    await session.frames(1);
    assert.deepEqual(await lit(), [0, 0, 1, 23]);
    await session.runFor(1250);
    await session.call(meters({ inL: -1, inR: 0, outL: -11, outR: -5 }));
    await session.frames(1);
    assert.deepEqual(await lit(), [24, 24, 19, 22]);

    // Only -60 dB from now on: the meters fall at 40 dB a second.
    for (let t = 0; t < 600; t += 50) {
      await session.call(meters({ inL: -60, inR: -60, outL: -60, outR: -60 }));
      await session.runFor(50);
    }
    const fallen = await lit();
    [12, 12, 7, 10].forEach((expected, i) => assert.ok(fallen[i] >= expected - 1 && fallen[i] <= expected, `${fallen}`));
    await session.runFor(600);
    assert.deepEqual(await lit(), [0, 0, 0, 0]);
  });

  test('the boost meter approaches its target with a 50 ms time constant per frame', async () => {
    await openEditor();
    const shown = () => page().evaluate(() => [document.getElementById('core-boost-value').textContent,
      document.getElementById('core-boost-up').style.height, document.getElementById('core-boost-down').style.height]);
    await session.call(meters({ boost: 6 }));
    await session.frames(5);
    const expected = 6 * (1 - Math.exp(-5 / 60 / 0.05));
    assert.equal((await shown())[0], `+${expected.toFixed(1)}`);
    await session.frames(40);
    assert.deepEqual(await shown(), ['+6.0', '25%', '0%']);
    for (const [boost, readout, up, down] of [[15, '+15.0', '50%', '0%'], [-15, '-15.0', '0%', '50%'], [NaN, '+0.0', '0%', '0%']]) {
      await session.call(`SAMFD(-1, 0, btoa('{"id":"meters","boost":${Number.isNaN(boost) ? '"x"' : boost}}'))`);
      await session.frames(60);
      assert.deepEqual(await shown(), [readout, up, down], `boost ${boost}`);
    }
  });

  // A number far beyond any gain change shows at the readout's limit, and the smoothing settles,
  // so the meter's frames stop: as many frame requests as at rest.
  test('the boost meter keeps to its readout\'s range, and its animation ends whatever it is sent', async () => {
    await openEditor();
    const framesRequested = async (count) => {
      await page().evaluate(() => {
        window.__requests = 0;
        if (window.__counting) return;
        window.__counting = true;
        const request = window.requestAnimationFrame;
        window.requestAnimationFrame = (callback) => { window.__requests++; return request(callback); };
      });
      await session.frames(count);
      return page().evaluate(() => window.__requests);
    };
    const atRest = await framesRequested(30);
    const cases = [[['1e20'], '+99.9'], [['1.7e308', '-1.7e308'], '-99.9'], [['-1e20', '1e999'], '+0.0']];
    for (const [boosts, readout] of cases) {
      for (const boost of boosts) {
        await session.call(samfd(kJSON, `{"id":"meters","boost":${boost}}`));
        await session.frames(1);
      }
      await session.frames(60);
      assert.equal(await text('#core-boost-value'), readout, `boosts ${boosts}`);
      assert.equal(await framesRequested(30), atRest, `boosts ${boosts}: frames still requested`);
    }
  });

  test('the limit lines sit at their limits and follow a fader in the frame it is dragged', async () => {
    await openEditor();
    const lines = () => page().evaluate(() => [
      document.getElementById('core-boost-limit-up').style.top, document.getElementById('kUpperGainLimit-val').textContent,
      document.getElementById('core-boost-limit-down').style.bottom, document.getElementById('kLowerGainLimit-val').textContent]);
    await session.runFor(50);
    assert.deepEqual(await lines(), ['0%', '+12.0', '0%', '-12.0']);
    await setParam('kUpperGainLimit', 6);
    await setParam('kLowerGainLimit', -3);
    await session.runFor(1);
    assert.deepEqual(await lines(), ['25%', '+6.0', '37.5%', '-3.0']);

    // Dragged down, no value comes back from the plug-in: the line follows in the next frame.
    await dragFader('kUpperGainLimit', 30);
    await session.frames(1);
    const held = await page().evaluate(() => {
      const fader = GetControlById('kUpperGainLimit');
      return fader.fromNormalized(fader.getValue());
    });
    assert.ok(held < 5.5, `the fader moved to ${held} dB`);
    const [top, readout] = await lines();
    assert.ok(Math.abs(parseFloat(top) - (50 - held / 12 * 50)) < 1e-3, `line at ${top}`);
    assert.equal(readout, `+${held.toFixed(1)}`);
    await page().mouse.up();
  });

  test('a limit or focus frequency that is no number is skipped: no NaN shown, no redraw every frame', async () => {
    await openEditor();
    await session.runFor(300);
    const observe = () => page().evaluate(() => {
      window.__mutations = 0;
      const observer = new MutationObserver((records) => { window.__mutations += records.length; });
      for (const id of ['core-boost-limit-up', 'kUpperGainLimit-val', 'focus-eq-marker-hpf', 'focus-eq-curve-combined']) {
        observer.observe(document.getElementById(id), { attributes: true, childList: true, characterData: true, subtree: true });
      }
    });
    await observe();
    // A display type without a mapping turns every value into no number.
    for (const id of ['kUpperGainLimit', 'kFocusHPFFreq']) {
      const p = pluginParam(id);
      await session.call(paramsCall([descriptor(p.index, p.min, p.max, p.defaultValue, p.step, { displayType: 2 })]));
      await session.call(spvfd(p.index, 0.5));
    }
    await session.runFor(1);
    await observe();
    await session.runFor(600);
    assert.equal(await page().evaluate(() => window.__mutations), 0);
    assert.equal(await text('#kUpperGainLimit-val'), '+12.0');
  });
});

// The three sections' magnitude from the cookbook's coefficients, evaluated as H(e^jw) with complex
// arithmetic, independently of the page's formula.
function cookbookMagnitude(f, type, fc, q, gainDb = 0, rate = 48000) {
  const w0 = 2 * Math.PI * fc / rate;
  const alpha = Math.sin(w0) / (2 * q);
  const c = Math.cos(w0);
  const A = 10 ** (gainDb / 40);
  const [b, a] = {
    hpf: [[(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + alpha, -2 * c, 1 - alpha]],
    lpf: [[(1 - c) / 2, 1 - c, (1 - c) / 2], [1 + alpha, -2 * c, 1 - alpha]],
    peak: [[1 + alpha * A, -2 * c, 1 - alpha * A], [1 + alpha / A, -2 * c, 1 - alpha / A]],
  }[type];
  const w = 2 * Math.PI * f / rate;
  const at = (k) => [k[0] + k[1] * Math.cos(w) + k[2] * Math.cos(2 * w), -(k[1] * Math.sin(w) + k[2] * Math.sin(2 * w))];
  const [nr, ni] = at(b);
  const [dr, di] = at(a);
  return Math.hypot(nr, ni) / Math.hypot(dr, di);
}

describe('focus-equaliser curve', () => {
  const curve = () => page().evaluate(() => ({
    d: document.getElementById('focus-eq-curve-combined').getAttribute('d'),
    hpf: ['x1', 'x2'].map((a) => document.getElementById('focus-eq-marker-hpf').getAttribute(a)),
    lpf: ['x1', 'x2'].map((a) => document.getElementById('focus-eq-marker-lpf').getAttribute(a)),
  }));

  test('the curve is the product of the three sections, and the markers stand at the corners', async () => {
    await openEditor();
    const settings = { kFocusHPFFreq: 100, kFocusLPFFreq: 5000, kFocusBellFreq: 2000, kFocusBellGain: 9, kFocusBellQ: 3.5 };
    for (const [id, real] of Object.entries(settings)) await setParam(id, real);
    const { d, hpf, lpf } = await curve();
    const points = d.split(/ (?=[ML])/);
    assert.equal(points.length, 96);
    assert.match(d, /^M0\.0 \d+\.\d\d L1\.2 /);
    for (const i of [0, 10, 33, 50, 62, 70, 80, 95]) {
      const f = 20 * 1000 ** (i / 95);
      const h = cookbookMagnitude(f, 'hpf', 100, 0.7071) * cookbookMagnitude(f, 'peak', 2000, 3.5, 9) *
        cookbookMagnitude(f, 'lpf', 5000, 0.7071);
      const level = 20 * Math.log10(Math.max(1e-9, h));
      const [x, y] = points[i].slice(1).split(' ').map(Number);
      assert.equal(x, Number((110 * i / 95).toFixed(1)));
      assert.ok(Math.abs(y - (12 - level) / 24 * 70) <= 0.0051, `point ${i} at ${f.toFixed(0)} Hz: y ${y}, level ${level}`);
    }
    const at100 = Math.log(100 / 20) / Math.log(1000) * 110;
    const at5k = Math.log(5000 / 20) / Math.log(1000) * 110;
    for (const [marker, x] of [[hpf, at100], [lpf, at5k]]) {
      assert.ok(marker.every((end) => Math.abs(Number(end) - x) < 1e-4), `${marker} at ${x}`);
    }
    assert.ok(Math.abs(Number(hpf[0]) - 25.63) < 0.01);

    await setParam('kFocusHPFFreq', 20);
    await setParam('kFocusLPFFreq', 20000);
    const ends = await curve();
    assert.deepEqual([ends.hpf, ends.lpf], [['0', '0'], ['110', '110']]);
  });

  test('a bell of +12 dB at 1 kHz reaches the top near x 62.3', async () => {
    await openEditor();
    await setParam('kFocusBellGain', 12);
    const points = (await curve()).d.split(/ (?=[ML])/).map((p) => p.slice(1).split(' ').map(Number));
    const top = points.reduce((best, p) => (p[1] < best[1] ? p : best));
    assert.ok(Math.abs(top[0] - 62.3) <= 0.6 && top[1] < 0.5, `top at ${top}`);

  });

  test('set-up wiring runs once however often the controls announce themselves', async () => {
    await openEditor();
    await page().evaluate(() => {
      window.dispatchEvent(new CustomEvent('ControlSetup'));
      window.dispatchEvent(new CustomEvent('ControlSetup'));
      window.__curveDraws = 0;
      new MutationObserver((records) => { window.__curveDraws += records.length; })
        .observe(document.getElementById('focus-eq-curve-combined'), { attributes: true });
      GetControlById('kFocusBellQ').setValue(0.9);
    });
    assert.equal(await page().evaluate(() => window.__curveDraws), 1);
    assert.deepEqual(await session.takeSentOfKind('SPVFUI'), [{ msg: 'SPVFUI', paramIdx: 24, value: 0.9 }]);
  });
});

describe('oscilloscope feed', () => {
  const kPoints = 10000;
  // A waveform document as the plug-in writes it: "in" a ramp, "gain" a step, interleaved.
  function waveform(extra = {}) {
    const floats = new Float32Array(2 * kPoints);
    for (let i = 0; i < kPoints; i++) {
      floats[2 * i] = (i % 200) / 200 - 0.5;
      floats[2 * i + 1] = i % 1000 < 500 ? 6 : -6;
    }
    const data = Buffer.from(floats.buffer).toString('base64');
    return samfdJson(kJSON, { data, id: 'waveform', layout: ['in', 'gain'], n: kPoints, sr: 2000.0, ...extra });
  }
  const scope = () => page().evaluate(() => {
    const osc = document.oscilloscopes[0];
    const trace = (id) => osc._channelMap.get(id);
    const filled = (t) => (t ? t.maxBuffer.filter((max, i) => max !== 0 || t.minBuffer[i] !== 0).length : 0);
    return {
      traces: Array.from(osc._channelMap.keys()),
      columns: osc._bufferSize,
      filled: filled(trace('in')),
      gainFilled: filled(trace('gain')),
      queued: trace('in')?.queue.length ?? 0,
      seeded: osc._hasScopeSnapshot,
      duration: osc._duration,
      grid: osc._grid && [osc._grid.minValue, osc._grid.maxValue, osc._grid.duration],
      in: trace('in') && [trace('in').color, trace('in')._renderStyle, trace('in')._alpha, trace('in').yMin, trace('in').yMax],
      gain: trace('gain') && [trace('gain').color, trace('gain')._renderStyle, trace('gain').zIndex, trace('gain').yMin],
    };
  });

  test('the traces and grid are set up with the controls; the first document fills the display', async () => {
    await openEditor();
    const idle = await scope();
    assert.deepEqual([idle.traces, idle.grid, idle.in, idle.gain], [
      ['in', 'gain'], [-12, 12, 5], ['rgb(67, 205, 255)', 'bar', 0.7, -1, 1], ['#FFD23F', 'line', 1, -12],
    ]);
    await session.call(waveform());
    const seeded = await scope();
    assert.equal(seeded.filled, seeded.columns);
    assert.equal(seeded.duration, 5);

    // 50 ms later the ring has moved on by 100 points: that many columns' worth waits to scroll in.
    await session.runFor(50);
    await session.call(waveform());
    const next = await scope();
    const expected = Math.floor(100 / (kPoints / next.columns));
    assert.ok(next.queued >= expected && next.queued <= expected + 1, `${next.queued} columns queued`);
  });

  test('frozen, malformed and reset documents; a document without a layout feeds "in" and "out"', async () => {
    await openEditor();
    await session.call(waveform());
    // None of these may touch the picture, not even through its "reset".
    for (const bad of [{ frozen: true }, { n: 0 }, { n: -5 }, { n: 2.5 }, { n: '10000' }, { data: '' }]) {
      await session.runFor(50);
      await session.call(waveform({ ...bad, reset: true }));
      const now = await scope();
      assert.deepEqual([now.queued, now.filled], [0, now.columns], JSON.stringify(bad));
    }
    // A reset clears both traces; without a layout the data feeds "in" and a new "out", not "gain".
    await session.call(waveform({ reset: true, layout: undefined }));
    const now = await scope();
    assert.deepEqual(now.traces, ['in', 'gain', 'out']);
    assert.equal(now.gainFilled, 0);
    assert.ok(now.queued > 0);
  });

  // Labels drawn into a store the size of the layout lose strokes when the scaled-down editor
  // shrinks them; one the size of the screen's pixels is shown one to one.
  for (const dpr of [1, 2]) {
    test(`at a device pixel ratio of ${dpr} the scope's canvas has a pixel for every screen pixel at any scale`, async () => {
      await openEditor({ viewport: { width: 683, height: 512 }, deviceScaleFactor: dpr });
      const store = () => page().evaluate(() => {
        const canvas = document.querySelector('#oscilloscope canvas');
        const shown = canvas.getBoundingClientRect();
        return [canvas.width, canvas.height, shown.width * devicePixelRatio, shown.height * devicePixelRatio];
      });
      for (const size of [[683, 512], [1536, 1152]]) {
        await session.resize({ width: size[0], height: size[1] });
        await session.frames(3);
        const [width, height, shownWidth, shownHeight] = await store();
        assert.ok(Math.abs(width - shownWidth) <= 1 && Math.abs(height - shownHeight) <= 1,
          `${size}: ${width} x ${height} for ${shownWidth} x ${shownHeight}`);
      }
    });
  }

  // The page is laid out at its design size and scaled, so a window resize keeps the columns.
  test('a stall of five seconds re-seeds the display; a window resize keeps it', async () => {
    await openEditor();
    await session.call(waveform());
    await session.runFor(5000);
    await session.call(waveform());
    assert.equal((await scope()).queued, 0, 'a stall of 5 s re-seeds');

    const { columns } = await scope();
    await session.resize({ width: 800, height: 600 });
    await session.frames(3);
    await session.runFor(50);
    await session.call(waveform());
    const resized = await scope();
    assert.deepEqual([resized.columns, resized.seeded, resized.queued > 0], [columns, true, true]);
  });
});
