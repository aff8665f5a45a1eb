// Scrolling multi-trace oscilloscope. Every trace is reduced to one maximum/minimum pair per CSS
// pixel column and scrolls from right to left with the monotonic clock. The first snapshot after
// set-up or a resize fills the whole display; each later snapshot feeds only its new points into
// a queue per trace, which the animation frames drain, so the picture moves at the display's
// frame rate between documents.

const kMultiOscDefaultSampleRate = 48000;
const kMultiOscDefaultDuration = 5.0;
const kMultiOscDefaultColumns = 800;
const kMultiOscDefaultAxisColor = 'rgba(255, 255, 255, 0.4)';
const kMultiOscDefaultBackground = 'rgba(10, 10, 12, 0.9)';
const kMultiOscFallbackFrameMs = 16;
const kMultiOscBytesPerFloat = 4;
const kMultiOscMsPerSecond = 1000;
// A "line" or "envelope" column with a bound beyond this is a gap; a "line" column without any
// usable point holds the silence value, so it is a gap too.
const kMultiOscGapLimit = 60;
const kMultiOscLineSilence = -200;
const kMultiOscAutoScaleFloor = 0.0001;
const kMultiOscAutoScaleTarget = 0.95;
const kMultiOscAutoScaleMaxFactor = 4.0;
const kMultiOscOpaqueAlpha = 0.9999;
// Payload channels register themselves only up to this many traces, so a malformed layout
// cannot make the page allocate and draw without bound.
const kMultiOscMaxAutoTraces = 16;
// The pace of the documents is the mean interval between the pushes of the last second. A queue
// that holds more than this many documents' worth of columns lags behind the feed for good (the
// frames scroll at the feed's own rate), so its oldest columns are dropped down to one document.
const kMultiOscPaceWindowMs = 1000;
const kMultiOscPaceMaxPushes = 64;
const kMultiOscQueueMaxDocuments = 2;
const kMultiOscPalette = [
  '#43CDFF', '#FFCD43', '#9CDB7A', '#D587E5', '#FF8A5C', '#5CC5FF', '#FFD23F', '#A1FF8A', '#FF6BB5', '#B0B0B0',
];
const kMultiOscRenderStyles = ['bar', 'line', 'envelope'];
const kMultiOscTraceDefaults = { color: '#FFFFFF', lineWidth: 1.5, gain: 1.0, offset: 0.0, zIndex: 0 };
const kMultiOscGridColors = {
  lineColor: 'rgba(255,255,255,0.20)',
  centerColor: 'rgba(255,255,255,0.45)',
  textColor: 'rgba(255,255,255,0.55)',
};
const kMultiOscGridMargin = { left: 36, right: 16, top: 14, bottom: 14 };
const kMultiOscGridRows = 5;
const kMultiOscGridColumns = 4;
const kMultiOscGridFont = '11px Arial';
const kMultiOscGridLabelGap = { value: 4, time: 2 };
const kMultiOscGridCentreEpsilon = 0.000001;
const kMultiOscGridWidths = { centre: 1, line: 0.5 };

// A number from an option or a data attribute (numbers and numeric texts), else the fallback.
function multiOscNumber(value, fallback) {
  if (typeof value !== 'number' && (typeof value !== 'string' || value.trim() === '')) return fallback;
  const number = Number(value);
  return Number.isFinite(number) ? number : fallback;
}

// A finite number above 0, else null: rates and durations divide, so nothing else may enter.
function multiOscPositive(value) {
  const number = multiOscNumber(value, NaN);
  return number > 0 ? number : null;
}

function multiOscIsFinite(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

// The monotonic clock: wall-clock jumps must neither stop nor flood the scroll.
function multiOscNow() {
  return performance.now();
}

function multiOscDevicePixelRatio() {
  const ratio = Number(window.devicePixelRatio);
  return Number.isFinite(ratio) && ratio > 0 ? ratio : 1;
}

function multiOscClampByte(value) {
  return Math.min(255, Math.max(0, Math.round(value)));
}

// Red, green and blue of "#rgb", "#rrggbb", "rgb(...)" and "rgba(...)" texts, else null.
function multiOscParseRgb(color) {
  const text = String(color).trim();
  const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(text);
  if (hex) {
    const digits = hex[1].length === 3 ? hex[1].replace(/./g, '$&$&') : hex[1];
    return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16));
  }
  const functional = /^rgba?\(\s*([\d.]+)\s*[\s,]\s*([\d.]+)\s*[\s,]\s*([\d.]+)/i.exec(text);
  return functional ? functional.slice(1, 4).map((part) => multiOscClampByte(Number(part))) : null;
}

