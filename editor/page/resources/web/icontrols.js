// Control widgets: each binds one marked-up element to a parameter (or a display message), draws
// its value and reports the user's changes to the plug-in as normalised values.

// Web views whose elements lack matches/closest get small stand-ins.
(function installElementLookupFallback() {
  const proto = Element.prototype;
  if (typeof proto.matches !== 'function') {
    proto.matches = function matches(selector) {
      const found = (this.ownerDocument || document).querySelectorAll(selector);
      return Array.prototype.indexOf.call(found, this) !== -1;
    };
  }
  if (typeof proto.closest !== 'function') {
    proto.closest = function closest(selector) {
      for (let element = this; element && element.nodeType === 1; element = element.parentElement) {
        if (element.matches(selector)) return element;
      }
      return null;
    };
  }
})();

const kDisplayLinear = 0;
const kDisplayLog = 1;
const kDisplayExp = 2;
const kDisplaySquared = 3;
const kDisplaySquareRoot = 4;
const kDisplayCubed = 5;
const kDisplayCubeRoot = 6;

const kLogFloor = 0.000001;
const kCubedExponent = 0.3;
const kDragThresholdFactor = 0.25;
const kDragSensitivity = 0.5;
const kWheelSensitivity = 0.05;
const kWheelStep = 100;
const kShiftGearingFactor = 4;
const kKnobMinAngle = -135;
const kKnobMaxAngle = 135;
const kEnterKeyCode = 13;
// Unit labels as a screen reader should say them; others are said as they are.
const kUnitWords = { '%': 'percent' };

function clampUnit(value) {
  return Math.min(1, Math.max(0, value));
}

function isNumber(value) {
  return typeof value === 'number' && !Number.isNaN(value);
}

// A number from a descriptor or attribute text, or the fallback when there is none.
function numberOr(value, fallback) {
  if (value === null || value === undefined || value === '') return fallback;
  const number = Number(value);
  return Number.isFinite(number) ? number : fallback;
}

function blurActiveElement() {
  const active = document.activeElement;
  if (active && typeof active.blur === 'function') active.blur();
}

// The part of a control with the given class, inside the element or inside its embedded SVG document.
function findControlPart(element, className) {
  if (!element) return null;
  const selector = '.' + className;
  const direct = element.querySelector(selector);
  if (direct) return direct;
  const embedded = element.contentDocument || (typeof element.getSVGDocument === 'function' ? element.getSVGDocument() : null);
  return embedded ? embedded.querySelector(selector) : null;
}

function uniqueControlId() {
  const random = Math.random().toString(36).slice(2, 11).padEnd(9, '0');
  return 'control_' + Date.now() + '_' + random;
}

class iControl {
  constructor(options = {}) {
    const element = document.getElementById(options.id);
    this._domElement = element;
    this._paramIdx = -1;
    this._receiveMessage = options.messageId ?? -1;
    this._minVal = 0;
    this._maxVal = 1;
    this._defaultVal = 0;
    this._value = 0;
    this._stepRaw = 0;
    this._step = 10;
    this._displayType = kDisplayLinear;
    this._label = '';
    this._paramData = null;
    this._captured = false;
    this._informHostOfParamChange = true;
    this._suppressDomChange = false;
    this._changeCallback = () => {};
    this._disabled = false;
    this._dragThresholdFactor = kDragThresholdFactor;
    this._deferWhileCaptured = true;
    this._rafPending = false;
    this._pendingValue = null;
    this._uniqueId = uniqueControlId();
    this._readSize();

    if (options.paramData) {
      this._applyParamData(options.paramData);
      this._paramIdx = Number(options.paramData.id);
    }
    if (isNumber(options.value)) this._value = options.value;
    if (!element) return;

    element.addEventListener('dblclick', (event) => {
      event.stopPropagation();
      this.setValue(this.toNormalized(this._defaultVal));
    });
    this._sizeObserver = new ResizeObserver(() => {
      if (element.offsetParent !== null) this._onDisplayedResize();
    });
    // Observed once the subclass is built: an observer may report at once, and the report redraws.
    queueMicrotask(() => this._sizeObserver.observe(element));
    element._iControlInstance = this;
  }

  _readSize() {
    const element = this._domElement;
    if (!element) return;
    const style = getComputedStyle(element);
    this._height = parseFloat(style.height);
    this._width = parseFloat(style.width);
    this._left = parseFloat(style.left);
    this._top = parseFloat(style.top);
  }

