// One page under test in its own browser context, with its clock under the test's control
// (timers and animation frames run only when the test advances time) and with what it posts
// to the plug-in recorded.
import { pathToFileURL } from 'node:url';

export const kFrameMs = 16;
// Generous: the browser and the plug-in act on their own time, and the machine may be busy.
const kDeadlineMs = 30000;
const kStartTime = new Date('2024-01-01T00:00:00Z').getTime();
const kStartOffsetMs = 1000;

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
  // repeat.sh --throttle: a slow page makes a race with the browser or the plug-in show at will.
  const throttle = Number(process.env.TOLVES_CPU_THROTTLE);
  if (throttle > 1) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  }
  // Paused from the start, then one second on: the page starts at the same time and with nothing
  // due however long the set-up takes (an installed clock would run in real time until paused).
  await page.clock.pauseAt(kStartTime);
  await page.clock.fastForward(kStartOffsetMs);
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

// The promise's value, or a failure that names what did not happen before the deadline.
export async function withDeadline(promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: not within ${kDeadlineMs} ms`)), kDeadlineMs);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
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

  // Resolves after the browser's next rendering step, which runs on real time whatever the page's
  // clock: by then every size observer has reported the layout as it stands.
  renderingStep() {
    return withDeadline(this.page.evaluate(() => new Promise((resolve) => {
      const observer = new ResizeObserver(() => {
        observer.disconnect();
        resolve();
      });
      observer.observe(document.documentElement);
    })), 'a rendering step');
  }

  // Resizes the window and resolves once the page has seen the new size: its resize event has
  // been dispatched, and the size observers have reported the layout that follows. The browser
  // delivers both in its own rendering step, on real time, never on the page's clock.
  async resize(size) {
    const changes = await this.page.evaluate(([width, height]) => {
      if (window.innerWidth === width && window.innerHeight === height) return false;
      window.__tolvesResized = new Promise((resolve) => {
        const seen = () => {
          if (window.innerWidth !== width || window.innerHeight !== height) return;
          window.removeEventListener('resize', seen);
          resolve();
        };
        window.addEventListener('resize', seen);
      });
      return true;
    }, [size.width, size.height]);
    await this.page.setViewportSize(size);
    if (changes) {
      await withDeadline(this.page.evaluate(() => window.__tolvesResized), `resized to ${size.width} x ${size.height}`);
    }
    await this.renderingStep();
  }

  close() {
    return this.context.close();
  }
}
