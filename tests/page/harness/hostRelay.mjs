// Connects a page to the real plug-in: spawns the given command (`tolves-host editor ...`),
// writes every message that the page posts to its standard input, one JSON text per line, and
// evaluates in the page every line of its standard output that calls a page function; the other
// lines are the bridge's diagnostics.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import readline from 'node:readline';
import { openPage } from './session.mjs';

const kPageCall = /^\s*(SPVFD|SCVFD|SCMFD|SAMFD|SMMFD)\(/;

export async function connectHost(browser, file, { command, args = [], cwd, env, beforeLoad } = {}) {
  const host = spawn(command, args, { cwd, env, stdio: ['pipe', 'pipe', 'pipe'] });
  const diagnostics = [];
  const errors = [];
  let evaluated = Promise.resolve();
  let session = null;
  const pending = [];

  const evaluate = (line) => {
    evaluated = evaluated.then(() => session.call(line)).catch((error) => errors.push(error));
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
    async close() {
      host.stdin.end();
      if (host.exitCode === null) await once(host, 'exit');
      await session.close();
      return host.exitCode;
    },
  };
}
