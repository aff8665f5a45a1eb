// Connects a page to the real plug-in: spawns the given command (`tolves-host editor ...`),
// writes every message that the page posts to its standard input, one JSON text per line, and
// evaluates in the page every line of its standard output that calls a page function; the other
// lines are the bridge's diagnostics.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import readline from 'node:readline';
import { openPage, withDeadline } from './session.mjs';

const kPageCall = /^\s*(SPVFD|SCVFD|SCMFD|SAMFD|SMMFD)\(/;
// A tag -1 document whose JSON text begins {"data": (base64 eyJkYXRhIjoi): the waveform.
const kWaveformCall = /^\s*SAMFD\(-1, \d+, "eyJkYXRhIjoi/;
const kPresetListCall = /^\s*SAMFD\(11,/;
// The page's messages that the plug-in answers with exactly one preset list, the last call of its
// answer but for the bypass state after a "READY": "JSREADY", "READY" (8), load preset (9), save
// preset (10) and preset list (11). A save that fails answers nothing.
const kListAnswered = (message) => message.msg === 'JSREADY' ||
  (message.msg === 'SAMFUI' && [8, 9, 10, 11].includes(message.msgTag));

export async function connectHost(browser, file, { command, args = [], cwd, env, beforeLoad } = {}) {
  const host = spawn(command, args, { cwd, env, stdio: ['pipe', 'pipe', 'pipe'] });
  const diagnostics = [];
  const errors = [];
  let evaluated = Promise.resolve();
  let session = null;
  const pending = [];
  let listsEvaluated = 0;
  let listWaiters = [];
  const countList = () => {
    listsEvaluated++;
    const due = listWaiters.filter((waiter) => waiter.count <= listsEvaluated);
    listWaiters = listWaiters.filter((waiter) => waiter.count > listsEvaluated);
    due.forEach((waiter) => waiter.resolve());
  };

  // The waveform document comes twenty times a second and is 140 KB of text: on a loaded machine
  // the page falls behind it, and every later call would wait behind the backlog for good. Of the
  // waveform documents still waiting only the newest is evaluated; every other call is, in order.
  let waiting = [];
  const evaluateWaiting = async () => {
    const lines = waiting;
    waiting = [];
    const newestWaveform = lines.findLastIndex((line) => kWaveformCall.test(line));
    for (const [i, line] of lines.entries()) {
      if (i === newestWaveform || !kWaveformCall.test(line)) {
        await session.call(line).catch((error) => errors.push(error));
        if (kPresetListCall.test(line)) countList();
      }
    }
  };
  const evaluate = (line) => {
    waiting.push(line);
    if (waiting.length === 1) evaluated = evaluated.then(evaluateWaiting);
  };
  readline.createInterface({ input: host.stdout }).on('line', (line) => {
    if (!kPageCall.test(line)) diagnostics.push(line);
    else if (session) evaluate(line);
    else pending.push(line);
  });
  host.stderr.on('data', (chunk) => diagnostics.push(String(chunk)));

  session = await openPage(browser, file, {
    messages: (json) => { host.stdin.write(json + '\n'); },
    beforeLoad,
  });
  pending.splice(0).forEach(evaluate);

  return {
    session,
    diagnostics,
    errors,
    // Resolves once every page call received so far has been evaluated.
    settled: () => evaluated,
    // Resolves once the page has evaluated the plug-in's answer to every announcement and preset
    // command it has posted so far: from then on the page holds the values of the last wave, and
    // no answer still on its way can put an older value back. After a save that fails it waits
    // in vain, and fails after a while.
    async answered() {
      const count = (await session.sent()).filter(kListAnswered).length;
      if (listsEvaluated >= count) return;
      const answered = new Promise((resolve) => listWaiters.push({ count, resolve }));
      await withDeadline(answered, `the plug-in's answers to ${count} page messages`);
    },
    async close() {
      host.stdin.end();
      if (host.exitCode === null) await once(host, 'exit');
      await session.close();
      return host.exitCode;
    },
  };
}