  // Redraw without informing anybody: the value does not change.
  _onDisplayedResize() {
    this.setValue(this._value);
  }

  setValue(value) {
    if (!isNumber(value)) return;
    const v = clampUnit(value);
    // A change smaller than the drag threshold is not applied, and nothing is sent for it: the drag
    // keeps adding up its travel until the change is large enough.
    const threshold = this._captured ? this._dragThreshold() : 0;
    if (Math.abs(v - this._value) >= threshold && v !== this._value) {
      this._value = v;
      this._pendingValue = v;
    }
    if (this._captured && this._deferWhileCaptured) {
      this._requestFrameFlush();
      return;
    }
    if (this._pendingValue !== null) this._flush();
  }

  // While dragging, the plug-in hears of the latest value at most once per displayed frame.
  _requestFrameFlush() {
    if (this._rafPending) return;
    this._rafPending = true;
    requestAnimationFrame(() => {
      this._rafPending = false;
      if (this._pendingValue !== null) this._flush();
    });
  }

  _dragThreshold() {
    const step = this._stepRaw > 0 ? this._stepRaw : 1;
    const oneStepUp = Math.min(this._maxVal, this.fromNormalized(this._value) + step);
    const threshold = Math.abs(this.toNormalized(oneStepUp) - this._value) * this._dragThresholdFactor;
    return Number.isFinite(threshold) ? threshold : 0;
  }

  _flush() {
    const pending = this._pendingValue;
    this._pendingValue = null;
    const informing = this._informHostOfParamChange;
    if (informing) SPVFUI(this._paramIdx, this._value);
    this._changeCallback(this.fromNormalized(this._value));
    if (!this._suppressDomChange && this._domElement) {
      this._domElement.dispatchEvent(new Event('change', { bubbles: true }));
    }
    if (!informing) return;
    // Peers of the same parameter follow silently: no message, no DOM event of their own.
    for (const peer of GetControlByParamId(this._paramIdx)) {
      if (peer === this) continue;
      const peerInforming = peer._informHostOfParamChange;
      const peerSuppress = peer._suppressDomChange;
      peer.setInformHostOfParamChange(false);
      peer._suppressDomChange = true;
      try {
        peer.setValue(pending);
      } finally {
        peer.setInformHostOfParamChange(peerInforming);
        peer._suppressDomChange = peerSuppress;
      }
    }
  }

  getValue() { return this._value; }
  getParamIdx() { return this._paramIdx; }
  getMessageIdx() { return this._receiveMessage; }
  setMessageIdx(id) { this._receiveMessage = id; }
  getDomElement() { return this._domElement; }

  fromNormalized(v) {
    const min = this._minVal;
    const max = this._maxVal;
    switch (Number(this._displayType)) {
      case kDisplayLog: {
        const low = Math.max(min, kLogFloor);
        return Math.exp(Math.log(low) + v * Math.log(max / low));
      }
      case kDisplayExp: return NaN;
      case kDisplaySquared: return min + Math.pow(v, 0.5) * (max - min);
      case kDisplaySquareRoot: return min + Math.pow(v, 2) * (max - min);
      case kDisplayCubed: return min + Math.pow(v, kCubedExponent) * (max - min);
      case kDisplayCubeRoot: return min + Math.pow(v, 3) * (max - min);
      default: return min + (max - min) * v;
    }
  }

  toNormalized(x) {
    const min = this._minVal;
    const max = this._maxVal;
    const share = (x - min) / (max - min);
    switch (Number(this._displayType)) {
      case kDisplayLog: {
        const low = Math.max(min, kLogFloor);
        return (Math.log(x) - Math.log(low)) / Math.log(max / low);
      }
      case kDisplayExp: return NaN;
      case kDisplaySquared: return Math.pow(share, 2);
      case kDisplaySquareRoot: return Math.pow(share, 0.5);
      case kDisplayCubed: return Math.pow(share, 1 / kCubedExponent);
      case kDisplayCubeRoot: return Math.pow(share, 1 / 3);
      default: return share;
    }
  }

