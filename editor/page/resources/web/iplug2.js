// The page's end of the editor protocol: receivers the plug-in calls, senders that post to the
// plug-in, and the registry that builds the controls and routes parameter values to them.

// Web views without ResizeObserver get one that polls the observed elements' offset sizes.
(function installResizeObserverFallback() {
  if (typeof window.ResizeObserver === 'function') return;
  const kPollIntervalMs = 200;

  window.ResizeObserver = class {
    constructor(callback) {
      this._callback = callback;
      this._sizes = new Map();
      this._timer = null;
    }

    observe(element) {
      if (!element || this._sizes.has(element)) return;
      this._sizes.set(element, { width: element.offsetWidth, height: element.offsetHeight });
      if (this._timer === null) this._timer = setInterval(() => this._check(false), kPollIntervalMs);
      this._check(true);
    }

    unobserve(element) {
      this._sizes.delete(element);
      if (this._sizes.size === 0) this._stop();
    }

    disconnect() {
      this._sizes.clear();
      this._stop();
    }

    _stop() {
      if (this._timer === null) return;
      clearInterval(this._timer);
      this._timer = null;
    }

    _check(force) {
      const entries = [];
      for (const [target, last] of this._sizes) {
        const width = target.offsetWidth;
        const height = target.offsetHeight;
        if (!force && width === last.width && height === last.height) continue;
        this._sizes.set(target, { width, height });
        const contentRect = { width, height, top: 0, left: 0, bottom: height, right: width, x: 0, y: 0 };
        entries.push({ target, contentRect });
      }
      if (entries.length > 0) this._callback(entries, this);
    }
  };
})();

const DEBUG = false;

function debugLog(...args) {
  try {
    if (window.__DEBUG || DEBUG) console.log(...args);
  } catch (_) {
    // Logging must never break the page.
  }
}

// Page-global state, shared with the widget and behaviour scripts.
var parameters = [];
var controls = [];
var paramQueue = [];
var eventQueue = [];
var setupReady = false;

// Text crosses the boundary as UTF-8 inside base64, in both directions.
function base64FromText(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (let i = 0; i < bytes.length; i++) binary += String.fromCharCode(bytes[i]);
  return btoa(binary);
}

function textFromBase64(base64) {
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
}

// The decoded JSON document, or undefined when the text is not base64 of UTF-8 JSON (a document
// may itself be null, which parses). The last one is kept: the behaviour scripts read the message
// that the bridge has just read, and a waveform document is 140 KB of base64 twenty times a
// second. Its readers do not change it.
let lastDecodedText = null;
let lastDecodedDocument;

function documentFromBase64(base64) {
  const text = String(base64);
  if (text === lastDecodedText) return lastDecodedDocument;
  let decoded;
  try {
    decoded = JSON.parse(textFromBase64(text));
  } catch (_) {
    decoded = undefined;
  }
  lastDecodedText = text;
  lastDecodedDocument = decoded;
  return decoded;
}

// ---- Senders ----

function postToPlugin(message) {
  // The web view defines IPlugSendMsg; an ordinary browser does not, and then nothing is sent.
  if (typeof IPlugSendMsg !== 'function') return;
  IPlugSendMsg(message);
}

function SPVFUI(paramIdx, value) {
  postToPlugin({ msg: 'SPVFUI', paramIdx, value });
}

function SAMFUI(msgTag, ctrlTag = -1, data = 0) {
  postToPlugin({ msg: 'SAMFUI', msgTag, ctrlTag, data: base64FromText(String(data)) });
}

function CTXMFUI(paramIdx, x, y, dpr, ctrlTag = -1) {
  postToPlugin({ msg: 'CTXMFUI', paramIdx, x, y, dpr, ctrlTag });
}

function EPCFUI(paramIdx) {
  postToPlugin({ msg: 'EPCFUI', paramIdx });
}

function SMMFUI(statusByte, dataByte1, dataByte2) {
  postToPlugin({ msg: 'SMMFUI', statusByte, dataByte1, dataByte2 });
}