// Any other colour text, painted into one pixel and read back; null when the browser refuses it.
function multiOscRasterRgb(color) {
  try {
    const context = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
    if (!context) return null;
    // An invalid colour leaves the previous fill style in place: two different ones tell.
    context.fillStyle = '#000000';
    context.fillStyle = color;
    const first = context.fillStyle;
    context.fillStyle = '#ffffff';
    context.fillStyle = color;
    if (context.fillStyle !== first) return null;
    context.canvas.width = 1;
    context.canvas.height = 1;
    context.fillStyle = color;
    context.fillRect(0, 0, 1, 1);
    const pixel = context.getImageData(0, 0, 1, 1).data;
    return [pixel[0], pixel[1], pixel[2]];
  } catch {
    return null;
  }
}

function multiOscColorWithAlpha(color, alpha) {
  if (!(alpha < kMultiOscOpaqueAlpha)) return color;
  const rgb = multiOscParseRgb(color) ?? multiOscRasterRgb(color);
  return rgb ? `rgba(${rgb[0]},${rgb[1]},${rgb[2]},${alpha})` : color;
}

function multiOscTimeLabel(seconds) {
  if (seconds === 0) return 'now';
  if (seconds < 1) return '-' + Math.round(seconds * kMultiOscMsPerSecond) + 'ms';
  return '-' + seconds.toFixed(2) + 's';
}

function multiOscIsEmpty(max, min) {
  return max === 0 && min === 0;
}

function multiOscIsGap(max, min) {
  return Math.abs(max) > kMultiOscGapLimit || Math.abs(min) > kMultiOscGapLimit;
}

// A copy of the buffer at a new length that keeps the newest (right-most) columns.
function multiOscKeepNewest(buffer, length) {
  const resized = new Float32Array(length);
  const kept = Math.min(length, buffer.length);
  resized.set(buffer.subarray(buffer.length - kept), length - kept);
  return resized;
}

class MultiOscilloscope {
  constructor(options = {}) {
    this.minY = multiOscNumber(options.minY, -1.0);
    this.maxY = multiOscNumber(options.maxY, 1.0);
    this.axisColor = options.axisColor || kMultiOscDefaultAxisColor;
    this._rate = multiOscPositive(options.sampleRate) ?? kMultiOscDefaultSampleRate;
    this._seconds = multiOscPositive(options.duration) ?? kMultiOscDefaultDuration;
    this._bufferSize = Math.floor(multiOscNumber(options.bufferSize ?? options.W, kMultiOscDefaultColumns));
    this._channelMap = new Map();
    this._traceDrawOrder = [];
    this._grid = null;
    this._layoutFilter = null;
    this._messageId = options.messageId;
    this._dpr = 1;
    this._deviceRatio = 1;
    this._registrations = 0;
    this._autoWarned = new Set();
    this._capWarned = false;
    this._pushWarned = false;
    this._frameFailing = false;
    this._decodeBytes = null;
    this._decodeFloats = null;
    this._derived = null;
    this._restart();

    this._element = null;
    this._canvas = null;
    this._backCanvas = null;
    this._ctx = null;
    this._backCtx = null;
    if (options.id === undefined || options.id === null) return;
    this._element = document.getElementById(options.id);
    if (!this._element) throw new Error('[MultiOsc] no DOM element with id=' + JSON.stringify(String(options.id)));
    this._setUp();
  }

  // Points per second of the pushed data; only finite rates above 0 are taken.
  get _sampleRate() {
    return this._rate;
  }

  set _sampleRate(value) {
    this._rate = multiOscPositive(value) ?? this._rate;
  }

  // Seconds that the display's width represents; only finite durations above 0 are taken.
  get _duration() {
    return this._seconds;
  }

  set _duration(value) {
    this._seconds = multiOscPositive(value) ?? this._seconds;
  }

  _setUp() {
    const element = this._element;
    element.style.position = 'relative';
    element.style.overflow = 'hidden';
    if (element.dataset.background) element.style.background = element.dataset.background;

    this._canvas = document.createElement('canvas');
    this._canvas.style.cssText =
      'position: absolute; left: 0; top: 0; width: 100%; height: 100%; display: block; pointer-events: none;';
    this._backCanvas = document.createElement('canvas');
    this._backCanvas.style.cssText = 'display: none; pointer-events: none;';
    element.append(this._canvas, this._backCanvas);
    this._ctx = this._canvas.getContext('2d');
    this._backCtx = this._backCanvas.getContext('2d');

    this._resize();
    if (typeof ResizeObserver === 'function') {
      this._sizeObserver = new ResizeObserver(() => this._resize());
      this._sizeObserver.observe(element);
    }
    this._startAnimation();
  }

