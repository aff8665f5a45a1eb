// What the browser benchmarks share: running the page's simulated clock for some minutes in
// chunks, taking the measurements over to Node after each chunk, the heap after garbage
// collection at the end of every simulated minute and of the run, and how the times are told.
export async function runSimulatedMinutes(context, page, { minutes, chunkMs, collect }) {
  const cdp = await context.newCDPSession(page);
  const heaps = [];
  const totalMs = minutes * 60000;
  for (let elapsed = 0; elapsed < totalMs;) {
    const step = Math.min(chunkMs, totalMs - elapsed);
    await page.clock.runFor(step);
    elapsed += step;
    await collect();
    if (elapsed % 60000 === 0 || elapsed === totalMs) {
      await cdp.send('HeapProfiler.collectGarbage');
      heaps.push((await cdp.send('Runtime.getHeapUsage')).usedSize);
    }
  }
  return heaps;
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

const ms = (value) => `${value.toFixed(3)} ms`;

export const mib = (bytes) => `${(bytes / 1048576).toFixed(2)} MiB`;

export const spread = (values) =>
  `median ${ms(percentile(values, 0.5))}, 99th percentile ${ms(percentile(values, 0.99))}`;
