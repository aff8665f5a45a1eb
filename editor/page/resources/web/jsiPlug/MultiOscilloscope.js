// Scrolling multi-trace oscilloscope. For now it holds its settings and binds to its element;
// traces, pushing and drawing build on this.

const kMultiOscDefaultSampleRate = 48000;
const kMultiOscDefaultDuration = 5.0;
const kMultiOscDefaultColumns = 800;
const kMultiOscDefaultAxisColor = 'rgba(255, 255, 255, 0.4)';

function multiOscNumber(value, fallback) {
  const number = Number(value);
  return value !== undefined && value !== null && value !== '' && Number.isFinite(number) ? number : fallback;
}

class MultiOscilloscope {
  constructor(options = {}) {
    this.minY = multiOscNumber(options.minY, -1.0);
    this.maxY = multiOscNumber(options.maxY, 1.0);
    this.axisColor = options.axisColor || kMultiOscDefaultAxisColor;
    this._sampleRate = multiOscNumber(options.sampleRate, kMultiOscDefaultSampleRate);
    this._duration = multiOscNumber(options.duration, kMultiOscDefaultDuration);
    this._bufferSize = multiOscNumber(options.bufferSize, kMultiOscDefaultColumns);
    this._channelMap = new Map();
    this._traceDrawOrder = [];
    this._grid = null;
    this._messageId = options.messageId;
    this._element = null;
    if (options.id === undefined || options.id === null) return;
    this._element = document.getElementById(options.id);
    if (!this._element) throw new Error('[MultiOsc] no DOM element with id=' + JSON.stringify(String(options.id)));
  }
}