  _startAnimation() {
    const request = typeof window.requestAnimationFrame === 'function'
      ? (callback) => window.requestAnimationFrame(callback)
      : (callback) => setTimeout(callback, kMultiOscFallbackFrameMs);
    const frame = () => {
      request(frame);
      this._runFrame(multiOscNow());
    };
    request(frame);
  }

  // One error is reported per run of failing frames: a fault that repeats every frame would
  // otherwise flood the console sixty times a second.
  _runFrame(now) {
    try {
      if (this._pixelRatio() !== this._dpr) this._resize();
      this._scroll(now);
      this.draw();
      this._frameFailing = false;
    } catch (error) {
      if (!this._frameFailing) console.error('[MultiOsc]', error);
      this._frameFailing = true;
    }
  }

  _columnCount() {
    return this._bufferSize > 0 ? this._bufferSize : kMultiOscDefaultColumns;
  }

  // Forgets queues, fractions and the scroll phase; the next push seeds the display.
  _restart() {
    for (const trace of this._channelMap.values()) {
      trace.queue.length = 0;
      trace.fracAccum = 0;
    }
    this._scrollAccum = 0;
    this._lastScrollTime = null;
    this._hasScopeSnapshot = false;
    this._lastScopeSnapshotMs = null;
    this._scopeSampleAccum = 0;
    this._pushTimes = [];
  }

  // Screen pixels per CSS pixel of the canvas: the device pixel ratio times the scale that the
  // page applies to it (the editor is laid out at one size and scaled to the window). A backing
  // store of that many pixels is shown one to one, so text and thin lines keep every stroke.
  _pixelRatio() {
    const dpr = multiOscDevicePixelRatio();
    const canvas = this._canvas;
    const layoutWidth = canvas ? canvas.clientWidth : 0;
    if (!(layoutWidth > 0)) return dpr;
    const scale = canvas.getBoundingClientRect().width / layoutWidth;
    return Number.isFinite(scale) && scale > 0 ? dpr * scale : dpr;
  }

  _resize() {
    const canvas = this._canvas;
    if (!canvas) return;
    const cssWidth = canvas.clientWidth;
    const cssHeight = canvas.clientHeight;
    if (!(cssWidth > 0 && cssHeight > 0)) return;
    const deviceRatio = multiOscDevicePixelRatio();
    const ratio = this._pixelRatio();
    // A pixel for every screen pixel the canvas covers: its shown size, which the page's scale
    // leaves fractional, times the device ratio. The layout sizes are whole pixels, so a size
    // scaled up from them can be off by more than one pixel.
    const shown = canvas.getBoundingClientRect();
    const pixelWidth = Math.round(shown.width * deviceRatio);
    const pixelHeight = Math.round(shown.height * deviceRatio);
    if (pixelWidth === canvas.width && pixelHeight === canvas.height && ratio === this._dpr &&
        cssWidth === this._bufferSize) {
      return;
    }
    for (const target of [canvas, this._backCanvas]) {
      target.width = pixelWidth;
      target.height = pixelHeight;
    }
    this._dpr = ratio;
    // A new scale of the page only changes the backing store; the columns and what they hold stay.
    const restart = cssWidth !== this._bufferSize || deviceRatio !== this._deviceRatio;
    this._deviceRatio = deviceRatio;
    if (cssWidth !== this._bufferSize) {
      this._bufferSize = cssWidth;
      for (const trace of this._channelMap.values()) {
        trace.maxBuffer = multiOscKeepNewest(trace.maxBuffer, cssWidth);
        trace.minBuffer = multiOscKeepNewest(trace.minBuffer, cssWidth);
      }
    }
    if (restart) this._restart();
  }

  // ---- traces -------------------------------------------------------------------------------

  addTrace(id, options = {}) {
    if (typeof id !== 'string' || id === '') throw new Error('[MultiOsc] addTrace: id must be a non-empty string');
    let trace = this._channelMap.get(id);
    const isNew = !trace;
    if (isNew) {
      const columns = this._columnCount();
      trace = {
        id, ...kMultiOscTraceDefaults, _visible: true, _renderStyle: 'bar', _alpha: 1.0,
        yMin: this.minY, yMax: this.maxY, _autoScale: true, sources: null,
        maxBuffer: new Float32Array(columns), minBuffer: new Float32Array(columns),
        queue: [], fracAccum: 0, samples: null,
        _points: null, _registration: this._registrations++, _drawColor: kMultiOscTraceDefaults.color,
      };
      this._channelMap.set(id, trace);
    }
    const zIndex = trace.zIndex;
    this._applyTraceOptions(trace, options ?? {});
    if (isNew || trace.zIndex !== zIndex) this._sortDrawOrder();
    return trace;
  }

