// The web calculator in a real browser: serves the built site on 127.0.0.1,
// drives Chromium through playwright-core, enters a table of states and
// compares the page's pH and status with phtable's for the same states. Fails
// on any console error, failed request or uncaught exception of the page or
// its worker. Saves a screenshot of the page with a chart.
//
//   node browser.mjs --site DIR --modules DIR/node_modules --phtable PATH
//                    [--chromium PATH] [--screenshot FILE]
import { execFileSync } from 'node:child_process';
import { createReadStream, existsSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';
import process from 'node:process';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const required of ['site', 'modules', 'phtable']) {
  if (!args[required]) throw new Error(`missing --${required}`);
}
const { chromium } = createRequire(path.join(path.resolve(args.modules), 'index.js'))('playwright-core');

// Browser maths libraries may differ from glibc in the last bits.
const PH_TOLERANCE = 1e-9;

// One row per state; `expect` is the status the row is there to reach, so that
// the table keeps covering what it claims to.
const STATES = [
  { what: 'in range, no CO2', model: 'speciation', T_K: 373.15, P_bar: 100, mNaCl: 1, mCO2: 0, expect: 'ok' },
  { what: 'in range, CO2', model: 'speciation', T_K: 423.15, P_bar: 200, mNaCl: 2, mCO2: 0.5, expect: 'ok' },
  { what: 'cold edge, pure water', model: 'speciation', T_K: 273.15, P_bar: 1, mNaCl: 0, mCO2: 0, expect: 'ok' },
  { what: 'CO2 above its solubility', model: 'speciation', T_K: 323.15, P_bar: 50, mNaCl: 1, mCO2: 3, expect: 'ok' },
  { what: 'NaCl above halite saturation', model: 'speciation', T_K: 298.15, P_bar: 100, mNaCl: 8, mCO2: 0, expect: 'ok' },
  { what: 'Newton step limit', model: 'speciation', T_K: 493.42, P_bar: 896.74, mNaCl: 1.508, mCO2: 2.494, expect: 'iteration_cap' },
  { what: 'below saturation', model: 'speciation', T_K: 473.15, P_bar: 5, mNaCl: 1, mCO2: 0.2, expect: 'pressure_below_saturation' },
  { what: 'too hot', model: 'speciation', T_K: 573.15, P_bar: 200, mNaCl: 1, mCO2: 0.5, expect: 'out_of_range' },
  { what: 'too much pressure', model: 'speciation', T_K: 373.15, P_bar: 1500, mNaCl: 1, mCO2: 0, expect: 'out_of_range' },
  { what: 'negative NaCl', model: 'speciation', T_K: 373.15, P_bar: 100, mNaCl: -1, mCO2: 0, expect: 'undefined' },
  { what: 'in range, no CO2', model: 'empirical', T_K: 573.15, P_bar: 200, mNaCl: 1, mCO2: 0, expect: 'ok' },
  { what: 'in range, CO2', model: 'empirical', T_K: 373.15, P_bar: 100, mNaCl: 1, mCO2: 1, expect: 'ok' },
  { what: 'supercritical', model: 'empirical', T_K: 873.15, P_bar: 1000, mNaCl: 0.5, mCO2: 0.1, expect: 'ok' },
  { what: 'steam', model: 'empirical', T_K: 473.15, P_bar: 5, mNaCl: 1, mCO2: 0, expect: 'pressure_below_saturation' },
  { what: 'steam, CO2', model: 'empirical', T_K: 373.15, P_bar: 0.5, mNaCl: 1, mCO2: 1, expect: 'pressure_below_saturation' },
  { what: 'too cold', model: 'empirical', T_K: 298.15, P_bar: 100, mNaCl: 1, mCO2: 0, expect: 'out_of_range' },
];

