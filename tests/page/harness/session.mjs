// One page under test in its own browser context, with its clock under the test's control
// (timers and animation frames run only when the test advances time) and with what it posts
// to the plug-in recorded.
import { pathToFileURL } from 'node:url';

export const kFrameMs = 16;
const kStartTime = new Date('2024-01-01T00:00:00Z').getTime();

// messages: 'record' injects a recording IPlugSendMsg before the page's scripts; a function
// also receives each message as JSON text; 'absent' leaves IPlugSendMsg undefined, as in an
// ordinary browser. deviceScaleFactor is the page's device pixel ratio; viewport and screen are
// the window's and the screen's sizes (the screen is the window's unless given).
export async function openPage(browser, file, {
  messages = 'record', beforeLoad = null, deviceScaleFactor = 1, viewport = { width: 1024, height: 768 }, screen,
} = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor, ...(screen ? { screen } : {}) });
  const page = await context.newPage();
  const session = new PageSession(context, page);
  await page.clock.install({ time: kStartTime });
  await page.clock.pauseAt(kStartTime + 1000);
  if (typeof messages === 'function') await page.exposeFunction('__tolvesRelay', messages);
  if (messages !== 'absent') {
    await page.addInitScript((relay) => {
      window.__sentMessages = [];
      window.IPlugSendMsg = (message) => {
        window.__sentMessages.push(JSON.parse(JSON.stringify(message)));
        if (relay) window.__tolvesRelay(JSON.stringify(message));
      };
    }, typeof messages === 'function');
  }
  if (beforeLoad) await page.addInitScript(beforeLoad);
  await page.goto(pathToFileURL(file).href);
  return session;
}

export class PageSession {
  constructor(context, page) {
    this.context = context;
    this.page = page;
    this.consoleErrors = [];
    this.pageErrors = [];
    this.requests = [];
    page.on('console', (message) => {
      if (message.type() === 'error') this.consoleErrors.push(message.text());
    });
    page.on('pageerror', (error) => this.pageErrors.push(error));
    page.on('request', (request) => this.requests.push(request.url()));
  }

  // Evaluates script text the way the plug-in does.
  call(script) {
    return this.page.evaluate(script);
  }

  async callAll(scripts) {
    for (const script of scripts) await this.call(script);
  }

  // Every message posted so far, oldest first.
  sent() {
    return this.page.evaluate(() => window.__sentMessages);
  }

  // The messages posted since the last call, which forgets them.
  takeSent() {
    return this.page.evaluate(() => window.__sentMessages.splice(0));
  }

  async takeSentOfKind(kind) {
    return (await this.takeSent()).filter((message) => message.msg === kind);
  }

  // Runs the page's timers and animation frames for the given number of frames.
  frames(count = 1) {
    return this.page.clock.runFor(count * kFrameMs);
  }

  runFor(ms) {
    return this.page.clock.runFor(ms);
  }

  close() {
    return this.context.close();
  }
}