  _applyTraceOptions(trace, options) {
    if (options.color !== undefined && options.color !== null) trace.color = String(options.color);
    for (const key of ['lineWidth', 'gain', 'offset', 'zIndex']) {
      if (multiOscIsFinite(options[key])) trace[key] = options[key];
    }
    if (options.visible !== undefined) trace._visible = Boolean(options.visible);
    if (kMultiOscRenderStyles.includes(options.renderStyle)) trace._renderStyle = options.renderStyle;
    if (multiOscIsFinite(options.alpha)) trace._alpha = Math.min(1, Math.max(0, options.alpha));
    const range = options.yRange;
    if (Array.isArray(range) && multiOscIsFinite(range[0]) && multiOscIsFinite(range[1]) && range[1] > range[0]) {
      trace.yMin = range[0];
      trace.yMax = range[1];
    } else {
      if (multiOscIsFinite(options.yMin)) trace.yMin = options.yMin;
      if (multiOscIsFinite(options.yMax) && options.yMax > trace.yMin) trace.yMax = options.yMax;
    }
    if (options.autoScale !== undefined) trace._autoScale = Boolean(options.autoScale);
    if (options.sources === null) trace.sources = null;
    if (Array.isArray(options.sources) && options.sources.length === 2 &&
        options.sources.every((source) => typeof source === 'string' && source !== '')) {
      trace.sources = [...options.sources];
    }
    trace._drawColor = multiOscColorWithAlpha(trace.color, trace._alpha);
  }

  _sortDrawOrder() {
    this._traceDrawOrder = [...this._channelMap.values()]
      .sort((a, b) => a.zIndex - b.zIndex || a._registration - b._registration)
      .map((trace) => trace.id);
  }

  removeTrace(id) {
    if (!this._channelMap.delete(id)) return false;
    this._sortDrawOrder();
    return true;
  }

  _withTrace(id, change) {
    const trace = this._channelMap.get(id);
    if (!trace) return false;
    change(trace);
    return true;
  }

  setTraceVisible(id, flag) {
    return this._withTrace(id, (trace) => { trace._visible = Boolean(flag); });
  }

  setTraceGain(id, gain) {
    return multiOscIsFinite(gain) && this._withTrace(id, (trace) => { trace.gain = gain; });
  }

  setTraceOffset(id, offset) {
    return multiOscIsFinite(offset) && this._withTrace(id, (trace) => { trace.offset = offset; });
  }

  setYRange(id, min, max) {
    if (!multiOscIsFinite(min) || !multiOscIsFinite(max) || !(max > min)) return false;
    return this._withTrace(id, (trace) => {
      trace.yMin = min;
      trace.yMax = max;
    });
  }

  setAutoScale(id, flag) {
    return this._withTrace(id, (trace) => { trace._autoScale = Boolean(flag); });
  }

  clearTrace(id) {
    return this._withTrace(id, (trace) => {
      trace.maxBuffer.fill(0);
      trace.minBuffer.fill(0);
      if (trace.samples) trace.samples.fill(0);
      trace.queue.length = 0;
      trace.fracAccum = 0;
    });
  }

  clearAll() {
    for (const id of this._channelMap.keys()) this.clearTrace(id);
  }

  // Only these payload channels (any case) are registered and consumed; none: every channel.
  setLayoutFilter(ids) {
    this._layoutFilter = ids ? new Set([...ids].map((id) => String(id).toLowerCase())) : null;
  }

  _passesFilter(id) {
    return !this._layoutFilter || this._layoutFilter.has(id.toLowerCase());
  }

  _hasTraceIgnoringCase(id) {
    const wanted = id.toLowerCase();
    for (const known of this._channelMap.keys()) {
      if (known.toLowerCase() === wanted) return true;
    }
    return false;
  }

  // ---- grid ---------------------------------------------------------------------------------

  setGrid(options) {
    if (!options) {
      this._grid = null;
      return;
    }
    const grid = {
      minValue: this.minY, maxValue: this.maxY, ...kMultiOscGridColors,
      duration: this._duration, showLabels: true, background: null,
    };
    for (const key of ['minValue', 'maxValue']) {
      if (multiOscIsFinite(options[key])) grid[key] = options[key];
    }
    grid.duration = multiOscPositive(options.duration) ?? grid.duration;
    for (const key of [...Object.keys(kMultiOscGridColors), 'background']) {
      if (typeof options[key] === 'string') grid[key] = options[key];
    }
    if (options.showLabels !== undefined) grid.showLabels = Boolean(options.showLabels);
    this._grid = grid;
  }

