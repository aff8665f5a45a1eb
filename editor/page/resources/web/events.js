// The page's side of the plug-in's arbitrary messages, the UI mode and the About box, the resize
// handle, and the scaling of the fixed-size design to the window.

const kMsgResize = -99;
const kMsgPlugInfo = -2;
const kMsgJSON = -1;
const kMsgUIReady = 8;
const kMsgLoadPreset = 9;
const kMsgSavePreset = 10;
const kMsgGetPresetList = 11;
const kMsgPresetAck = 12;
const kMsgSetBypass = 13;
const kMsgBypassState = 14;
const kMsgPreferences = 999;

const kDesignWidth = 1024;
const kDesignHeight = 768;

const kUIModeLight = 1;
const kUIModeDark = 2;
const kDarkSchemeQuery = '(prefers-color-scheme: dark)';

const kFactoryGroupLabel = '\u2500\u2500 Factory Presets \u2500\u2500';
const kUserGroupLabel = '\u2500\u2500 User Presets \u2500\u2500';
const kResetPresetName = 'Init';

// Below this screen height the editor asks for its design size once at start-up.
const kSmallScreenHeight = 900;
const kResizeHandleId = 'tolves-resize-handle';
const kResizeHandleStyle =
  'position:absolute;right:0;bottom:0;width:48px;height:48px;box-sizing:border-box;' +
  'border-style:none solid solid none;border-width:8px;border-color:rgb(255,205,67);' +
  'z-index:1001;cursor:nwse-resize;';
const kAboutPlaceholders = [
  ['{plugInfo.version}', 'version'],
  ['{plugInfo.buildDate}', 'buildDate'],
  ['{plugInfo.copyright}', 'copyright'],
];

document.plugInfo = { dark: 0 };

// The plug-in's texts are UTF-8 inside base64; null when the text is neither.
function decodeMessageText(base64) {
  try {
    return textFromBase64(String(base64 ?? ''));
  } catch (_) {
    return null;
  }
}

function parseMessageDocument(base64) {
  const text = decodeMessageText(base64);
  if (text === null) throw new Error('the message is not base64 of UTF-8 text');
  return JSON.parse(text);
}

function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function OnArbitraryMessage(msgTag, msgVal) {
  switch (Number(msgTag)) {
    case kMsgPlugInfo: return receivePlugInfo(msgVal);
    case kMsgJSON: return receiveJsonDocument(msgVal);
    case kMsgGetPresetList: return receivePresetList(msgVal);
    case kMsgBypassState: return receiveBypassState(msgVal);
    default: return undefined;
  }
}

window.addEventListener('ArbitraryMessage', (event) => OnArbitraryMessage(event.detail?.tag, event.detail?.value));

function receivePlugInfo(msgVal) {
  let info;
  try {
    info = parseMessageDocument(msgVal);
    if (!isPlainObject(info)) throw new Error('the plug-in information is not an object');
  } catch (error) {
    console.error('plugInfo parse error:', error);
    return;
  }
  document.plugInfo = info;
  fillAboutBox(info);
  if (Object.hasOwn(info, 'dark')) handleUIModeChange(info.dark);
}

function receiveJsonDocument(msgVal) {
  // The bridge has decoded this very message; its document is reused.
  const received = documentFromBase64(msgVal);
  if (received === undefined) {
    console.error('SAMFD -1 parse error:', new Error('the message is not base64 of JSON text'));
    return;
  }
  if (!isPlainObject(received)) return;
  if (received.id === 'meters' && typeof window.renderMeters === 'function') window.renderMeters(received);
  else if (received.id === 'waveform' && typeof window.pushScopeData === 'function') window.pushScopeData(received);
}

function receivePresetList(msgVal) {
  let list;
  try {
    list = parseMessageDocument(msgVal);
  } catch (error) {
    console.error('SAMFD 11 (preset list) parse error:', error);
    return;
  }
  rebuildPresetList(isPlainObject(list) ? list : {});
}

function receiveBypassState(msgVal) {
  const text = decodeMessageText(msgVal) ?? '';
  const bypassed = text.length > 0 && text[0] === '1';
  window.tolvesBypassed = bypassed;
  if (typeof window.setBypassState === 'function') window.setBypassState(bypassed);
}

// ---- About box and UI mode ----

// The placeholders are replaced inside the text nodes, so nothing the plug-in sends is read as
// markup and the box's elements (the UI-mode select and its handlers) stay as they are.
function fillAboutBox(info) {
  const box = document.getElementById('aboutModal');
  if (!box) return;
  for (const [placeholder, key] of kAboutPlaceholders) {
    const value = info[key] === undefined || info[key] === null ? '' : String(info[key]);
    const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const at = node.data.indexOf(placeholder);
      if (at === -1) continue;
      node.data = node.data.slice(0, at) + value + node.data.slice(at + placeholder.length);
      break;
    }
  }
}

function systemPrefersDark() {
  return typeof window.matchMedia === 'function' && window.matchMedia(kDarkSchemeQuery).matches;
}

function handleUIModeChange(mode) {
  let theme;
  if (mode == kUIModeLight) theme = 'light';
  else if (mode == kUIModeDark) theme = 'dark';
  else theme = systemPrefersDark() ? 'dark' : 'light';
  document.documentElement.setAttribute('data-bs-theme', theme);
}