// phtable's pH and status for the states of one model, in their order.
function phtableRows(model, states) {
  const csv = ['T_K,P_bar,mNaCl,mCO2', ...states.map((s) => `${s.T_K},${s.P_bar},${s.mNaCl},${s.mCO2}`)].join('\n');
  const out = execFileSync(args.phtable, ['--model', model, '--threads', '1'], { input: `${csv}\n` }).toString();
  const lines = out.split('\n').filter((l) => l && !l.startsWith('#'));
  const header = lines[0].split(',');
  const at = (name) => header.indexOf(name);
  return lines.slice(1).map((line) => {
    const f = line.split(',');
    return { status: f[at('status')], pH: Number(f[at('pH')].replace(/^nan$/, 'NaN')) };
  });
}

// A static file server for the built site, on a free port of 127.0.0.1.
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png', '.json': 'application/json',
};
function serve(root) {
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const file = path.join(root, decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname));
    if (!file.startsWith(root + path.sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function findChromium() {
  if (args.chromium) return args.chromium;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      if (existsSync(path.join(dir, name))) return path.join(dir, name);
    }
  }
  throw new Error('chromium not found on PATH: pass --chromium');
}

const sameNumber = (a, b) => (Number.isNaN(a) && Number.isNaN(b)) || Math.abs(a - b) <= PH_TOLERANCE;

// Fills the form's fields ([id, value] pairs), computes, and waits until
// `done` matches; with a model, selects it first.
async function compute(page, model, fields, done, timeout) {
  if (model) await page.selectOption('#model', model);
  for (const [id, v] of fields) await page.fill(`#${id}`, String(v));
  await page.click('#compute');
  await page.waitForSelector(done, { timeout });
}

