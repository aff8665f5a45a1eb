// The plug-in's side of the protocol as script text, formatted the way the plug-in formats it.

// SPVFD(%i, %f): the value with six decimals.
export function spvfd(paramIdx, value) {
  return `SPVFD(${paramIdx}, ${value.toFixed(6)})`;
}

// SAMFD(tag, size, "base64"): the size counts the base64 text and a terminator.
export function samfd(msgTag, text) {
  const base64 = Buffer.from(text, 'utf8').toString('base64');
  return `SAMFD(${msgTag}, ${base64.length + 1}, "${base64}")`;
}

export function samfdJson(msgTag, document) {
  return samfd(msgTag, JSON.stringify(document));
}

export const kMsgJSON = -1;
export const kMsgBypassState = 14;

export function descriptor(id, min, max, defaultValue, step, { displayType = 0, label = '', name = '' } = {}) {
  return { default: defaultValue, displayType, id, label, max, min, name, step };
}

// A "params" document as an SAMFD call.
export function paramsCall(descriptors) {
  return samfdJson(kMsgJSON, { id: 'params', params: descriptors });
}

// The text that the page base64-encoded in an SAMFUI message.
export function samfuiText(message) {
  return Buffer.from(message.data, 'base64').toString('utf8');
}
