// The editor page's markup and looks: the widgets its markup builds, the tabs, both colour modes,
// the disabled and bypassed areas, the dialogs and the narrow rules. Screenshots of both modes and
// of the scaled editor go to output/ for a person to look at; nothing is compared pixel by pixel.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import { kPluginDescriptors, kPluginParams, pluginParam } from './fixtures/plugin-params.mjs';
import { launchBrowser } from './harness/browser.mjs';
import { editorPage } from './harness/pages.mjs';
import { paramsCall, spvfd } from './harness/protocol.mjs';
import { openPage } from './harness/session.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kOutputDir = path.join(here, 'output');
// Long enough for Bootstrap's fades, which wait on the page's clock.
const kFadeMs = 600;

const kYellow = 'rgb(255, 205, 67)';
const kCyan = 'rgb(67, 205, 255)';
const kMagenta = 'rgb(255, 67, 205)';
const kModes = {
  dark: { background: 'rgb(5, 5, 5)', activeTab: kYellow, surface2: 'rgb(27, 27, 27)' },
  light: { background: 'rgb(250, 247, 242)', activeTab: 'rgb(20, 17, 14)', surface2: 'rgb(226, 217, 200)' },
};
// A state away from every default, so the screenshots show the controls at work.
const kShownState = [
  ['kTolve', 0.7], ['kMix', 0.6], ['kOutputGain', 0.375], ['kAutoOutput', 1], ['kPeakLength', 0.5],
  ['kAttackTime', 0.2], ['kReleaseTime', 0.4], ['kAutoRelease', 0], ['kAutoReleaseMode', 1],
  ['kUpperGainLimit', 6 / 11], ['kLowerGainLimit', 8 / 11], ['kCharacterMode', 0.5], ['kFocusHPFFreq', 0.5],
  ['kFocusLPFFreq', 0.5], ['kFocusBellFreq', 0.5], ['kFocusBellGain', 0.75], ['kFocusBellQ', 0.5],
  ['kTolveDriveOn', 1], ['kTolveDriveAmount', 0.25], ['kTolveDriveMode-0', 0.5], ['kDelta', 1],
];

let browser;
let session;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(kOutputDir, { recursive: true });
});
after(() => browser?.close());

async function openEditor() {
  session = await openPage(browser, editorPage().file);
  await session.call(paramsCall(kPluginDescriptors));
  await session.callAll(kShownState.map(([id, value]) => spvfd(pluginParam(id).index, value)));
  await session.runFor(kFadeMs);
  await session.takeSent();
}

const page = () => session.page;
const spvfui = async () => (await session.takeSentOfKind('SPVFUI')).map((m) => [m.paramIdx, m.value]);
// A computed style once every transition has run to its end.
const style = (selector, property) => page().evaluate(([s, p]) => {
  document.getAnimations().forEach((animation) => animation.finish());
  return getComputedStyle(document.querySelector(s)).getPropertyValue(p);
}, [selector, property]);
const setMode = (mode) => page().evaluate((m) => document.documentElement.setAttribute('data-bs-theme', m), mode);

async function showTab(pane) {
  await page().click(`[data-bs-target="#${pane}"]`);
  await session.runFor(kFadeMs);
}

async function centre(selector) {
  const box = await page().locator(selector).boundingBox();
  return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2), height: box.height };
}

async function dragUp(selector, dy) {
  const at = await centre(selector);
  await page().mouse.move(at.x, at.y);
  await page().mouse.down();
  await page().mouse.move(at.x, at.y - dy, { steps: 8 });
  await session.frames(1);
  await page().mouse.up();
  await session.frames(1);
}

function shoot(name) {
  return page().screenshot({ path: path.join(kOutputDir, `${name}.png`), animations: 'disabled' });
}

