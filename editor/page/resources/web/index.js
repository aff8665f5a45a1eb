// Page behaviour: preset dialogs, bypass, dependent controls, meters, scope feed and curve.

// A control cell that shows as disabled, or as bypassed, takes no input at all: made inert, it is
// out of reach of the keyboard as well as the pointer, so no value can be typed into a control
// that looks disabled. The cells follow their own class and the body's.
(function lockInactiveControlCells() {
  const kCellSelector =
    '.tolves-knob-stage, .tolves-switch-cell, .tolves-select-cell, .tolves-radio-cell, .tolves-core__limit';
  const kBypassedAreaSelector = '.tolves-core, .tolves-controls';
  const cells = Array.from(document.querySelectorAll(kCellSelector));

  function update() {
    const bypassed = document.body.classList.contains('bypass-on');
    for (const cell of cells) {
      cell.inert = cell.classList.contains('disabled') || (bypassed && cell.closest(kBypassedAreaSelector) !== null);
    }
  }

  const observer = new MutationObserver(update);
  for (const element of [document.body, ...cells]) {
    observer.observe(element, { attributes: true, attributeFilter: ['class'] });
  }
  update();
})();

(function pageBehaviour() {
  const kMsgLoadPreset = 9;
  const kMsgSavePreset = 10;

  const kIntegerReadoutIntervalMs = 80;
  const kDefaultSaveName = 'My Preset';
  const TOLVES_FALLBACK_PRESETS = [
    'Init', 'Drum Punch', 'Snare Crack', 'Kick Tight', 'Snare Cut', 'Drum Bus', 'Vocal Air', 'Vocal Soften',
    'Mix Glue', 'Subtle Warm', 'Heavy Smash', 'EDM Punch', 'Acoustic Pick', 'Perc Body',
  ];

  // Parameter indices whose values from the plug-in change more than their own control.
  const kParamTolve = 0;
  const kParamOutputGain = 2;
  const kParamAutoOutput = 3;
  const kParamAutoRelease = 13;
  const kParamUpperGainLimit = 15;
  const kParamLowerGainLimit = 16;
  const kParamFocusFirst = 20;
  const kParamFocusLast = 24;

  // Output Gain's range and the knob's sweep.
  const kOutputGainMinDb = -12;
  const kOutputGainSpanDb = 24;
  const kKnobStartDeg = -135;
  const kKnobSweepDeg = 270;
  const kLimitFullScaleDb = 12;

  const kScopeInputColor = 'rgb(67, 205, 255)';
  const kScopeGainColor = '#FFD23F';
  const kScopeDefaultLayout = ['in', 'out'];
  const kScopeMinDB = -12;
  const kScopeMaxDB = 12;
  const kScopeInputMin = -1.0;
  const kScopeInputMax = 1.0;
  const kScopeDuration = 5.0;

  // Level meters: 24 segments of 2 dB over -48..0 dBFS.
  const kMeterIds = ['inL', 'inR', 'outL', 'outR'];
  const kMeterSegments = 24;
  const kMeterRangeDb = 48;

  // Gain-change meter: every frame counts as 1/60 s.
  const kBoostFrameSeconds = 1 / 60;
  const mBoostTau = 0.05;
  const mBoostSnapEps = 0.01;
  const mBoostMaxDb = 12;
  const kBoostHalfMeterPercent = 50;
  // Beyond any gain change the plug-in makes, and within what the readout shows; a target held
  // there keeps the smoothing finite, so its frames always come to an end.
  const kBoostReadoutLimitDb = 99.9;
  let mBoostTarget = 0;
  let mBoostCurrent = 0;
  let mBoostRafPending = false;

  const kLimitLinesFirstDrawMs = 50;

  // Focus-equaliser curve: 20 Hz..20 kHz across 110 units, +12..-12 dB down 70 units.
  const kCurveSampleRate = 48000;
  const kCurvePoints = 96;
  const kCurveWidth = 110;
  const kCurveHeight = 70;
  const kCurveMinHz = 20;
  const kCurveMaxHz = 20000;
  const kCurveRangeDb = 12;
  const kCurveFloor = 1e-9;
  const kCurveFilterQ = 0.7071;
  const kCurveMinQ = 0.01;
  const kCurveRedrawMs = 250;
  const kFocusParams = [
    ['kFocusHPFFreq', 30], ['kFocusLPFFreq', 18000], ['kFocusBellFreq', 1000], ['kFocusBellGain', 0], ['kFocusBellQ', 1],
  ];

  let scopeConfigured = false;

  const byId = (id) => document.getElementById(id);
  const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

  // The one control of an element id, or null (the registry answers arrays for shared ids).
  function controlOf(id) {
    if (typeof GetControlById !== 'function') return null;
    const found = GetControlById(id);
    return found && !Array.isArray(found) ? found : null;
  }

  function realValue(control) {
    return control.fromNormalized(control.getValue());
  }

  function realValueOr(id, fallback) {
    const control = controlOf(id);
    return control ? realValue(control) : fallback;
  }

  function switchLooksOn(element) {
    return element.getAttribute('aria-checked') === 'true' || element.classList.contains('on');
  }

  // A switch is on when its widget holds 0.5 or more; before the widget exists, as it looks.
  function switchIsOn(id) {
    const control = controlOf(id);
    if (control) return control.getValue() >= 0.5;
    const element = byId(id);
    return element ? switchLooksOn(element) : false;
  }

  // Adds effects to every value from the plug-in, after the controls have taken it.
  function wrapOnParamChange(effects) {
    const previous = window.OnParamChange;
    window.OnParamChange = function (paramIdx, value) {
      previous(paramIdx, value);
      effects(Number(paramIdx), Number(value));
    };
  }

  function onFirstControlSetup(listener) {
    window.addEventListener('ControlSetup', listener, { once: true });
  }

  function showModal(element) {
    if (!element || typeof bootstrap === 'undefined') return;
    bootstrap.Modal.getOrCreateInstance(element).show();
  }

  // Closes a dialog whatever state its fade is in. Bootstrap ignores a dismissal while the dialog
  // is still fading in, so a press in those first moments waits for the end of the fade.
  function dialogCloser(modal) {
    if (!modal) return () => {};
    let fadingIn = false;
    modal.addEventListener('show.bs.modal', () => { fadingIn = true; });
    modal.addEventListener('shown.bs.modal', () => { fadingIn = false; });
    return () => {
      if (typeof bootstrap === 'undefined') return;
      const hide = () => bootstrap.Modal.getOrCreateInstance(modal).hide();
      if (fadingIn) modal.addEventListener('shown.bs.modal', hide, { once: true });
      else hide();
    };
  }

  // Enter in a dialog's field acts as its confirming button.
  function enterClicks(field, button) {
    field?.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      event.preventDefault();
      button?.click();
    });
  }

  // ---- Preset dialogs ----

  function populateFactoryPresets() {
    const select = byId('presetList');
    if (!select || select.options.length > 0) return;
    const group = document.createElement('optgroup');
    group.label = '\u2500\u2500 Factory Presets \u2500\u2500';
    for (const name of TOLVES_FALLBACK_PRESETS) {
      group.appendChild(new Option(name, name, false, name === window.tolvesSelectedPreset));
    }
    select.appendChild(group);
  }

  function wirePresetDialogs() {
    const select = byId('presetList');
    const okButton = byId('presetModalOk');
    const loadSelected = () => {
      const name = select ? select.value : '';
      if (!name) return;
      SAMFUI(kMsgLoadPreset, name.length, name);
      window.tolvesSelectedPreset = name;
    };
    byId('open-preset-modal')?.addEventListener('click', () => {
      populateFactoryPresets();
      showModal(byId('presetModal'));
    });
    // Presets are tried one after another while the dialog stays open; Ok loads once more.
    select?.addEventListener('change', loadSelected);
    const closePresetDialog = dialogCloser(byId('presetModal'));
    okButton?.addEventListener('click', () => {
      loadSelected();
      closePresetDialog();
    });
    enterClicks(select, okButton);

    const nameInput = byId('savePresetNameInput');
    const saveButton = byId('confirmSavePresetBtn');
    byId('open-save-modal')?.addEventListener('click', () => {
      const current = window.tolvesSelectedPreset;
      if (nameInput) nameInput.value = current && current !== 'Init' ? current : kDefaultSaveName;
      showModal(byId('savePresetModal'));
    });
    const closeSaveDialog = dialogCloser(byId('savePresetModal'));
    saveButton?.addEventListener('click', () => {
      closeSaveDialog();
      const name = nameInput ? nameInput.value.trim() : '';
      if (!name) return;
      SAMFUI(kMsgSavePreset, name.length, name);
      window.tolvesSelectedPreset = name;
    });
    enterClicks(nameInput, saveButton);
  }

  // ---- Switch look and bypass ----

  function showSwitchState(element, on) {
    element.classList.toggle('on', on);
    element.setAttribute('aria-checked', on ? 'true' : 'false');
  }

  // A click shows at once; the widget then sets "on" from its value, and aria-checked follows
  // the class whichever sets it, values from the plug-in included.
  function wireSwitchLook() {
    for (const element of document.querySelectorAll('.tolves-switch')) {
      element.addEventListener('click', () => showSwitchState(element, !element.classList.contains('on')));
      new MutationObserver(() => {
        const on = element.classList.contains('on') ? 'true' : 'false';
        if (element.getAttribute('aria-checked') !== on) element.setAttribute('aria-checked', on);
      }).observe(element, { attributes: true, attributeFilter: ['class'] });
    }
  }

  function setBypassState(b) {
    const bypassed = !!b;
    window.tolvesBypassed = bypassed;
    const button = byId('btn-bypass');
    if (button) showSwitchState(button, bypassed);
    document.body.classList.toggle('bypass-on', bypassed);
  }
  window.setBypassState = setBypassState;

  function wireBypassButton() {
    setBypassState(window.tolvesBypassed ?? false);
    const button = byId('btn-bypass');
    button?.addEventListener('click', () => {
      const bypassed = !button.classList.contains('on');
      setBypassState(bypassed);
      SAMFUI(kMsgSetBypass, -1, bypassed ? '1' : '0');
    });
  }

  // ---- Dependent enabling ----

  function setCellEnabled(element, enabled) {
    if (!element) return;
    element.classList.toggle('disabled', !enabled);
    if (enabled) element.style.removeProperty('pointer-events');
    else element.style.pointerEvents = 'none';
  }

  const stageOf = (id) => byId(id)?.closest('.tolves-knob-stage') ?? null;

  function showAutoOutput(on) {
    setCellEnabled(stageOf('kOutputGain'), !on);
  }

  function showAutoRelease(on) {
    setCellEnabled(stageOf('kReleaseTime'), !on);
    setCellEnabled(byId('kAutoReleaseMode')?.closest('.tolves-select-cell') ?? null, on);
  }

  function showDriveOn() {
    setCellEnabled(stageOf('kTolveDriveAmount'), switchIsOn('kTolveDriveOn'));
  }

  // The switch's own click handler runs first; its state is read on the next task.
  function afterSwitchClick(id, show) {
    const element = byId(id);
    element?.addEventListener('click', () => setTimeout(() => show(switchLooksOn(element)), 0));
  }

  // ---- Output Gain display and automatic output preview ----

  function showOutputGain(normalized) {
    const rotator = byId('kOutputGain')?.querySelector('.rotator');
    if (rotator) rotator.style.transform = 'rotate(' + (kKnobStartDeg + kKnobSweepDeg * normalized) + 'deg)';
    const readout = byId('kOutputGain-val');
    if (readout) readout.value = (kOutputGainMinDb + kOutputGainSpanDb * normalized).toFixed(1);
  }

  // Shows at once the Output Gain that the plug-in will compute for the current Tolve and limits.
  function previewAutoOutput() {
    if (!switchIsOn('kAutoOutput')) return;
    const tolve = controlOf('kTolve');
    if (!tolve) return;
    let n = Math.abs(1 - tolve.getValue());
    const gain = kOutputGainMinDb + kOutputGainSpanDb * n;
    const upper = realValueOr('kUpperGainLimit', kLimitFullScaleDb);
    const lower = Math.abs(realValueOr('kLowerGainLimit', -kLimitFullScaleDb));
    if (gain > 0 && gain > lower) n = (kLimitFullScaleDb + lower) / kOutputGainSpanDb;
    else if (gain < 0 && Math.abs(gain) > upper) n = (kLimitFullScaleDb - upper) / kOutputGainSpanDb;
    if (Number.isFinite(n)) showOutputGain(n);
  }

  function wireDependentControls() {
    byId('kTolveDriveOn')?.addEventListener('change', showDriveOn);
    showDriveOn();

    wrapOnParamChange((paramIdx, value) => {
      if (paramIdx === kParamAutoOutput) showAutoOutput(value >= 0.5);
      else if (paramIdx === kParamAutoRelease) showAutoRelease(value >= 0.5);
      else if (paramIdx === kParamOutputGain && Number.isFinite(value)) showOutputGain(clamp(value, 0, 1));
      else if (paramIdx === kParamTolve) previewAutoOutput();
    });

    afterSwitchClick('kAutoOutput', showAutoOutput);
    // The plug-in computes the Output Gain anew whenever Tolve, Auto Output or either limit
    // changes, so the preview follows each of them; their controls raise "change" for the user's
    // moves and for values from the plug-in alike.
    for (const id of ['kTolve', 'kAutoOutput', 'kUpperGainLimit', 'kLowerGainLimit']) {
      byId(id)?.addEventListener('change', previewAutoOutput);
    }
    showAutoOutput(switchIsOn('kAutoOutput'));

    afterSwitchClick('kAutoRelease', showAutoRelease);
    showAutoRelease(switchIsOn('kAutoRelease'));
  }

  // ---- Level meters and the gain-change meter ----

  function meterSegment(db) {
    return clamp(Math.floor((db + kMeterRangeDb) / kMeterRangeDb * kMeterSegments + 0.5), 0, kMeterSegments);
  }

  function renderMeters(m) {
    if (!m || typeof m !== 'object') return;
    for (const id of kMeterIds) {
      const db = m[id];
      if (typeof db !== 'number' || Number.isNaN(db)) continue;
      controlOf('meter-' + id)?.setValue(meterSegment(db));
    }
    mBoostTarget = Number.isFinite(m.boost) ? clamp(m.boost, -kBoostReadoutLimitDb, kBoostReadoutLimitDb) : 0;
    if (!mBoostRafPending) {
      mBoostRafPending = true;
      requestAnimationFrame(tickBoostMeter);
    }
  }
  window.renderMeters = renderMeters;

  const signedDb = (db) => (db >= 0 ? '+' : '') + db.toFixed(1);

  function tickBoostMeter() {
    mBoostRafPending = false;
    const alpha = 1 - Math.exp(-kBoostFrameSeconds / mBoostTau);
    mBoostCurrent += (mBoostTarget - mBoostCurrent) * alpha;
    if (Math.abs(mBoostTarget - mBoostCurrent) < mBoostSnapEps) mBoostCurrent = mBoostTarget;

    const height = clamp(Math.abs(mBoostCurrent) / mBoostMaxDb * kBoostHalfMeterPercent, 0, kBoostHalfMeterPercent);
    const up = byId('core-boost-up');
    const down = byId('core-boost-down');
    if (up) up.style.height = (mBoostCurrent >= 0 ? height : 0) + '%';
    if (down) down.style.height = (mBoostCurrent >= 0 ? 0 : height) + '%';
    const readout = byId('core-boost-value');
    if (readout) readout.textContent = signedDb(mBoostCurrent);

    if (mBoostCurrent !== mBoostTarget) {
      mBoostRafPending = true;
      requestAnimationFrame(tickBoostMeter);
    }
  }

  // ---- Limit lines ----

  const limitOffsetPercent = (db) =>
    kBoostHalfMeterPercent - clamp(Math.abs(db) / kLimitFullScaleDb * kBoostHalfMeterPercent, 0, kBoostHalfMeterPercent);

  function drawUpperLimit(upper) {
    const line = byId('core-boost-limit-up');
    if (line) line.style.top = limitOffsetPercent(Math.max(0, upper)) + '%';
    const readout = byId('kUpperGainLimit-val');
    if (readout) readout.textContent = signedDb(upper);
  }

  function drawLowerLimit(lower) {
    const line = byId('core-boost-limit-down');
    if (line) line.style.bottom = limitOffsetPercent(lower) + '%';
    const readout = byId('kLowerGainLimit-val');
    if (readout) readout.textContent = lower.toFixed(1);
  }

  // A limit's value in dB: its control's, else its default, else its readout's text.
  function limitValue(id, fallback, readoutPrefix) {
    const control = controlOf(id);
    if (!control) return fallback;
    let db = Number.isFinite(control.getValue()) ? realValue(control) : control.getDefault();
    if (!Number.isFinite(db)) {
      const text = byId(id + '-val')?.textContent.replace(readoutPrefix, '') ?? '';
      db = text.trim() === '' ? NaN : Number(text);
    }
    return db;
  }

  function updateBoostLimitLines() {
    if (!byId('kUpperGainLimit') || !byId('kLowerGainLimit')) return;
    const upper = limitValue('kUpperGainLimit', kLimitFullScaleDb, '+');
    const lower = limitValue('kLowerGainLimit', -kLimitFullScaleDb, '');
    if (Number.isFinite(upper)) drawUpperLimit(upper);
    if (Number.isFinite(lower)) drawLowerLimit(lower);
  }

  let lastUpperDrawn = kLimitFullScaleDb;
  let lastLowerDrawn = -kLimitFullScaleDb;

  // Reads the faders every frame, so the lines follow a drag before the plug-in answers.
  function pollBoostLimitLines() {
    const upperControl = controlOf('kUpperGainLimit');
    const lowerControl = controlOf('kLowerGainLimit');
    if (upperControl && lowerControl) {
      const upper = realValue(upperControl);
      const lower = realValue(lowerControl);
      if (Number.isFinite(upper) && upper !== lastUpperDrawn) {
        lastUpperDrawn = upper;
        drawUpperLimit(upper);
      }
      if (Number.isFinite(lower) && lower !== lastLowerDrawn) {
        lastLowerDrawn = lower;
        drawLowerLimit(lower);
      }
    }
    requestAnimationFrame(pollBoostLimitLines);
  }

  function wireMeters() {
    onFirstControlSetup(() => {
      requestAnimationFrame(pollBoostLimitLines);
      setTimeout(updateBoostLimitLines, kLimitLinesFirstDrawMs);
    });
  }

  // ---- Oscilloscope feed ----

  function currentScope() {
    return Array.isArray(document.oscilloscopes) ? document.oscilloscopes[0] ?? null : null;
  }

  function configureScope() {
    const scope = currentScope();
    if (!scope || scopeConfigured) return;
    scope.addTrace('in', {
      color: kScopeInputColor, lineWidth: 1.0, gain: 1.0, zIndex: 0, yRange: [kScopeInputMin, kScopeInputMax],
      autoScale: false, renderStyle: 'bar', alpha: 0.7,
    });
    scope.addTrace('gain', {
      color: kScopeGainColor, lineWidth: 2, gain: 1.0, zIndex: 1, yRange: [kScopeMinDB, kScopeMaxDB],
      autoScale: false, renderStyle: 'line',
    });
    scope.setGrid({
      minValue: kScopeMinDB, maxValue: kScopeMaxDB, lineColor: 'rgba(128,128,128,0.20)',
      centerColor: 'rgba(128,128,128,0.45)', textColor: 'rgba(220,220,220,0.60)', duration: kScopeDuration,
    });
    scopeConfigured = true;
  }

  function resolveScopeLayout(payload) {
    const layout = payload ? payload.layout : undefined;
    const usable = Array.isArray(layout) && layout.length > 0 &&
      layout.every((id) => typeof id === 'string' && id.length > 0);
    return usable ? layout : kScopeDefaultLayout.slice();
  }

  function pushScopeData(payload) {
    const scope = currentScope();
    if (!scope || !payload) return;
    const points = payload.n;
    if (!Number.isInteger(points) || points <= 0) return;
    if (typeof payload.data !== 'string' || payload.data === '') return;
    if (payload.frozen === true) return;
    const layout = resolveScopeLayout(payload);
    configureScope();
    if (payload.reset === true) {
      for (const id of Array.from(scope._channelMap.keys())) scope.clearTrace(id);
    }
    if (Number.isFinite(payload.sr) && payload.sr > 0) scope._sampleRate = payload.sr;
    scope.pushRaw(payload.data, points, layout, payload.zoom);
  }

  window.configureScope = configureScope;
  window.resolveScopeLayout = resolveScopeLayout;
  window.pushScopeData = pushScopeData;

  function wireScopeFeed() {
    onFirstControlSetup(() => {
      try {
        configureScope();
      } catch (error) {
        console.error('[scope] eager configureScope failed:', error);
      }
    });
  }

  // ---- Focus-equaliser curve ----

  // Magnitude of one RBJ cookbook section at a fixed 48 kHz.
  function rbjBiquadMag(freqHz, fcHz, Q, gainDb, type) {
    const w0 = 2 * Math.PI * fcHz / kCurveSampleRate;
    const cosW0 = Math.cos(w0);
    const alpha = Math.sin(w0) / (2 * Math.max(kCurveMinQ, Q));
    let b0, b1, b2, a0, a1, a2;
    if (type === 'hpf') {
      b0 = (1 + cosW0) / 2; b1 = -(1 + cosW0); b2 = (1 + cosW0) / 2;
      a0 = 1 + alpha; a1 = -2 * cosW0; a2 = 1 - alpha;
    } else if (type === 'lpf') {
      b0 = (1 - cosW0) / 2; b1 = 1 - cosW0; b2 = (1 - cosW0) / 2;
      a0 = 1 + alpha; a1 = -2 * cosW0; a2 = 1 - alpha;
    } else {
      const A = Math.pow(10, gainDb / 40);
      b0 = 1 + alpha * A; b1 = -2 * cosW0; b2 = 1 - alpha * A;
      a0 = 1 + alpha / A; a1 = -2 * cosW0; a2 = 1 - alpha / A;
    }
    const [B0, B1, B2, A1, A2] = [b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0];
    const w = 2 * Math.PI * freqHz / kCurveSampleRate;
    const numerator = (B0 + B1 * Math.cos(w) + B2 * Math.cos(2 * w)) ** 2 + (B1 * Math.sin(w) + B2 * Math.sin(2 * w)) ** 2;
    const denominator = (1 + A1 * Math.cos(w) + A2 * Math.cos(2 * w)) ** 2 + (A1 * Math.sin(w) + A2 * Math.sin(2 * w)) ** 2;
    if (!Number.isFinite(denominator) || !(denominator > 0)) return 1;
    return Math.sqrt(Math.max(0, numerator / denominator));
  }

  function readFocusEqParam(id, fallback) {
    return realValueOr(id, fallback);
  }

  function markerPosition(hz) {
    if (hz <= kCurveMinHz) return 0;
    if (hz >= kCurveMaxHz) return kCurveWidth;
    return Math.log(hz / kCurveMinHz) / Math.log(kCurveMaxHz / kCurveMinHz) * kCurveWidth;
  }

  function drawMarker(id, hz) {
    const marker = byId(id);
    if (!marker || !Number.isFinite(hz)) return;
    const x = String(markerPosition(hz));
    marker.setAttribute('x1', x);
    marker.setAttribute('x2', x);
  }

  function curvePath(hpf, lpf, bellHz, bellDb, bellQ) {
    const decades = Math.log(kCurveMaxHz / kCurveMinHz);
    let d = '';
    for (let i = 0; i < kCurvePoints; i++) {
      const t = i / (kCurvePoints - 1);
      const hz = kCurveMinHz * Math.exp(t * decades);
      const magnitude = rbjBiquadMag(hz, hpf, kCurveFilterQ, 0, 'hpf') *
        rbjBiquadMag(hz, bellHz, bellQ, bellDb, 'bell') * rbjBiquadMag(hz, lpf, kCurveFilterQ, 0, 'lpf');
      const level = 20 * Math.log10(Math.max(kCurveFloor, magnitude));
      const y = (kCurveRangeDb - level) / (2 * kCurveRangeDb) * kCurveHeight;
      d += (i === 0 ? 'M' : 'L') + (kCurveWidth * t).toFixed(1) + ' ' + y.toFixed(2) + ' ';
    }
    return d.trimEnd();
  }

  function updateFocusEqCurve() {
    const [hpf, lpf, bellHz, bellDb, bellQ] = kFocusParams.map(([id, fallback]) => readFocusEqParam(id, fallback));
    const path = byId('focus-eq-curve-combined');
    // A value that is no number leaves the drawing as it was.
    if (path && [hpf, lpf, bellHz, bellDb, bellQ].every(Number.isFinite)) {
      path.setAttribute('d', curvePath(hpf, lpf, bellHz, bellDb, bellQ));
    }
    drawMarker('focus-eq-marker-hpf', hpf);
    drawMarker('focus-eq-marker-lpf', lpf);
  }

  function triggerCurveUpdate() {
    updateFocusEqCurve();
  }

  function wireFocusCurve() {
    for (const [id] of kFocusParams) byId(id + '-val')?.addEventListener('input', triggerCurveUpdate);
    onFirstControlSetup(() => {
      for (const [id] of kFocusParams) {
        const control = controlOf(id);
        if (!control) continue;
        const previous = control._changeCallback;
        control.setChangeCallback((value) => {
          previous.call(control, value);
          triggerCurveUpdate();
        });
      }
      updateFocusEqCurve();
    });
    wrapOnParamChange((paramIdx) => {
      if (paramIdx >= kParamFocusFirst && paramIdx <= kParamFocusLast) triggerCurveUpdate();
    });
    const timer = setInterval(() => {
      if (byId('focus-eq-curve-combined')) updateFocusEqCurve();
      else clearInterval(timer);
    }, kCurveRedrawMs);
  }

  // ---- Integer readouts ----

  function roundIntegerReadouts() {
    for (const readout of document.querySelectorAll('input[data-integer="1"]')) {
      const text = readout.value.trim();
      const number = Number(text);
      if (text === '' || !Number.isFinite(number) || Number.isInteger(number)) continue;
      readout.value = String(Math.floor(number + 0.5));
    }
  }

  document.addEventListener('DOMContentLoaded', () => {
    wirePresetDialogs();
    wireSwitchLook();
    wireBypassButton();
    wireDependentControls();
    wireMeters();
    wrapOnParamChange((paramIdx) => {
      if (paramIdx === kParamUpperGainLimit || paramIdx === kParamLowerGainLimit) setTimeout(updateBoostLimitLines, 0);
    });
    wireScopeFeed();
    populateFactoryPresets();
    wireFocusCurve();
    postToPlugin({ msg: 'JSREADY' });
  });
  setInterval(roundIntegerReadouts, kIntegerReadoutIntervalMs);
})();