  // ---- pushing ------------------------------------------------------------------------------

  // One warning per run of dropped pushes: a broken feed arrives twenty times a second.
  _dropPush(...message) {
    if (!this._pushWarned) console.warn(...message);
    this._pushWarned = true;
  }

  // The payload's floats, counted from the decoded bytes (the byte buffer is reused and may be
  // longer), or null when the text is not base64 or not a whole number of floats.
  _decode(data) {
    let binary;
    try {
      binary = atob(data);
    } catch {
      this._dropPush('[MultiOsc] pushRaw: data is not valid base64');
      return null;
    }
    const byteLength = binary.length;
    if (byteLength % kMultiOscBytesPerFloat !== 0) {
      this._dropPush('[MultiOsc] pushRaw: payload of', byteLength, 'bytes is not a whole number of 32-bit floats');
      return null;
    }
    if (!this._decodeBytes || this._decodeBytes.length < byteLength) this._decodeBytes = new Uint8Array(byteLength);
    const bytes = this._decodeBytes;
    for (let i = 0; i < byteLength; i++) bytes[i] = binary.charCodeAt(i);
    const count = byteLength / kMultiOscBytesPerFloat;
    if (!this._decodeFloats || this._decodeFloats.buffer !== bytes.buffer || this._decodeFloats.length !== count) {
      // The plug-in writes little-endian floats, the byte order of every machine the page runs on.
      this._decodeFloats = new Float32Array(bytes.buffer, 0, count);
    }
    return this._decodeFloats;
  }

  _registerLayout(layout) {
    for (const id of layout) {
      if (typeof id !== 'string' || id === '' || !this._passesFilter(id) || this._hasTraceIgnoringCase(id)) continue;
      if (this._channelMap.size >= kMultiOscMaxAutoTraces) {
        if (!this._capWarned) console.warn('[MultiOsc] too many payload channels; not registering', JSON.stringify(id));
        this._capWarned = true;
        continue;
      }
      this.addTrace(id, { color: kMultiOscPalette[this._channelMap.size % kMultiOscPalette.length] });
      if (!this._autoWarned.has(id)) console.warn('[MultiOsc] auto-registered trace', JSON.stringify(id));
      this._autoWarned.add(id);
    }
  }

  // The registered traces that the layout feeds, in draw order, each with its channel position.
  _findTraces(layout) {
    const found = [];
    for (const id of this._traceDrawOrder) {
      const trace = this._channelMap.get(id);
      if (trace.sources) continue;
      const wanted = id.toLowerCase();
      const position = layout.findIndex((entry) =>
        typeof entry === 'string' && entry.toLowerCase() === wanted && this._passesFilter(entry));
      if (position >= 0) found.push({ trace, position });
    }
    return found;
  }

  pushRaw(data, points, layout, zoom) {
    if (typeof data !== 'string' || data === '' || !Array.isArray(layout) || layout.length === 0) return;
    if (!Number.isInteger(points) || points <= 0) return;
    const floats = this._decode(data);
    if (!floats) return;
    const needed = layout.length * points;
    if (floats.length < needed) {
      this._dropPush('[MultiOsc] pushRaw: payload too small', floats.length, needed);
      return;
    }
    this._pushWarned = false;

    this._registerLayout(layout);
    const found = this._findTraces(layout);
    if (found.length === 0) return;

    let peak = 0;
    let scaled = false;
    for (const { trace, position } of found) {
      if (!trace._points || trace._points.length !== points) trace._points = new Float32Array(points);
      const values = trace._points;
      for (let i = 0, at = position; i < points; i++, at += layout.length) values[i] = floats[at];
      if (!trace._autoScale) continue;
      scaled = true;
      for (let i = 0; i < points; i++) {
        const magnitude = Math.abs(values[i]);
        if (magnitude > peak) peak = magnitude;
      }
    }
    if (scaled) this._autoScale(found, peak, zoom);

    this._duration = points / this._sampleRate;
    const now = multiOscNow();
    const fresh = this._freshPoints(points, now);
    this._notePush(now, fresh === null);
    for (const { trace } of found) {
      trace.samples = trace._points;
      if (fresh === null) this._seedTrace(trace, points);
      else if (fresh > 0) this._queueTrace(trace, points, fresh);
    }
    if (fresh === null) {
      this._hasScopeSnapshot = true;
      this._scrollAccum = 0;
      this._lastScrollTime = now;
    }
  }