describe('editor page', () => {
  beforeEach(openEditor);
  afterEach(async () => {
    const own = pathToFileURL(editorPage().file).href;
    assert.deepEqual(session.requests.filter((url) => url !== own && !url.startsWith('data:')), []);
    assert.deepEqual(session.consoleErrors, []);
    assert.deepEqual(session.pageErrors, []);
    await session.close();
  });

  test('the markup builds every control as its widget, with the meters and the oscilloscope', async () => {
    const built = await page().evaluate((ids) => ids.map((id) => {
      const control = document.getElementById(id)._iControlInstance;
      return [id, control?.constructor.name, control?.getParamIdx()];
    }), kPluginParams.map((p) => p.id));
    assert.deepEqual(built, kPluginParams.map((p) => [p.id, p.widget, p.index]));
    assert.deepEqual(await page().evaluate(() => GetControlByParamId(32).map((c) => c.getDomElement().id)),
      ['kTolveDriveMode-0', 'kTolveDriveMode-1', 'kTolveDriveMode-2']);
    const meters = await page().evaluate(() => ['meter-inL', 'meter-inR', 'meter-outL', 'meter-outR'].map((id) => {
      const [meter] = GetControlByMessageId(id);
      return [meter?.constructor.name, meter?._segments.map((s) => Number(s.dataset.value)).join()];
    }));
    const levels = Array.from({ length: 24 }, (_, i) => i + 1).join();
    assert.deepEqual(meters, Array(4).fill(['iSegmentMeter', levels]));
    assert.equal(await page().evaluate(() => document.oscilloscopes?.[0]?._element?.id), 'oscilloscope');
  });

  test('the three panes show one at a time, keep their height, and switching keeps every value', async () => {
    const panes = ['tab-detector', 'tab-focuseq', 'tab-drive'];
    const values = () => page().evaluate(() => controls.filter((c) => c.getParamIdx() >= 0)
      .map((c) => [c.getDomElement().id, c.getValue(), document.getElementById(c.getDomElement().id + '-val')?.value]));
    const before = await values();
    const heights = [];
    for (const pane of [...panes, 'tab-detector']) {
      await showTab(pane);
      const shown = await page().evaluate((ids) => ids.filter((id) => document.getElementById(id).offsetParent !== null), panes);
      assert.deepEqual(shown, [pane]);
      heights.push((await page().locator('.tolves-controls').boundingBox()).height);
    }
    assert.deepEqual(new Set(heights).size, 1, `the controls section changes height: ${heights}`);
    assert.deepEqual(await values(), before);
    assert.deepEqual(await spvfui(), []);
  });

  for (const [mode, look] of Object.entries(kModes)) {
    test(`${mode} mode: the page background, the active tab and the knobs follow the tokens`, async () => {
      await setMode(mode);
      assert.equal(await style('body', 'background-color'), look.background);
      assert.equal(await style('.tolves-tab.active', 'color'), look.activeTab);
      const knobs = await page().evaluate(() => document.getAnimations().forEach((a) => a.finish()) ?? [...document.querySelectorAll('.tolves-knob')].map((knob) => {
        const role = [...knob.classList].find((c) => c.startsWith('tolves-knob--')).slice('tolves-knob--'.length);
        const box = knob.closest('.tolves-knob-stage').querySelector('.tv-knob-value');
        return [role, getComputedStyle(knob.querySelector('.cap')).backgroundColor,
          getComputedStyle(knob.querySelector('.rotator')).backgroundColor, getComputedStyle(box).backgroundColor];
      }));
      const roleColour = { action: kYellow, proof: kCyan, impact: kMagenta };
      assert.equal(knobs.length, 12);
      for (const [role, cap, frame, box] of knobs) {
        assert.deepEqual([cap, frame, box], [roleColour[role], look.surface2, roleColour[role]], role);
      }
      await shoot(`editor-${mode}-1024x768`);
      for (const pane of ['tab-focuseq', 'tab-drive']) {
        await showTab(pane);
        await shoot(`editor-${mode}-${pane}`);
      }
    });
  }

  test('the scaled editor at 683 x 512 keeps the wide layout', async () => {
    await session.resize({ width: 683, height: 512 });
    // The editor lays the shell out at 1024 x 768 and scales it to its window.
    await page().evaluate(() => {
      const shell = document.querySelector('.tolves-shell');
      Object.assign(shell.style, { width: '1024px', height: '768px', transformOrigin: 'top left' });
      shell.style.transform = `scale(${Math.min(window.innerWidth / 1024, window.innerHeight / 768)})`;
    });
    await session.frames(2);
    const parts = ['.tolves-footer__side--left', '.tolves-footer__center', '.tolves-footer__side--right'];
    const middles = await Promise.all(parts.map(async (s) => {
      const box = await page().locator(s).boundingBox();
      return Math.round(box.y + box.height / 2);
    }));
    assert.equal(new Set(middles).size, 1, `footer parts at ${middles}`);
    await shoot('editor-dark-scaled-683x512');
  });

  // The editor's window may grow to twice the design size; the page still lays itself out at
  // 1024 x 768 and scales that, so nothing is pushed out of the window.
  for (const [width, height] of [[2048, 1536], [1536, 1400]]) {
    test(`in a ${width} x ${height} window the whole editor shows, laid out as at 1024 x 768`, async () => {
      const layout = () => page().evaluate(() => {
        const shell = document.querySelector('.tolves-shell').getBoundingClientRect();
        const footer = document.querySelector('.tolves-footer').getBoundingClientRect();
        const scope = document.getElementById('oscilloscope');
        return { shell: [shell.width, shell.height], footerBottom: footer.bottom, scope: [scope.offsetWidth, scope.offsetHeight] };
      });
      const designed = await layout();
      await session.resize({ width, height });
      await session.frames(2);
      const scale = Math.min(width / 1024, height / 768);
      const enlarged = await layout();
      assert.deepEqual(enlarged.shell, [1024 * scale, 768 * scale]);
      assert.deepEqual(enlarged.scope, designed.scope);
      assert.ok(Math.abs(enlarged.footerBottom - designed.footerBottom * scale) < 0.01,
        `footer ends at ${enlarged.footerBottom}, not ${designed.footerBottom * scale}`);
      await shoot(`editor-dark-scaled-${width}x${height}`);
    });
  }

  test('a shell up to 767 px wide stacks the footer, from 768 px it is one row', async () => {
    const parts = ['.tolves-footer__side--left', '.tolves-footer__center', '.tolves-footer__side--right'];
    const layout = async (width) => {
      await page().evaluate((w) => { document.querySelector('.tolves-shell').style.width = `${w}px`; }, width);
      return Promise.all(parts.map(async (s) => {
        const box = await page().locator(s).boundingBox();
        return { top: box.y, middle: Math.round(box.y + box.height / 2), centre: box.x + box.width / 2 };
      }));
    };
    const narrow = await layout(767);
    assert.ok(narrow[0].top < narrow[1].top && narrow[1].top < narrow[2].top, JSON.stringify(narrow));
    for (const part of narrow) assert.ok(Math.abs(part.centre - 767 / 2) < 1, JSON.stringify(narrow));
    const wide = await layout(768);
    assert.equal(new Set(wide.map((part) => part.middle)).size, 1, JSON.stringify(wide));
  });

  test('knobs tell assistive technology their value as they move', async () => {
    await page().evaluate(() => document.activeElement?.blur());
    const at = await centre('#kTolve');
    await dragUp('#kTolve', at.height / 2); // an eighth of the range: 40 % to 65 %
    assert.deepEqual(await page().evaluate(() => ['aria-valuenow', 'aria-valuetext', 'aria-valuemin']
      .map((name) => document.getElementById('kTolve').getAttribute(name))), ['65', '65 percent', '-100']);
    await session.call(spvfd(2, 0.75));
    assert.equal(await page().getAttribute('#kOutputGain', 'aria-valuetext'), '6 dB');
    await session.call(spvfd(24, 0));
    await showTab('tab-focuseq');
    assert.equal(await page().getAttribute('#kFocusBellQ', 'aria-valuetext'), '0.5');
  });
});