function SSMFUI(data = 0) {
  postToPlugin({ msg: 'SSMFUI', data });
}

// ---- Receivers ----

function dispatchOrQueue(event) {
  if (setupReady) window.dispatchEvent(event);
  else eventQueue.push(event);
}

function SPVFD(paramIdx, value) {
  // Called through the global name so that wrappers installed later see every value.
  if (setupReady) window.OnParamChange(paramIdx, value);
  else paramQueue.push([paramIdx, value]);
}

function SCVFD(ctrlTag, value) {
  console.log('[SCVFD] ctrlTag=' + ctrlTag + ' val=' + value);
  dispatchOrQueue(new CustomEvent('ControlChange', { detail: { tag: ctrlTag, value } }));
}

function SCMFD(ctrlTag, msgTag, msgSize, msg) {
  if (Number(msgTag) !== -1) return;
  SetupControls();
  const descriptor = documentFromBase64(msg);
  debugLog('SCMFD', ctrlTag, msgSize, descriptor);
  applyParameterDescriptor(descriptor);
}

function SAMFD(msgTag, msgSize, msg) {
  const data = documentFromBase64(msg);
  debugLog('SAMFD', msgTag, msgSize, data);
  if (data !== null && typeof data === 'object' && data.id === 'params') {
    SetupControls();
    if (Array.isArray(data.params)) data.params.forEach(applyParameterDescriptor);
    setupReady = true;
    releaseQueues();
  }
  dispatchOrQueue(new CustomEvent('ArbitraryMessage', { detail: { tag: msgTag, value: msg } }));
}

function SMMFD(statusByte, dataByte1, dataByte2) {
  debugLog('SMMFD', statusByte, dataByte1, dataByte2);
}

function SSMFD(offset, size, msg) {
  debugLog('SSMFD', offset, size, msg);
}

function applyParameterDescriptor(descriptor) {
  if (descriptor === null || typeof descriptor !== 'object') return;
  parameters.push(descriptor);
  for (const control of GetControlByParamId(descriptor.id)) control.setParamData(descriptor);
}

function releaseQueues() {
  const values = paramQueue.splice(0);
  for (const [paramIdx, value] of values) window.OnParamChange(paramIdx, value);
  const events = eventQueue.splice(0);
  for (const event of events) window.dispatchEvent(event);
}

// ---- Registry ----

function SetupControls() {
  if (controls.length > 0) return;
  document.querySelectorAll('[data-messageid]').forEach(createDisplayControl);
  document.querySelectorAll('[data-paramid]').forEach(createParameterControl);
  window.dispatchEvent(new CustomEvent('ControlSetup'));
}

function createDisplayControl(element) {
  const data = element.dataset;
  const messageId = data.messageid;
  switch (data.controltype) {
    case 'segment-meter':
      AddControl(new iSegmentMeter({
        id: element.id, minVal: data.minval, maxVal: data.maxval, zeroVal: data.zeroval,
        decayTime: data.decaytime, peakHold: data.peakhold, nrSegments: data.nrsegments, messageId,
      }));
      break;
    case 'vumeter':
      AddControl(new iNeedleVUMeter({
        id: element.id, ticks: data.ticks, shape: data.shape, redifabove: data.redifabove, messageId,
      }));
      break;
    case 'oscilloscope':
      try {
        const scope = new MultiOscilloscope({
          id: element.id, duration: data.duration, sampleRate: data.samplerate, axisColor: data.gridcolor, messageId,
        });
        if (!Array.isArray(document.oscilloscopes)) document.oscilloscopes = [];
        document.oscilloscopes.push(scope);
        AddControl(scope);
      } catch (error) {
        console.error('Failed to initialize oscilloscope', error);
      }
      break;
    default:
      break;
  }
}

const kParameterControlClasses = {
  'knob': (id, paramData) => new iRotatingKnob({ id, inputValueId: id + '-val', paramData }),
  'vertical-fader': (id, paramData) => new iVerticalFader({ id, inputValueId: id + '-val', paramData }),
  'switch': (id, paramData) => new iSwitch({ id, paramData }),
  'radio': (id, paramData) => new iRadio({ id, paramData }),
  'select': (id, paramData) => new iSelect({ id, paramData }),
  'draggable-input': (id, paramData) => new iDraggableInput({ id, paramData }),
};