  _notePush(now, seed) {
    const times = this._pushTimes;
    if (seed) times.length = 0;
    times.push(now);
    while (times.length > kMultiOscPaceMaxPushes || now - times[0] > kMultiOscPaceWindowMs) times.shift();
  }

  // Columns that one document brings at the pace of the recent pushes; null until it is known.
  _documentColumns() {
    const times = this._pushTimes;
    if (times.length < 2) return null;
    const interval = (times[times.length - 1] - times[0]) / (times.length - 1);
    const columns = interval * this._columnCount() / (this._duration * kMultiOscMsPerSecond);
    return Number.isFinite(columns) && columns > 0 ? columns : null;
  }

  _autoScale(found, peak, zoom) {
    let factor = 1;
    if (peak > kMultiOscAutoScaleFloor) factor = Math.min(kMultiOscAutoScaleTarget / peak, kMultiOscAutoScaleMaxFactor);
    if (multiOscIsFinite(zoom) && zoom > 0) factor *= zoom;
    for (const { trace } of found) {
      if (!trace._autoScale) continue;
      const values = trace._points;
      for (let i = 0; i < values.length; i++) values[i] *= factor;
    }
  }

  // How many of the snapshot's points are new since the previous push, from the time between
  // them; null when the snapshot seeds the display (first push, or a stall of a whole window).
  _freshPoints(points, now) {
    const previous = this._lastScopeSnapshotMs;
    this._lastScopeSnapshotMs = now;
    if (!this._hasScopeSnapshot || previous === null) {
      this._scopeSampleAccum = 0;
      return null;
    }
    if (!Number.isFinite(this._scopeSampleAccum) || this._scopeSampleAccum < 0) this._scopeSampleAccum = 0;
    this._scopeSampleAccum += Math.max(0, now - previous) * this._sampleRate / kMultiOscMsPerSecond;
    const fresh = Math.floor(this._scopeSampleAccum);
    this._scopeSampleAccum -= fresh;
    if (fresh < points) return fresh;
    this._scopeSampleAccum = 0;
    return null;
  }

  // The [maximum, minimum] of points[start, end): non-finite points and, for "line" traces,
  // points beyond the gap limit do not count.
  _reduce(trace, start, end) {
    const values = trace._points;
    const line = trace._renderStyle === 'line';
    let max = -Infinity;
    let min = Infinity;
    for (let i = start; i < end; i++) {
      const value = values[i];
      if (!Number.isFinite(value) || (line && Math.abs(value) > kMultiOscGapLimit)) continue;
      if (value > max) max = value;
      if (value < min) min = value;
    }
    if (max === -Infinity) return line ? [kMultiOscLineSilence, kMultiOscLineSilence] : [0, 0];
    return [max, min];
  }

  _seedTrace(trace, points) {
    trace.queue.length = 0;
    trace.fracAccum = 0;
    const columns = trace.maxBuffer.length;
    for (let p = 0; p < columns; p++) {
      const start = Math.min(Math.floor(p * points / columns), points - 1);
      const end = Math.min(points, Math.max(start + 1, Math.floor((p + 1) * points / columns)));
      const [max, min] = this._reduce(trace, start, end);
      trace.maxBuffer[p] = max;
      trace.minBuffer[p] = min;
    }
  }

  // The newest `fresh` points, split evenly into as many columns as they cover, join the queue.
  _queueTrace(trace, points, fresh) {
    const columns = trace.maxBuffer.length;
    const exact = fresh * columns / points;
    let count = Math.floor(exact);
    trace.fracAccum += exact - count;
    if (trace.fracAccum >= 1) {
      const whole = Math.floor(trace.fracAccum);
      count += whole;
      trace.fracAccum -= whole;
    }
    const tailStart = points - fresh;
    for (let p = 0; p < count; p++) {
      const start = tailStart + Math.floor(p * fresh / count);
      const end = Math.min(points, Math.max(start + 1, tailStart + Math.floor((p + 1) * fresh / count)));
      trace.queue.push(this._reduce(trace, start, end));
    }
    if (trace.queue.length > columns) trace.queue.splice(0, trace.queue.length - columns);
  }

  // ---- scrolling ----------------------------------------------------------------------------