describe('disabled and bypassed areas', () => {
  beforeEach(openEditor);
  afterEach(async () => {
    assert.deepEqual(session.pageErrors, []);
    await session.close();
  });

  const activeId = () => page().evaluate(() => document.activeElement?.id ?? '');

  // Whether the keyboard reaches the element: Tab through the page from its top-left corner until
  // the focus comes round again.
  async function reachableByTab(id) {
    await page().evaluate(() => document.querySelectorAll('[data-tab-visited]').forEach((e) => e.removeAttribute('data-tab-visited')));
    await page().mouse.click(2, 2);
    for (let i = 0; i < 80; i++) {
      await page().keyboard.press('Tab');
      const [current, again] = await page().evaluate(() => {
        const active = document.activeElement;
        const seen = active.dataset.tabVisited === '1';
        active.dataset.tabVisited = '1';
        return [active.id, seen];
      });
      if (current === id) return true;
      if (again) return false;
    }
    return false;
  }

  // Every way a user could reach a knob: click and type into its readout, focus it, tab to it,
  // drag and wheel the knob.
  async function tryEveryGesture(id) {
    const readout = await centre(`#${id}-val`);
    await page().mouse.click(readout.x, readout.y);
    await page().keyboard.type('5');
    await page().keyboard.press('Enter');
    await page().evaluate((r) => document.getElementById(r).focus(), `${id}-val`);
    const focused = (await activeId()) === `${id}-val`;
    await page().keyboard.type('6');
    await page().keyboard.press('Enter');
    const byTab = await reachableByTab(`${id}-val`);
    await page().evaluate(() => document.activeElement?.blur());
    await dragUp(`#${id}`, 40);
    const knob = await centre(`#${id}`);
    await page().mouse.move(knob.x, knob.y);
    await page().mouse.wheel(0, 100);
    await session.frames(2);
    return { focused, byTab, sent: await spvfui() };
  }

  test('a disabled stage shows at 40 % and takes neither clicks nor typed values, until it is enabled', async () => {
    const stage = '.tolves-knob-stage:has(#kOutputGain)';
    await page().evaluate((s) => document.querySelector(s).classList.add('disabled'), stage);
    assert.equal(await style(stage, 'opacity'), '0.4');
    const before = await page().evaluate(() => GetControlById('kOutputGain').getValue());
    assert.deepEqual(await tryEveryGesture('kOutputGain'), { focused: false, byTab: false, sent: [] });
    assert.equal(await page().evaluate(() => GetControlById('kOutputGain').getValue()), before);

    await page().evaluate((s) => document.querySelector(s).classList.remove('disabled'), stage);
    await session.frames(1);
    const enabled = await tryEveryGesture('kOutputGain');
    assert.equal(enabled.focused, true);
    assert.equal(enabled.byTab, true);
    assert.ok(enabled.sent.length > 0);
  });

  test('a disabled select cell takes no keyboard choice', async () => {
    await showTab('tab-detector');
    await page().evaluate(() => document.querySelector('.tolves-select-cell:has(#kAutoReleaseMode)').classList.add('disabled'));
    await page().evaluate(() => document.getElementById('kAutoReleaseMode').focus());
    await page().keyboard.press('ArrowUp');
    assert.equal(await page().evaluate(() => document.activeElement.id), '');
    assert.deepEqual(await spvfui(), []);
  });

  test('while bypassed the controls rest and grey out, LOAD and SAVE keep their colour and respond', async () => {
    await page().evaluate(() => document.body.classList.add('bypass-on'));
    await showTab('tab-drive');
    await page().click('#kAutoOutput', { force: true });
    await page().click('label[for="kTolveDriveMode-2"]', { force: true });
    await dragUp('#kUpperGainLimit', 30);
    assert.deepEqual(await tryEveryGesture('kTolve'), { focused: false, byTab: false, sent: [] });
    assert.equal(await style('.tolves-core', 'filter'), 'grayscale(1)');
    assert.equal(await style('#kTolve', 'opacity'), '0.55');

    for (const button of ['#open-preset-modal', '#open-save-modal']) {
      assert.equal(await style(button, 'background-color'), kYellow);
      assert.equal(await style(button, 'filter'), 'none');
      const at = await centre(button);
      assert.equal(await page().evaluate(([x, y, b]) => document.elementFromPoint(x, y).closest(b) !== null,
        [at.x, at.y, button]), true, `${button} is reachable`);
    }
    await shoot('editor-dark-bypassed');
  });
});

