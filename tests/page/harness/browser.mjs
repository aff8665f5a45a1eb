// Debian's chromium, headless, never a downloaded browser. The flags keep a closed network quiet;
// Playwright gives every launch a fresh profile of its own.
import { chromium } from 'playwright-core';

export const kChromiumPath = process.env.TOLVES_CHROMIUM ?? '/usr/bin/chromium';

const kChromiumFlags = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export function launchBrowser() {
  return chromium.launch({ executablePath: kChromiumPath, headless: true, args: kChromiumFlags });
}