  _scroll(now) {
    const previous = this._lastScrollTime;
    this._lastScrollTime = now;
    const columns = this._columnCount();
    if (columns < 2) return;
    const dt = previous === null ? 0 : Math.max(0, now - previous);
    if (!Number.isFinite(this._scrollAccum) || this._scrollAccum < 0) this._scrollAccum = 0;
    this._scrollAccum += dt * columns / (this._duration * kMultiOscMsPerSecond);
    const whole = Math.floor(this._scrollAccum);
    this._scrollAccum -= whole;
    const steps = Math.min(whole, columns);
    const keep = this._queueKeep(now, columns);
    for (const trace of this._channelMap.values()) {
      if (steps > 0) this._scrollTrace(trace, steps);
      if (keep !== null && trace.queue.length > keep.limit) trace.queue.splice(0, trace.queue.length - keep.length);
    }
  }

  // The queue length beyond which a queue lags, and the length it is cut back to: what is left of
  // the last document once the columns scrolled since it arrived are taken off, so the newest
  // column shows by the time the next document comes. Null while the pace is not known.
  _queueKeep(now, columns) {
    const perDocument = this._documentColumns();
    if (perDocument === null) return null;
    const sincePush = Math.max(0, now - (this._lastScopeSnapshotMs ?? now)) * columns /
      (this._duration * kMultiOscMsPerSecond);
    return {
      limit: kMultiOscQueueMaxDocuments * perDocument,
      length: Math.max(0, Math.ceil(perDocument - sincePush)),
    };
  }

  // Shifts the trace left by `steps` columns; queued pairs fill the right edge, and while the
  // queue is empty the newest column repeats.
  _scrollTrace(trace, steps) {
    const { maxBuffer, minBuffer, queue } = trace;
    const columns = maxBuffer.length;
    const count = Math.min(steps, columns);
    let max = maxBuffer[columns - 1];
    let min = minBuffer[columns - 1];
    maxBuffer.copyWithin(0, count);
    minBuffer.copyWithin(0, count);
    const taken = Math.min(count, queue.length);
    for (let c = columns - count, i = 0; c < columns; c++, i++) {
      if (i < taken) [max, min] = queue[i];
      maxBuffer[c] = max;
      minBuffer[c] = min;
    }
    queue.splice(0, taken);
  }

  // ---- drawing ------------------------------------------------------------------------------

  _cssSize() {
    const canvas = this._backCanvas ?? this._canvas;
    return canvas ? { width: canvas.width / this._dpr, height: canvas.height / this._dpr } : { width: 0, height: 0 };
  }

  _snap(y) {
    return Math.round(y * this._dpr) / this._dpr;
  }

  // A value far outside the range is held one range beyond it first: the canvas keeps coordinates
  // as 32-bit floats, and the largest samples, mapped as they are, would overflow them and leave
  // their column empty.
  _mapY(value, min, max, height) {
    const range = max - min;
    if (range === 0) return this._snap(height / 2);
    const held = Math.min(max + range, Math.max(min - range, value));
    return this._snap(height - (held - min) / range * height);
  }

  getPixelY(value) {
    return this._mapY(value, this.minY, this.maxY, this._cssSize().height);
  }

  getPixelYFor(trace, value) {
    const state = typeof trace === 'string' ? this._channelMap.get(trace) : trace;
    if (!state) return this.getPixelY(value);
    return this._mapY(value, state.yMin, state.yMax, this._cssSize().height);
  }

  draw() {
    const context = this._backCtx;
    const view = this._ctx;
    if (!context || !view) return;
    const dpr = this._dpr;
    const { width, height } = this._cssSize();
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, this._backCanvas.width, this._backCanvas.height);
    context.setTransform(dpr, 0, 0, dpr, 0, 0);
    context.fillStyle = this._grid?.background ?? kMultiOscDefaultBackground;
    context.fillRect(0, 0, width, height);
    context.strokeStyle = this.axisColor;
    context.lineWidth = 1;
    context.strokeRect(0.5, 0.5, width - 1, height - 1);
    if (this._grid) this._drawGrid(context, width, height);

    context.save();
    context.beginPath();
    context.rect(0, 0, width, height);
    context.clip();
    for (const id of this._traceDrawOrder) {
      const trace = this._channelMap.get(id);
      if (trace._visible) this._drawTrace(context, trace, height);
    }
    context.restore();