  _applyParamData(descriptor) {
    this._paramData = descriptor;
    this._minVal = numberOr(descriptor.min, 0);
    this._maxVal = numberOr(descriptor.max, 1);
    this._defaultVal = numberOr(descriptor.default, 0);
    const step = Number(descriptor.step);
    const hasStep = descriptor.step !== null && Number.isFinite(step) && step > 0;
    this._stepRaw = hasStep ? step : 0;
    this._step = hasStep ? 1 / step : 1;
    this._displayType = descriptor.displayType ?? kDisplayLinear;
    this._label = descriptor.label ?? '';
    const normalizedDefault = this.toNormalized(this._defaultVal);
    if (Number.isFinite(normalizedDefault)) this._value = clampUnit(normalizedDefault);
  }

  // A new descriptor resets the value to its default without informing anybody.
  setParamData(descriptor) {
    this._applyParamData(descriptor);
    this.redraw();
  }

  setDefault(x) { this._defaultVal = x; }
  getDefault() { return this._defaultVal; }
  setCaptured(flag) { this._captured = !!flag; }
  isCaptured() { return this._captured; }
  setInformHostOfParamChange(flag) { this._informHostOfParamChange = !!flag; }
  setChangeCallback(callback) { this._changeCallback = callback; }
  redraw() { this._changeCallback(this.fromNormalized(this._value)); }

  setDisabled(flag) {
    this._disabled = !!flag;
    this._domElement?.classList.toggle('disabled', this._disabled);
  }

  isDisabled() { return this._disabled; }

  // The real value quantised to the parameter's step, as readouts show it.
  _quantizedRealValue() {
    return Math.round(this.fromNormalized(this._value) * this._step) / this._step;
  }

  // Typed text becomes the new real value; text that is no number is ignored.
  _applyTypedValue(text) {
    this.setValue(this.toNormalized(parseFloat(text)));
  }
}

// Readout input: a click selects its text; leaving it or pressing Enter applies the typed value.
// Only text the user edited is applied: the readout shows the value rounded to the step, and
// applying that would move the control and inform the plug-in just for having been visited.
function bindReadoutInput(control, readout) {
  let edited = false;
  readout.addEventListener('click', () => readout.select());
  readout.addEventListener('input', () => { edited = true; });
  readout.addEventListener('blur', () => {
    if (!edited) return;
    edited = false;
    control._applyTypedValue(readout.value);
  });
  readout.addEventListener('keydown', (event) => {
    if (event.keyCode === kEnterKeyCode) readout.blur();
  });
}

function pointerPosition(event, allowMouse) {
  if (event.changedTouches && event.changedTouches.length > 0) {
    const touch = event.changedTouches[0];
    return { x: touch.clientX, y: touch.clientY };
  }
  if (allowMouse && event.buttons === 1) return { x: event.clientX, y: event.clientY };
  return null;
}