describe('dialogs and motion', () => {
  beforeEach(openEditor);
  afterEach(() => session.close());

  for (const id of ['aboutModal', 'presetModal', 'savePresetModal']) {
    test(`${id} is at most 80 % of a 1024 px window wide`, async () => {
      await page().evaluate((modal) => bootstrap.Modal.getOrCreateInstance(document.getElementById(modal)).show(), id);
      await session.runFor(kFadeMs);
      const width = (await page().locator(`#${id} .modal-dialog`).boundingBox()).width;
      assert.ok(Math.abs(width - 819.2) < 0.5, `${width}`);
      await page().click(`#${id} .btn-close`);
      await session.runFor(kFadeMs);
      assert.equal(await page().locator(`#${id}`).isVisible(), false);
    });
  }

  test('the preset name stays selectable while the rest of the page is not', async () => {
    assert.equal(await style('#savePresetNameInput', 'user-select'), 'text');
    assert.equal(await style('#kTolve-val', 'user-select'), 'text');
    assert.equal(await style('.tolves-core__limit-label', 'user-select'), 'none');
  });

  test('with reduced motion asked for, a switch moves its thumb without animation', async () => {
    const thumb = '#kDelta .tolves-switch__thumb';
    assert.notEqual(await style(thumb, 'transition-duration'), '0s');
    await page().emulateMedia({ reducedMotion: 'reduce' });
    assert.equal(await style(thumb, 'transition-duration'), '0s');
    await page().click('#kDelta');
    assert.equal(await style(thumb, 'transform'), 'none');
  });
});