    view.globalCompositeOperation = 'copy';
    view.drawImage(this._backCanvas, 0, 0);
  }

  _drawGrid(context, width, height) {
    const grid = this._grid;
    const margin = kMultiOscGridMargin;
    const plotWidth = width - margin.left - margin.right;
    const plotHeight = height - margin.top - margin.bottom;
    context.font = kMultiOscGridFont;
    const line = (x0, y0, x1, y1, centre) => {
      context.strokeStyle = centre ? grid.centerColor : grid.lineColor;
      context.lineWidth = centre ? kMultiOscGridWidths.centre : kMultiOscGridWidths.line;
      context.beginPath();
      context.moveTo(x0, y0);
      context.lineTo(x1, y1);
      context.stroke();
    };
    const label = (text, x, y, align, baseline) => {
      if (!grid.showLabels) return;
      context.fillStyle = grid.textColor;
      context.textAlign = align;
      context.textBaseline = baseline;
      context.fillText(text, x, y);
    };
    for (let i = 0; i <= kMultiOscGridRows; i++) {
      const y = margin.top + i / kMultiOscGridRows * plotHeight;
      const value = grid.maxValue - i / kMultiOscGridRows * (grid.maxValue - grid.minValue);
      line(margin.left, y, margin.left + plotWidth, y, Math.abs(value) < kMultiOscGridCentreEpsilon);
      label(value.toFixed(1), margin.left - kMultiOscGridLabelGap.value, y, 'right', 'middle');
    }
    for (let i = 0; i <= kMultiOscGridColumns; i++) {
      const x = margin.left + i / kMultiOscGridColumns * plotWidth;
      line(x, margin.top, x, margin.top + plotHeight, i === 0 || i === kMultiOscGridColumns);
      const seconds = grid.duration * (1 - i / kMultiOscGridColumns);
      label(multiOscTimeLabel(seconds), x, margin.top + plotHeight + kMultiOscGridLabelGap.time, 'center', 'top');
    }
  }

  // The columns a trace draws: its own, or for a derived trace the difference of the centres of
  // its two sources; null when a source is missing or the lengths differ.
  _columnsOf(trace) {
    if (!trace.sources) return trace;
    const a = this._channelMap.get(trace.sources[0]);
    const b = this._channelMap.get(trace.sources[1]);
    if (!a || !b || a.maxBuffer.length !== b.maxBuffer.length) return null;
    const length = a.maxBuffer.length;
    if (!this._derived || this._derived.length !== length) this._derived = new Float32Array(length);
    for (let c = 0; c < length; c++) {
      this._derived[c] = ((b.maxBuffer[c] + b.minBuffer[c]) - (a.maxBuffer[c] + a.minBuffer[c])) / 2;
    }
    return { maxBuffer: this._derived, minBuffer: this._derived };
  }

  _drawTrace(context, trace, height) {
    const columns = this._columnsOf(trace);
    if (!columns) return;
    const { maxBuffer, minBuffer } = columns;
    const { gain, offset, yMin, yMax } = trace;
    const y = (value) => {
      let v = value;
      if (gain !== 1) v *= gain;
      if (offset !== 0) v += offset;
      return this._mapY(v, yMin, yMax, height);
    };
    context.fillStyle = trace._drawColor;
    context.strokeStyle = trace._drawColor;
    context.lineWidth = trace.lineWidth;

    if (trace._renderStyle === 'bar') {
      const minimumHeight = 1 / this._dpr;
      for (let c = 0; c < maxBuffer.length; c++) {
        if (multiOscIsEmpty(maxBuffer[c], minBuffer[c])) continue;
        const top = Math.min(y(maxBuffer[c]), y(minBuffer[c]));
        const bottom = Math.max(y(maxBuffer[c]), y(minBuffer[c]));
        context.fillRect(c, top, 1, Math.max(bottom - top, minimumHeight));
      }
      return;
    }
    context.lineCap = 'round';
    context.lineJoin = 'round';
    if (trace._renderStyle === 'line') {
      this._strokeBroken(context, maxBuffer, minBuffer, y, (max, min) => (Math.abs(min) > Math.abs(max) ? min : max));
    } else {
      this._strokeBroken(context, maxBuffer, minBuffer, y, (max) => max);
      this._strokeBroken(context, maxBuffer, minBuffer, y, (max, min) => min);
    }
  }

  // One path through the columns' chosen bounds, broken at empty columns and gaps.
  _strokeBroken(context, maxBuffer, minBuffer, y, pick) {
    context.beginPath();
    let open = false;
    for (let c = 0; c < maxBuffer.length; c++) {
      const max = maxBuffer[c];
      const min = minBuffer[c];
      if (multiOscIsEmpty(max, min) || multiOscIsGap(max, min)) {
        open = false;
        continue;
      }
      const x = c + 0.5;
      const at = y(pick(max, min));
      if (open) context.lineTo(x, at);
      else context.moveTo(x, at);
      open = true;
    }
    context.stroke();
  }
}