function createParameterControl(element) {
  const type = element.dataset.controltype;
  if (!Object.hasOwn(kParameterControlClasses, type)) return;
  const paramData = {
    id: element.getAttribute('data-paramid'),
    min: element.getAttribute('data-min'),
    max: element.getAttribute('data-max'),
    default: element.getAttribute('data-default'),
    step: element.getAttribute('data-step'),
    displayType: element.getAttribute('data-displaytype'),
    label: element.getAttribute('data-label'),
  };
  AddControl(kParameterControlClasses[type](element.id, paramData));
}

function AddControl(candidate) {
  if (!candidate || typeof candidate.getDomElement !== 'function') return;
  const identity = (control) => ({
    paramIdx: typeof control.getParamIdx === 'function' ? control.getParamIdx() : null,
    messageId: typeof control.getMessageIdx === 'function' ? control.getMessageIdx() : null,
    className: control.constructor.name,
  });
  const element = candidate.getDomElement();
  const domId = element ? element.id : undefined;
  const wanted = identity(candidate);
  for (const control of controls) {
    if (control === candidate) return;
    if (typeof control.getDomElement !== 'function') continue;
    const other = control.getDomElement();
    if (!other || other.id !== domId) continue;
    const found = identity(control);
    if (found.paramIdx === wanted.paramIdx && found.messageId === wanted.messageId &&
        found.className === wanted.className) return;
  }
  controls.push(candidate);
}

function GetParameterInfo(paramIdx) {
  return parameters.find((descriptor) => descriptor.id == paramIdx) ?? null;
}

function GetControlByParamId(id) {
  return controls.filter((control) => typeof control.getParamIdx === 'function' && control.getParamIdx() == id);
}

function GetControlById(id) {
  const found = controls.filter((control) => {
    const element = typeof control.getDomElement === 'function' ? control.getDomElement() : null;
    return element !== null && element !== undefined && element.id === id;
  });
  if (found.length === 0) return null;
  return found.length === 1 ? found[0] : found;
}

function GetControlByMessageId(id) {
  return controls.filter((control) => typeof control.getMessageIdx === 'function' && control.getMessageIdx() == id);
}

// A value from the plug-in moves the controls without echoing it back; a control being dragged
// ignores the plug-in until it is released.
function OnParamChange(paramIdx, value) {
  for (const control of GetControlByParamId(paramIdx)) {
    if (control.isCaptured()) continue;
    control.setInformHostOfParamChange(false);
    try {
      control.setValue(value);
      control.getDomElement()?.dispatchEvent(new Event('change', { bubbles: true }));
    } finally {
      control.setInformHostOfParamChange(true);
    }
  }
}

// ---- Ready message and parameter context menu ----

(function announceWhenLoaded() {
  const sendReady = () => postToPlugin({ msg: 'JSREADY' });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', sendReady);
  else sendReady();
})();

// The parameter under a right click, or -1 when there is none or the area opts out.
function contextMenuParamIdx(target) {
  for (let node = target; node && node !== document; node = node.parentNode) {
    if (node.nodeType !== Node.ELEMENT_NODE) continue;
    if (node.getAttribute('data-vst3-contextmenu') === '0') return -1;
    if (node._iControlInstance) return node._iControlInstance.getParamIdx();
    if (node.hasAttribute('data-paramid')) return parseInt(node.getAttribute('data-paramid'), 10);
  }
  return -1;
}

document.addEventListener('contextmenu', (event) => {
  const paramIdx = contextMenuParamIdx(event.target);
  if (!(paramIdx >= 0)) return;
  event.preventDefault();
  const page = document.documentElement.getBoundingClientRect();
  CTXMFUI(paramIdx, event.clientX - page.left, event.clientY - page.top, window.devicePixelRatio || 1);
});
