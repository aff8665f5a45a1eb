// Page events: UI mode, dispatch of the plug-in's arbitrary messages, resize handle and scaling.