class iDraggable extends iControl {
  constructor(options = {}) {
    super(options);
    this._horizontal = !!options.horizontal;
    this._gearing = this._horizontal ? 2 : 4;
    this._shiftHeld = false;
    this._previousPosition = null;
    this._dragTravel = 0;
    const element = this._domElement;
    if (!element) return;

    // A held Shift repeats its key-down; it counts once until released. A window that loses the
    // focus never hears the key-up, so fine mode ends there too.
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'Shift' || this._shiftHeld) return;
      this._shiftHeld = true;
      this._gearing *= kShiftGearingFactor;
    });
    document.addEventListener('keyup', (event) => {
      if (event.key === 'Shift') this._releaseShift();
    });
    window.addEventListener('blur', () => this._releaseShift());

    new MutationObserver(() => this._readSize())
      .observe(element, { attributes: true, childList: true, subtree: true });

    const dragCursor = this._horizontal ? 'ew-resize' : 'ns-resize';
    element.addEventListener('mouseover', () => {
      if (!this._captured && !this._disabled) element.style.cursor = dragCursor;
    });
    element.addEventListener('mouseout', () => {
      if (!this._captured && !this._disabled) element.style.cursor = 'initial';
    });

    element.addEventListener('wheel', (event) => this._onWheel(event), { passive: false });
    element.addEventListener('mousedown', (event) => this._onPress(event));
    element.addEventListener('touchstart', (event) => this._onPress(event), { passive: true });
    document.addEventListener('mousemove', (event) => this._onMove(event));
    element.addEventListener('touchend', (event) => this._onRelease(event));
    document.addEventListener('mouseup', (event) => this._onRelease(event));
  }

  _releaseShift() {
    if (!this._shiftHeld) return;
    this._shiftHeld = false;
    this._gearing /= kShiftGearingFactor;
  }

  // A control first laid out while hidden learns its drag size once it is shown.
  _onDisplayedResize() {
    this._readSize();
    super._onDisplayedResize();
  }

  // A slider tells assistive technology its value as it moves, the unit spelt out.
  _drawAria() {
    const element = this._domElement;
    if (!element || element.getAttribute('role') !== 'slider') return;
    const shown = this._quantizedRealValue();
    if (!Number.isFinite(shown)) return;
    const unit = kUnitWords[this._label] ?? this._label;
    element.setAttribute('aria-valuemin', String(this._minVal));
    element.setAttribute('aria-valuemax', String(this._maxVal));
    element.setAttribute('aria-valuenow', String(shown));
    element.setAttribute('aria-valuetext', unit ? shown + ' ' + unit : String(shown));
  }

  _onWheel(event) {
    if (this._disabled) return;
    event.preventDefault();
    const change = (event.deltaY / kWheelStep) * kWheelSensitivity / this._gearing;
    this.setValue(this._value + (this._horizontal ? change : -change));
  }

  _onPress(event) {
    if (this._disabled) return;
    for (const control of controls) {
      if (control === this || typeof control.isCaptured !== 'function' || !control.isCaptured()) continue;
      control.setCaptured(false);
      control.getDomElement()?.classList.remove('captured-control');
    }
    this._previousPosition = pointerPosition(event, true);
    this._dragTravel = 0;
    this.setCaptured(true);
    this._domElement.classList.add('captured-control');
  }

  _onMove(event) {
    if (this._disabled || !this._captured) return;
    const position = pointerPosition(event, true);
    if (position && !event.changedTouches) event.preventDefault();
    const previous = this._previousPosition;
    if (previous && position) {
      const travel = this._horizontal
        ? (position.x - previous.x) / this._width
        : (previous.y - position.y) / this._height;
      // The travel since the last applied value adds up, so slow drags of small moves move the
      // control as far as fast ones.
      // Travel past either end is not kept, so turning back moves the control at once.
      const base = this._value;
      this._dragTravel = clampUnit(base + this._dragTravel + travel * kDragSensitivity / this._gearing) - base;
      this.setValue(base + this._dragTravel);
      if (this._value !== base) this._dragTravel = 0;
    }
    this._previousPosition = position;
  }

  _onRelease(event) {
    if (this._disabled) return;
    const target = event.target;
    if (target instanceof Element && target.closest('select, option')) return;
    if (!this._captured) return;
    this.setCaptured(false);
    this._domElement.classList.remove('captured-control');
    blurActiveElement();
    this._domElement.blur();
  }
}

class iRotatingKnob extends iDraggable {
  constructor(options = {}) {
    super(options);
    this._gearing = 2;
    this._rotator = findControlPart(this._domElement, 'rotator');
    if (this._rotator) this._rotator.style.background = getComputedStyle(this._rotator).background;
    this._readout = options.inputValueId ? document.getElementById(options.inputValueId) : null;
    if (this._readout instanceof HTMLSelectElement) {
      // Discrete choices follow the drag at once.
      this._gearing = 1;
      this._dragThresholdFactor = 0;
      this._readout.addEventListener('change', () => this._applyTypedValue(this._readout.value));
    } else if (this._readout) {
      bindReadoutInput(this, this._readout);
    }
    this._draw();
  }

  // The angle and the readout do not depend on the knob's size, so a size report only re-reads
  // the size: drawing there would write the stored value over what the page shows in the knob's
  // place (its own display of a value from the plug-in, a preview), whenever the report comes.
  // The knob is drawn instead when it is built and when a descriptor sets its default.
  _onDisplayedResize() {
    this._readSize();
  }

  setParamData(descriptor) {
    super.setParamData(descriptor);
    this._draw();
  }

  _onWheel(event) {
    if (this._disabled) return;
    event.preventDefault();
    this.setValue(this._value - (event.deltaY / kWheelStep) * kWheelSensitivity / this._gearing);
  }

  setValue(value) {
    if (!isNumber(value)) return;
    super.setValue(value);
    this._draw();
  }

  _draw() {
    this._drawAngle();
    this._drawReadout();
    this._drawAria();
  }

  _drawAngle() {
    if (!this._rotator) return;
    const angle = Math.min(kKnobMaxAngle, Math.max(kKnobMinAngle, kKnobMinAngle + 270 * this._value));
    this._rotator.style.transform = 'rotate(' + angle + 'deg)';
  }