function setupAboutModalThemeSelect() {
  const box = document.getElementById('aboutModal');
  if (!box) return;
  if (typeof window.matchMedia === 'function') {
    window.matchMedia(kDarkSchemeQuery).addEventListener('change', () => handleUIModeChange(document.plugInfo.dark));
  }
  const select = document.getElementById('dark');
  if (!select) return;
  const onModeChosen = () => {
    const value = String(select.value);
    handleUIModeChange(value);
    document.plugInfo.dark = value;
    SAMFUI(kMsgPreferences, -1, JSON.stringify({ dark: value }));
  };
  // Listening only while the box is open, and only after it shows the stored mode, so opening
  // it never sends anything and at most one listener exists.
  box.addEventListener('shown.bs.modal', () => {
    select.removeEventListener('change', onModeChosen);
    select.value = String(document.plugInfo.dark);
    select.addEventListener('change', onModeChosen);
  });
  box.addEventListener('hidden.bs.modal', () => select.removeEventListener('change', onModeChosen));
}

// ---- Preset list ----

function presetGroup(label, names, selected) {
  const group = document.createElement('optgroup');
  group.label = label;
  for (const name of names) {
    const text = String(name);
    group.appendChild(new Option(text, text, false, text === selected));
  }
  return group;
}

function rebuildPresetList(list) {
  const select = document.getElementById('presetList');
  if (!select) return;
  const factory = Array.isArray(list.factory) ? list.factory : [];
  const user = Array.isArray(list.user) ? list.user : [];
  const selected = typeof list.selected === 'string' && list.selected !== '' ? list.selected : kResetPresetName;
  window.tolvesSelectedPreset = selected;
  select.replaceChildren(presetGroup(kFactoryGroupLabel, factory, selected));
  if (user.length > 0) select.appendChild(presetGroup(kUserGroupLabel, user, selected));
  const matched = Array.from(select.options).some((option) => option.value === selected);
  if (!matched && select.options.length > 0) select.selectedIndex = 0;
}

// ---- Resize handle ----

function isIOSLikePlatform() {
  const agent = navigator.userAgent || '';
  if (/iPad|iPhone|iPod/.test(agent) || agent.includes('iOS')) return true;
  return navigator.platform === 'MacIntel' && navigator.maxTouchPoints > 1;
}

function setupResizeHandle() {
  if (isIOSLikePlatform()) return;
  const root = document.documentElement;
  let width = root.clientWidth;
  let height = root.clientHeight;
  // A view not laid out yet reports 0 x 0; the design size keeps the ratio and the limits usable.
  if (!(width > 0 && height > 0)) {
    width = kDesignWidth;
    height = kDesignHeight;
  }
  document.uiratio = width / height;
  document.uiminwidth = width / 2;
  document.uimaxwidth = width * 2;

  const handle = document.createElement('div');
  handle.id = kResizeHandleId;
  handle.style.cssText = kResizeHandleStyle;
  document.body.appendChild(handle);

  let dragging = false;
  handle.addEventListener('mousedown', (event) => {
    event.preventDefault();
    dragging = true;
  });
  window.addEventListener('mouseup', () => { dragging = false; });
  window.addEventListener('mousemove', (event) => {
    if (!dragging) return;
    // A button released outside the window never reports its mouse-up here.
    if ((event.buttons & 1) === 0) {
      dragging = false;
      return;
    }
    const x = Math.min(document.uimaxwidth, Math.max(document.uiminwidth, event.clientX));
    SAMFUI(kMsgResize, -1, JSON.stringify({ x, y: x / document.uiratio }));
  });

  const screenHeight = window.screen ? window.screen.height : 0;
  if (screenHeight > 0 && screenHeight < kSmallScreenHeight) {
    SAMFUI(kMsgResize, -1, JSON.stringify({ x: kDesignWidth, y: kDesignHeight }));
  }
}

// ---- Scaling ----

function shellElement() {
  return document.querySelector('.tolves-shell');
}

function setupScaleWrapper() {
  const shell = shellElement();
  if (!shell) return;
  shell.style.width = kDesignWidth + 'px';
  shell.style.height = kDesignHeight + 'px';
  shell.style.flexShrink = '0';
  if (document.getElementById('tolves-scale-wrapper')) return;
  const wrapper = document.createElement('div');
  wrapper.id = 'tolves-scale-wrapper';
  wrapper.style.cssText = 'position:fixed;inset:0;overflow:hidden;background:transparent;display:flex;' +
    'align-items:flex-start;justify-content:flex-start;';
  shell.parentNode.insertBefore(wrapper, shell);
  wrapper.appendChild(shell);
}

function applyScale() {
  const shell = shellElement();
  if (!shell) return;
  const scale = Math.min(window.innerWidth / kDesignWidth, window.innerHeight / kDesignHeight);
  shell.style.transformOrigin = 'top left';
  shell.style.transform = 'scale(' + scale + ')';
}

function setupResizeScaling() {
  setupScaleWrapper();
  applyScale();
  let pending = 0;
  window.addEventListener('resize', () => {
    if (pending) cancelAnimationFrame(pending);
    pending = requestAnimationFrame(() => {
      pending = 0;
      applyScale();
    });
  });
}

document.addEventListener('DOMContentLoaded', () => {
  setupAboutModalThemeSelect();
  SAMFUI(kMsgUIReady, 0, 'READY');
  setupResizeHandle();
  setupResizeScaling();
});