async function main() {
  const root = path.resolve(args.site);
  const server = await serve(root);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({
    executablePath: findChromium(),
    // Chromium's own background traffic, refused on a closed network, stays off.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  const failures = [];
  const problems = [];  // console errors, failed requests, uncaught exceptions
  try {
    const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
    page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
    page.on('pageerror', (e) => problems.push(`exception: ${e.message}`));
    page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
    page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
    page.on('worker', (w) => w.on('console', (m) => {
      if (m.type() === 'error') problems.push(`worker console: ${m.text()}`);
    }));
    await page.goto(base);
    await page.waitForSelector('#status[data-value]');

    // Kelvin and Celsius stay in step; #T_K holds kelvin.
    await page.fill('#T_C', '100');
    const kelvin = await page.inputValue('#T_K');
    if (kelvin !== '373.15') failures.push(`°C 100 gave #T_K ${kelvin}, not 373.15`);

    // A decimal comma is read as the point; a comma that may separate
    // thousands is not read at all.
    await page.selectOption('#model', 'speciation');
    for (const [P, want, shown] of [['100,5', 'ok', '100.5 bar'], ['1,000', 'undefined', '? bar']]) {
      await compute(page, null, [['T_K', '373.15'], ['P_bar', P], ['mNaCl', '1'], ['mCO2', '0']],
                    '#status[data-value]', 120000);
      const got = await page.evaluate(() => ({
        status: document.getElementById('status').dataset.value,
        state: document.getElementById('result-state').textContent,
      }));
      if (got.status !== want || !got.state.includes(shown)) {
        failures.push(`P '${P}': status ${got.status}, "${got.state}"; expected ${want}, ${shown}`);
      }
    }

    const expected = new Map();
    for (const model of ['speciation', 'empirical']) {
      const states = STATES.filter((s) => s.model === model);
      phtableRows(model, states).forEach((row, i) => expected.set(states[i], row));
    }

    console.log('model       T_K      P_bar   mNaCl  mCO2  status (page / phtable)              pH page - phtable');
    for (const s of STATES) {
      await compute(page, s.model, ['T_K', 'P_bar', 'mNaCl', 'mCO2'].map((id) => [id, s[id]]),
                    '#status[data-value]', 120000);
      const got = await page.evaluate(() => ({
        status: document.getElementById('status').dataset.value,
        pH: document.getElementById('pH').dataset.value,
      }));
      const pH = got.pH === '' ? NaN : Number(got.pH);
      const want = expected.get(s);
      const line = `${s.model.padEnd(11)} ${String(s.T_K).padEnd(8)} ${String(s.P_bar).padEnd(7)} ` +
                   `${String(s.mNaCl).padEnd(6)} ${String(s.mCO2).padEnd(5)} ` +
                   `${`${got.status} / ${want.status}`.padEnd(36)} ${Number.isNaN(pH) ? '(none)' : (pH - want.pH).toExponential(2)}`;
      console.log(line);
      if (got.status !== want.status) failures.push(`${s.model} ${s.what}: status ${got.status}, phtable ${want.status}`);
      // The page shows a pH only with a status that has one (phtable's
      // speciation rows keep what was computed from an undefined input).
      const wantPH = ['ok', 'iteration_cap'].includes(want.status) ? want.pH : NaN;
      if (!sameNumber(pH, wantPH)) failures.push(`${s.model} ${s.what}: pH ${got.pH}, phtable ${want.pH}`);
      if (want.status !== s.expect) failures.push(`${s.model} ${s.what}: phtable gives ${want.status}, not ${s.expect}`);
    }

    // An extrapolation that ends on a point failing a balance: no pH, and
    // nothing of that point shown as a result.
    await page.check('#extrapolate');
    await compute(page, 'speciation', [['T_K', '600'], ['P_bar', '535'], ['mNaCl', '0'], ['mCO2', '5']],
                  '#status[data-value]', 120000);
    const failed = await page.evaluate(() => ({
      status: document.getElementById('status').dataset.value,
      pH: document.getElementById('pH').dataset.value,
      notes: document.querySelectorAll('#notes li').length,
      tables: document.getElementById('details').hidden,
    }));
    if (JSON.stringify(failed) !== JSON.stringify({ status: 'not_converged', pH: '', notes: 0, tables: true })) {
      failures.push(`not_converged: ${JSON.stringify(failed)}`);
    }
    await page.uncheck('#extrapolate');

    // A pressure at which the water boils inside the range: the curve stops,
    // the steam band is shaded, and the entered T (no pH) is still marked.
    await compute(page, 'speciation',
                  [['T_K', '473.15'], ['P_bar', '10'], ['mNaCl', '1'], ['mCO2', '0']],
                  '#chart[data-state="done"]', 240000);
    const steam = await page.evaluate(() => ({
      curves: document.querySelectorAll('#chart polyline.curve').length,
      gaps: [...document.querySelectorAll('#chart .gap-label')].map((t) => t.textContent),
      markerLine: document.querySelectorAll('#chart .marker-line').length,
    }));
    if (steam.curves < 1 || !steam.gaps.some((t) => t.startsWith('steam')) || steam.markerLine !== 1) {
      failures.push(`chart at 10 bar: ${JSON.stringify(steam)}`);
    }

    // The screenshot: a CO2-bearing brine, its curve complete.
    await compute(page, 'speciation',
                  [['T_K', '373.15'], ['P_bar', '100'], ['mNaCl', '1'], ['mCO2', '1.5']],
                  '#chart[data-state="done"]', 240000);
    const drawn = await page.evaluate(() => ({
      curves: document.querySelectorAll('#chart polyline.curve').length,
      marker: document.querySelectorAll('#chart .marker').length,
      rows: document.querySelectorAll('#tables tbody tr').length,
    }));
    if (drawn.curves < 2 || drawn.marker !== 1) failures.push(`chart: ${JSON.stringify(drawn)}`);
    if (drawn.rows < 20) failures.push(`speciation table has ${drawn.rows} rows`);
    if (args.screenshot) {
      await page.screenshot({ path: args.screenshot, fullPage: true });
      console.log(`screenshot: ${args.screenshot}`);
    }
  } finally {
    await browser.close();
    server.close();
  }
  failures.push(...problems);
  if (failures.length) {
    console.error(`FAILED:\n  ${failures.join('\n  ')}`);
    process.exit(1);
  }
  console.log(`${STATES.length} states agree with phtable; no console errors`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