  _drawReadout() {
    if (!this._readout) return;
    const shown = this._quantizedRealValue();
    this._readout.value = Number.isFinite(shown) ? String(shown) : '';
  }
}

class iVerticalFader extends iDraggable {
  constructor(options = {}) {
    super(options);
    this._gearing = 0.5;
    this._cursor = findControlPart(this._domElement, 'cursor');
    this._readout = options.inputValueId ? document.getElementById(options.inputValueId) : null;
    if (this._readout instanceof HTMLInputElement) bindReadoutInput(this, this._readout);
    window.addEventListener('resize', () => this._drawCursor());
  }

  setValue(value) {
    if (!isNumber(value)) return;
    super.setValue(value);
    this._drawCursor();
    if (this._readout) this._readout.value = this._quantizedRealValue();
    this._drawAria();
  }

  _drawCursor() {
    if (!this._cursor || !this._domElement) return;
    const travel = this._domElement.offsetHeight - this._cursor.offsetHeight;
    this._cursor.style.transform = 'translate(-50%, -' + this._value * travel + 'px)';
  }
}

class iSwitch extends iControl {
  constructor(options = {}) {
    super(options);
    this._domElement?.addEventListener('click', (event) => {
      event.stopPropagation();
      if (this._disabled) return;
      this.setValue(this._value === 0 ? 1 : 0);
      blurActiveElement();
    });
  }

  setValue(value) {
    if (!isNumber(value)) return;
    super.setValue(value);
    const element = this._domElement;
    if (!element) return;
    if (element instanceof HTMLInputElement && element.type === 'checkbox') element.checked = this._value === 1;
    else element.classList.toggle('on', this._value === 1);
  }
}

class iSelect extends iControl {
  constructor(options = {}) {
    super(options);
    const element = this._domElement;
    element?.addEventListener('change', () => {
      if (this._disabled) return;
      // The bridge raises "change" for every value from the plug-in with informing off: that is
      // no choice of the user's and must not take the keyboard from wherever it is.
      const usersChoice = this._informHostOfParamChange;
      this.setValue(this.toNormalized(Number(element.value)));
      if (usersChoice && document.activeElement === element) element.blur();
    });
  }

  // The select's own DOM change event is always suppressed: the select raised one already.
  setValue(value) {
    if (!isNumber(value)) return;
    const element = this._domElement;
    if (element) element.value = String(Math.round(this.fromNormalized(clampUnit(value))));
    const suppress = this._suppressDomChange;
    this._suppressDomChange = true;
    try {
      super.setValue(value);
    } finally {
      this._suppressDomChange = suppress;
    }
  }
}

class iRadio extends iControl {
  constructor(options = {}) {
    super(options);
    const element = this._domElement;
    if (!element) {
      this._group = [];
      return;
    }
    const name = element.getAttribute('name');
    this._group = name
      ? Array.from(document.querySelectorAll('input[name="' + CSS.escape(name) + '"]'))
      : [element];
    for (const input of this._group) {
      input._iControlInstance = this;
      if (input.id) {
        for (const label of document.querySelectorAll('label[for="' + CSS.escape(input.id) + '"]')) {
          label._iControlInstance = this;
        }
      }
      const enclosing = input.closest('label');
      if (enclosing) enclosing._iControlInstance = this;
      input.addEventListener('click', () => {
        if (this._disabled) return;
        blurActiveElement();
        this.setValue(this.toNormalized(Number(input.value)));
      });
    }
  }

  setValue(value) {
    if (!isNumber(value)) return;
    super.setValue(value);
    const real = this.fromNormalized(this._value);
    for (const input of this._group) input.checked = input.value == real;
  }
}

const kMeterDefaultDecayMs = 100;
const kMeterPeakResetMs = 3000;

