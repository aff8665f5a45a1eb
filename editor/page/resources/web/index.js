// Page behaviour: preset dialogs, bypass, dependent controls, meters, scope feed and curve.
