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