// Display-only segment meter; values arrive from the page's scripts, never from a parameter.
class iSegmentMeter extends iControl {
  constructor(options = {}) {
    super(options);
    const element = this._domElement;
    this._segments = element ? Array.from(element.children) : [];
    this._levels = this._segments.map((segment) => Number(segment.getAttribute('data-value')));
    this._nrSegments = numberOr(options.nrSegments, this._segments.length);
    this._meterMin = numberOr(options.minVal, 0);
    this._meterMax = numberOr(options.maxVal, this._nrSegments);
    this._zeroVal = numberOr(options.zeroVal, this._meterMin);
    this._decayTime = numberOr(options.decayTime, kMeterDefaultDecayMs);
    this._peakHold = String(options.peakHold ?? 'true') !== 'false';
    const bidirectional = element?.getAttribute('data-bidirectional');
    this._bidirectional = bidirectional === '1' || bidirectional === 'true';
    this._value = this._meterMin - 1;
    this._peak = this._meterMin;
    this._drawPending = false;

    if (this._decayTime > 0) {
      setInterval(() => {
        if (this._value <= this._meterMin) return;
        this._value -= 1;
        this._scheduleDraw();
      }, this._decayTime);
      setInterval(() => {
        this._peak = this._meterMin;
        this._scheduleDraw();
      }, kMeterPeakResetMs);
    }
  }

  setValue(value) {
    if (!isNumber(value)) return;
    const level = Math.floor(value);
    if (this._decayTime === 0 || this._bidirectional) {
      this._value = level;
      this._peak = level;
    } else {
      if (level > this._value) this._value = level;
      if (level > this._peak) this._peak = level;
    }
    this._scheduleDraw();
  }

  _scheduleDraw() {
    if (this._drawPending) return;
    this._drawPending = true;
    requestAnimationFrame(() => {
      this._drawPending = false;
      this._draw();
    });
  }

  _isLit(level) {
    const low = Math.min(this._zeroVal, this._value);
    const high = Math.max(this._zeroVal, this._value);
    if (level >= low && level <= high) return true;
    return this._peakHold && this._peak > this._meterMin && level === this._peak;
  }

  _draw() {
    this._segments.forEach((segment, i) => segment.classList.toggle('meter-on', this._isLit(this._levels[i])));
  }
}

// ---- Classes that the page's markup does not place ----

class iButton extends iControl {
  constructor(options = {}) {
    super(options);
    this._domElement?.addEventListener('click', () => {
      if (this._disabled) return;
      this.setValue(1);
      this.setValue(0);
    });
  }
}

class iText extends iControl {
  constructor(options = {}) {
    super(options);
    const element = this._domElement;
    element?.addEventListener('input', () => this._applyTypedValue(this._text()));
  }

  _text() {
    const element = this._domElement;
    return 'value' in element ? element.value : element.textContent;
  }

  setValue(value) {
    if (!isNumber(value)) return;
    super.setValue(value);
    const element = this._domElement;
    if (!element) return;
    const real = String(this.fromNormalized(this._value));
    if ('value' in element) element.value = real;
    else element.textContent = real;
  }
}

const kTapMaxTravelPx = 5;
const kTapMaxDurationMs = 200;
const kTapFocusDelayMs = 10;
const kDraggableInputClass = 'draggable-input';

class iDraggableInput extends iDraggable {
  constructor(options = {}) {
    super(options);
    const element = this._domElement;
    if (!element) return;
    installDraggableInputCaptureManager();
    bindReadoutInput(this, element);
    this._touchStart = null;
    element.addEventListener('touchstart', (event) => {
      const touch = event.changedTouches[0];
      this._touchStart = touch ? { x: touch.clientX, y: touch.clientY, time: Date.now() } : null;
    }, { passive: true });
    element.addEventListener('touchmove', (event) => this._onMove(event), { passive: true });
    element.addEventListener('touchend', (event) => this._focusOnTap(event));
  }

  _focusOnTap(event) {
    const start = this._touchStart;
    const touch = event.changedTouches[0];
    this._touchStart = null;
    if (!start || !touch) return;
    const travel = Math.hypot(touch.clientX - start.x, touch.clientY - start.y);
    if (travel >= kTapMaxTravelPx || Date.now() - start.time >= kTapMaxDurationMs) return;
    setTimeout(() => {
      this._domElement.focus();
      this._domElement.select();
    }, kTapFocusDelayMs);
  }

  setValue(value) {
    if (!isNumber(value)) return;
    const element = this._domElement;
    let real = this.fromNormalized(clampUnit(value));
    const min = parseFloat(element?.getAttribute('min'));
    const max = parseFloat(element?.getAttribute('max'));
    if (Number.isFinite(min)) real = Math.max(min, real);
    if (Number.isFinite(max)) real = Math.min(max, real);
    super.setValue(this.toNormalized(real));
    if (!element) return;
    const shown = this._quantizedRealValue();
    element.value = Number.isFinite(shown) ? String(shown) : '';
  }
}

function releaseDraggableInputs() {
  for (const element of document.getElementsByClassName(kDraggableInputClass)) {
    const control = element._iControlInstance;
    if (!control) continue;
    control.setCaptured(false);
    element.classList.remove('captured-control');
  }
}

function installDraggableInputCaptureManager() {
  if (window.releaseDraggableInputs === releaseDraggableInputs) return;
  window.releaseDraggableInputs = releaseDraggableInputs;
  window.addEventListener('mousedown', releaseDraggableInputs, true);
  window.addEventListener('mouseup', (event) => {
    const target = event.target;
    if (!(target instanceof Element) || !target.closest('.' + kDraggableInputClass)) releaseDraggableInputs();
  });
}

const kSvgNamespace = 'http://www.w3.org/2000/svg';
const kNeedleWidth = 400;
const kNeedleHeight = 220;
const kNeedlePivotX = 200;
const kNeedleDefaultTicks = [-20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3];
const kNeedleSmoothing = Math.pow(0.001, 1 / (0.3 * 60));
const kNeedleTickRadius = 200;

class iNeedleVUMeter extends iControl {
  constructor(options = {}) {
    super(options);
    const ticks = String(options.ticks ?? '').split(',').map((t) => parseInt(t, 10)).filter(Number.isFinite);
    this._ticks = ticks.length > 0 ? ticks : kNeedleDefaultTicks;
    this._shape = options.shape === 'lin' ? 'lin' : 'log';
    this._redIfAbove = numberOr(options.redifabove, 0);
    this._targetDb = this._ticks[0];
    this._smoothedDb = this._ticks[0];
    if (!this._domElement) return;
    this._buildDial();
    const animate = () => {
      this._smoothedDb = this._smoothedDb * kNeedleSmoothing + this._targetDb * (1 - kNeedleSmoothing);
      this._smoothedDb = this._smoothedDb * kNeedleSmoothing + this._targetDb * (1 - kNeedleSmoothing);
      this._drawNeedle();
      requestAnimationFrame(animate);
    };
    requestAnimationFrame(animate);
  }

  _position(db) {
    if (this._shape === 'lin') {
      const first = this._ticks[0];
      const last = this._ticks[this._ticks.length - 1];
      return 70 + (db - first) / (last - first) * 260;
    }
    return Math.exp(Math.log(1.055) * 2.1 * db) * kNeedleWidth / 1.5;
  }

  _angle(db) {
    const sine = Math.min(1, Math.max(-1, (this._position(db) - kNeedlePivotX) / kNeedlePivotX));
    return Math.asin(sine);
  }

  _svg(name, attributes) {
    const node = document.createElementNS(kSvgNamespace, name);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
    return node;
  }

  _buildDial() {
    const svg = this._svg('svg', { viewBox: '0 0 ' + kNeedleWidth + ' ' + kNeedleHeight });
    for (const db of this._ticks) {
      const angle = this._angle(db);
      const colour = db > this._redIfAbove ? 'red' : 'currentColor';
      const x = (r) => kNeedlePivotX + r * Math.sin(angle);
      const y = (r) => kNeedleHeight - r * Math.cos(angle);
      svg.appendChild(this._svg('line', {
        x1: x(kNeedleTickRadius - 20), y1: y(kNeedleTickRadius - 20),
        x2: x(kNeedleTickRadius - 5), y2: y(kNeedleTickRadius - 5), stroke: colour,
      }));
      const label = this._svg('text', { 'x': x(kNeedleTickRadius - 35), 'y': y(kNeedleTickRadius - 35), 'fill': colour, 'text-anchor': 'middle' });
      label.textContent = String(db);
      svg.appendChild(label);
    }
    this._needle = this._svg('line', {
      x1: kNeedlePivotX, y1: kNeedleHeight, x2: kNeedlePivotX, y2: kNeedleHeight - kNeedleTickRadius, stroke: 'currentColor',
    });
    svg.appendChild(this._needle);
    this._domElement.appendChild(svg);
  }

  _drawNeedle() {
    const degrees = this._angle(this._smoothedDb) * 180 / Math.PI;
    this._needle.setAttribute('transform', 'rotate(' + degrees + ' ' + kNeedlePivotX + ' ' + kNeedleHeight + ')');
  }

  // The level in dB; a display, so nothing goes to the plug-in.
  setValue(value) {
    if (isNumber(value)) this._targetDb = value;
  }
}
