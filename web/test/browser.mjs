// The web calculator in a real browser: serves the built site on 127.0.0.1,
// drives Chromium through playwright-core, enters a table of states and
// compares the page's status, pH and values with phtable's for the same
// states, bit for bit. Fails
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


// One row per state, each input under one of the library's input names
// (T_K or T_C or T_F, P_bar or P_MPa or P_psia, mNaCl or NaCl_wt_pct or
// NaCl_g_per_kg_water or NaCl_ppm, mCO2 a number or 'sat'): the page enters
// it in that unit, phtable reads it under that name. `expect` lists the
// statuses the row is there to reach ("status" or "status/detail"), so that
// the table keeps covering what it claims to; `says` is a text the status must
// show, `never` one it must not; `note` a field whose note (a load that looks
// like another unit) must show that text.
const STATES = [
  { what: 'in range, no CO2', model: 'speciation', T_K: 373.15, P_bar: 100, mNaCl: 1, mCO2: 0, expect: ['ok'] },
  { what: 'in range, CO2', model: 'speciation', T_K: 423.15, P_bar: 200, mNaCl: 2, mCO2: 0.5, expect: ['ok'] },
  { what: 'cold edge, pure water', model: 'speciation', T_K: 273.15, P_bar: 1, mNaCl: 0, mCO2: 0, expect: ['ok'] },
  { what: 'CO2 above its solubility', model: 'speciation', T_K: 323.15, P_bar: 50, mNaCl: 1, mCO2: 3, expect: ['ok'] },
  { what: 'NaCl above halite saturation', model: 'speciation', T_K: 298.15, P_bar: 100, mNaCl: 8, mCO2: 0, expect: ['ok'] },
  { what: 'Newton step limit', model: 'speciation', T_K: 493.42, P_bar: 896.74, mNaCl: 1.508, mCO2: 2.494,
    expect: ['iteration_cap/newton_steps'], says: 'Compare it with nearby states on the chart' },
  { what: 'below saturation', model: 'speciation', T_K: 473.15, P_bar: 5, mNaCl: 1, mCO2: 0.2, expect: ['pressure_below_saturation'] },
  { what: 'too hot', model: 'speciation', T_K: 573.15, P_bar: 200, mNaCl: 1, mCO2: 0.5, expect: ['out_of_range'] },
  { what: 'too much pressure', model: 'speciation', T_K: 373.15, P_bar: 1500, mNaCl: 1, mCO2: 0, expect: ['out_of_range'] },
  { what: 'negative NaCl', model: 'speciation', T_K: 373.15, P_bar: 100, mNaCl: -1, mCO2: 0, expect: ['undefined'] },
  { what: 'extrapolated in T', model: 'speciation', T_K: 548.15, P_bar: 200, mNaCl: 1, mCO2: 0, extrapolate: true,
    expect: ['ok'], says: "25 K above the model's 523.15 K" },
  { what: 'extrapolated in P, Newton step limit', model: 'speciation', T_K: 373.15, P_bar: 3534, mNaCl: 1, mCO2: 1,
    extrapolate: true, expect: ['iteration_cap/newton_steps'], says: "2534 bar above the model's 1000 bar",
    never: 'nearby states on the chart' },
  { what: 'extrapolation ending on no solution', model: 'speciation', T_K: 600, P_bar: 535, mNaCl: 0, mCO2: 5,
    extrapolate: true, expect: ['not_converged/carbon_balance'] },
  { what: 'in range, no CO2', model: 'empirical', T_K: 573.15, P_bar: 200, mNaCl: 1, mCO2: 0, expect: ['ok'] },
  { what: 'in range, CO2', model: 'empirical', T_K: 373.15, P_bar: 100, mNaCl: 1, mCO2: 1, expect: ['ok'] },
  { what: 'supercritical, dense', model: 'empirical', T_K: 873.15, P_bar: 1000, mNaCl: 0.5, mCO2: 0.1, expect: ['ok'] },
  { what: 'steam', model: 'empirical', T_K: 473.15, P_bar: 5, mNaCl: 1, mCO2: 0, expect: ['pressure_below_saturation'] },
  { what: 'steam, CO2', model: 'empirical', T_K: 373.15, P_bar: 0.5, mNaCl: 1, mCO2: 1, expect: ['pressure_below_saturation'] },
  { what: 'too cold', model: 'empirical', T_K: 298.15, P_bar: 100, mNaCl: 1, mCO2: 0, expect: ['out_of_range'] },
  // Vapour-like water above the critical temperature: never computed.
  { what: 'vapour-like, 0.0017 g/cm3', model: 'empirical', T_K: 650, P_bar: 5, mNaCl: 1, mCO2: 0,
    expect: ['out_of_range/vapour_density'] },
  { what: 'vapour-like, 0.038 g/cm3', model: 'empirical', T_K: 673.15, P_bar: 100, mNaCl: 1, mCO2: 0,
    expect: ['out_of_range/vapour_density'] },
  { what: 'vapour-like, CO2', model: 'empirical', T_K: 700, P_bar: 200, mNaCl: 1, mCO2: 0.5, extrapolate: true,
    expect: ['out_of_range/vapour_density'] },
  // In the users' terms: other units, CO2-saturated brines, a unit mix-up.
  { what: 'the README question, CO2-saturated', model: 'speciation', T_C: 60, P_MPa: 15, NaCl_wt_pct: 3,
    mCO2: 'sat', expect: ['ok'], shows: ['333.15 K, 150 bar, 0.529197 mol/kg NaCl', 'CO₂-saturated: 1.0411'] },
  { what: 'degrees F, psia, ppm', model: 'speciation', T_F: 212, P_psia: 1450.4, NaCl_ppm: 35000, mCO2: 0.5,
    expect: ['ok'], shows: ['373.15 K'] },
  { what: 'g/kg of water', model: 'speciation', T_K: 323.15, P_bar: 50, NaCl_g_per_kg_water: 58.443, mCO2: 0,
    expect: ['ok'], shows: ['1 mol/kg NaCl'] },
  { what: 'CO2-saturated, no solubility', model: 'speciation', T_K: 553.15, P_bar: 1000, mNaCl: 0, mCO2: 'sat',
    extrapolate: true, expect: ['out_of_range/no_solubility'], says: 'finds no gas phase' },
  { what: 'CO2-saturated', model: 'empirical', T_K: 373.15, P_bar: 100, mNaCl: 1, mCO2: 'sat', expect: ['ok'],
    shows: ['the speciation model dissolves'] },
  { what: 'CO2-saturated, no speciation result', model: 'empirical', T_K: 573.15, P_bar: 200, mNaCl: 1, mCO2: 'sat',
    expect: ['out_of_range/no_solubility'], says: 'gives no result here' },
  { what: 'g/kg entered as mol/kg', model: 'empirical', T_K: 573.15, P_bar: 200, mNaCl: 35, mCO2: 0, expect: ['ok'],
    note: ['NaCl', 'ppm or g/kg?'] },
  { what: 'CO2 in another unit', model: 'empirical', T_K: 573.15, P_bar: 200, mNaCl: 1, mCO2: 44, expect: ['ok'],
    note: ['CO2', 'another unit?'] },
];

// The page's field, unit select and input names of each quantity.
const QUANTITIES = [
  { field: 'T', unit: 'T-unit', names: ['T_K', 'T_C', 'T_F'] },
  { field: 'P', unit: 'P-unit', names: ['P_bar', 'P_MPa', 'P_psia'] },
  { field: 'NaCl', unit: 'NaCl-unit', names: ['mNaCl', 'NaCl_wt_pct', 'NaCl_g_per_kg_water', 'NaCl_ppm'] },
  { field: 'CO2', unit: null, names: ['mCO2'] },
];
// The input names a state gives its quantities under, in order.
const namesOf = (s) => QUANTITIES.map((q) => q.names.find((n) => n in s));

// What the status says for a status (and detail) whatever the state.
const STATUS_SAYS = {
  'out_of_range/vapour_density': 'is below 0.322 g/cm³',
  pressure_below_saturation: 'water is steam',
};

// The statuses that are a result; of the others only steam and vapour-like
// water keep one value, the empirical model's density.
const RESULTS = ['ok', 'iteration_cap'];
const densityOnly = (row) => row.status === 'pressure_below_saturation' ||
                             (row.status === 'out_of_range' && row.status_detail === 'vapour_density');

// phtable's rows (every column by name) for the states of one model, in their
// order: one table for each header the states' input names make.
function phtableRows(model, states, extrapolate) {
  const rows = new Array(states.length);
  const headers = new Map();
  states.forEach((s, i) => {
    const header = namesOf(s).join(',');
    if (!headers.has(header)) headers.set(header, []);
    headers.get(header).push(i);
  });
  for (const [header, indexes] of headers) {
    const csv = [header, ...indexes.map((i) => namesOf(states[i]).map((n) => states[i][n]).join(','))].join('\n');
    const out = execFileSync(args.phtable, ['--model', model, '--threads', '1', ...(extrapolate ? ['--extrapolate'] : [])],
                             { input: `${csv}\n` }).toString();
    csvRows(out).forEach((row, k) => { rows[indexes[k]] = row; });
  }
  return rows;
}

// A CSV text without comment lines as objects keyed by the header's names.
function csvRows(text) {
  const lines = text.split('\n').filter((l) => l && !l.startsWith('#'));
  const header = lines[0].split(',');
  return lines.slice(1).map((line) => {
    const f = line.split(',');
    return Object.fromEntries(header.map((name, i) => [name, f[i]]));
  });
}

const csvNumber = (text) => (text === undefined || text === '' ? undefined : Number(text.replace(/^nan$/, 'NaN')));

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

// The same double: the page and phtable compute with the core's own
// elementary functions, so their results agree bit for bit.
const sameNumber = (a, b) => (Number.isNaN(a) && Number.isNaN(b)) || a === b;

// Enters a state (its values in their units, the CO2 perhaps saturated) and
// presses Enter in the temperature field (which computes in place of anything
// still running), then waits until `done` matches; with a model, selects it
// first.
async function compute(page, model, s, done, timeout = 240000) {
  if (model) await page.selectOption('#model', model);
  await page.setChecked('#CO2-saturated', s.mCO2 === 'sat');
  for (const [q, name] of QUANTITIES.map((q, i) => [q, namesOf(s)[i]])) {
    if (q.unit) await page.selectOption(`#${q.unit}`, name);
    if (s[name] !== 'sat') await page.fill(`#${q.field}`, String(s[name]));
  }
  await page.press('#T', 'Enter');
  await page.waitForSelector(done, { timeout });
}

// Fills fields ([id, text] pairs) with the units as they are, presses Enter in
// the last and waits until `done` matches.
async function type(page, fields, done) {
  for (const [id, v] of fields) await page.fill(`#${id}`, String(v));
  await page.press(`#${fields[fields.length - 1][0]}`, 'Enter');
  await page.waitForSelector(done);
}

// What the page shows of its result: status, pH, texts, the CSV it offers,
// and how many numbers its tables show.
async function shown(page) {
  return page.evaluate(async () => {
    const $ = (id) => document.getElementById(id);
    const link = $('download-result');
    return {
      status: $('status').dataset.value,
      text: $('status').textContent,
      pH: $('pH').dataset.value,
      caption: $('chart-caption').textContent,
      state: $('result-state').textContent,
      notes: $('notes').textContent,
      fieldNotes: Object.fromEntries(['NaCl', 'CO2'].map((f) => [f, $(`${f}-note`).hidden ? '' : $(`${f}-note`).textContent])),
      csv: link.hidden || !link.href.startsWith('blob:') ? '' : await (await fetch(link.href)).text(),
      numbers: $('details').hidden ? 0 : [...document.querySelectorAll('#tables td.num')].filter((c) => c.title).length,
      button: $('compute').textContent,
    };
  });
}

// The page's result of one state against phtable's row: the same status,
// detail and pH, and of the model's values exactly those that a state with
// that status shows.
function compare(s, got, want, failures) {
  const fail = (text) => failures.push(`${s.model} ${s.what}: ${text}`);
  const key = want.status_detail ? `${want.status}/${want.status_detail}` : want.status;
  if (!s.expect.includes(key) && !s.expect.includes(want.status)) fail(`phtable gives ${key}, not ${s.expect.join(' or ')}`);
  if (got.status !== want.status) fail(`status ${got.status}, phtable ${want.status}`);
  const pH = got.pH === '' ? NaN : Number(got.pH);
  // phtable's speciation rows may keep what was computed from an undefined
  // input; the page shows a pH only with a result.
  const wantPH = RESULTS.includes(want.status) ? csvNumber(want.pH) : NaN;
  if (!sameNumber(pH, wantPH)) fail(`pH ${got.pH}, phtable ${want.pH}`);
  for (const text of [s.says, STATUS_SAYS[key], STATUS_SAYS[want.status]].filter(Boolean)) {
    if (!got.text.includes(text)) fail(`the status does not say "${text}": "${got.text}"`);
  }
  if (s.never && got.text.includes(s.never)) fail(`the status says "${s.never}": "${got.text}"`);
  for (const text of s.shows || []) {
    if (!`${got.state} ${got.notes}`.includes(text)) fail(`the page does not show "${text}": "${got.state} ${got.notes}"`);
  }
  for (const field of ['NaCl', 'CO2']) {
    const want = s.note && s.note[0] === field ? s.note[1] : '';
    if (want ? !got.fieldNotes[field].includes(want) : got.fieldNotes[field]) {
      fail(`the ${field} field's note is "${got.fieldNotes[field]}", not "${want}"`);
    }
  }
  const [row] = csvRows(got.csv);
  if (!row) return fail('no result to download');
  // The state as the library converted it, the same on the page as in phtable.
  for (const name of ['T_K', 'P_bar', 'mNaCl', 'mCO2']) {
    if (row[name] !== want[name] && Number(row[name]) !== Number(want[name])) {
      fail(`${name} ${row[name]}, phtable ${want[name]}`);
    }
  }
  if (row.status_detail !== want.status_detail) fail(`detail "${row.status_detail}", phtable "${want.status_detail}"`);
  if (row.in_range !== want.in_range) fail(`in_range ${row.in_range}, phtable ${want.in_range}`);
  const values = Object.keys(row).slice(Object.keys(row).indexOf('status_detail') + 1);
  let present = 0;
  for (const name of values) {
    const wanted = csvNumber(want[name]) !== undefined &&
                   (RESULTS.includes(want.status) || (densityOnly(want) && name === 'rho_g_cm3'));
    const page = csvNumber(row[name]);
    if ((page !== undefined) !== wanted) fail(`${name} is ${page === undefined ? 'not ' : ''}shown, phtable ${want[name]}`);
    if (page !== undefined) present++;
    if (wanted && !sameNumber(page, csvNumber(want[name]))) fail(`${name} ${row[name]}, phtable ${want[name]}`);
  }
  if (got.numbers !== present) fail(`the tables show ${got.numbers} numbers, the download ${present}`);
  if (got.caption.includes('NaN')) fail(`caption "${got.caption}"`);
  if (got.button !== 'Compute') fail(`the button says ${got.button} after the curve`);
}

function watch(page, problems, requests = true) {
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`exception: ${e.message}`));
  if (requests) page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
  page.on('worker', (w) => w.on('console', (m) => {
    if (m.type() === 'error') problems.push(`worker console: ${m.text()}`);
  }));
}

// Typos: each names its field and text, marks the field, and computes nothing;
// the CO2 field of a CO2-saturated brine is not read.
async function checkTypos(page, failures) {
  const good = [['T', '373.15'], ['P', '100'], ['NaCl', '1'], ['CO2', '0']];
  const cases = [
    { typed: [['T', '6O']], says: ["Temperature: '6O' is not a number"], marked: ['T'] },
    { typed: [['P', '1,000']], says: ["Pressure: '1,000' may mean 1000 or 1.000"], marked: ['P'] },
    { typed: [['NaCl', ' '], ['CO2', '1e999']],
      says: ['NaCl added: no number entered', "CO₂ added: '1e999' is too large a number"], marked: ['CO2', 'NaCl'] },
  ];
  await page.selectOption('#model', 'speciation');
  await compute(page, null, { T_K: 373.15, P_bar: 100, mNaCl: 1, mCO2: 0 }, '#status[data-value="ok"]');
  for (const c of cases) {
    const fields = new Map([...good, ...c.typed]);
    await type(page, [...fields], '#status[data-value="invalid_input"]');
    const got = await page.evaluate(() => ({
      text: document.getElementById('status').textContent,
      marked: [...document.querySelectorAll('[aria-invalid="true"]')].map((f) => f.id).sort(),
      pH: document.getElementById('pH').textContent,
      caption: document.getElementById('chart-caption').textContent,
      button: document.getElementById('compute').textContent,
    }));
    const wrong = c.says.filter((t) => !got.text.includes(t));
    if (wrong.length || got.marked.join() !== [...c.marked].sort().join() || got.pH !== '–' ||
        got.caption.includes('NaN') || got.button !== 'Compute') {
      failures.push(`typo ${JSON.stringify(c.typed)}: ${JSON.stringify(got)}`);
    }
  }
  // A corrected field is no longer marked, and a decimal comma is read as the point.
  await page.fill('#NaCl', '1');
  if (await page.getAttribute('#NaCl', 'aria-invalid')) failures.push('corrected NaCl still marked');
  await type(page, [...good.slice(0, 1), ['P', '100,5'], ...good.slice(2)], '#status[data-value="ok"]');
  const state = await page.textContent('#result-state');
  if (!state.includes('100.5 bar')) failures.push(`P '100,5': "${state}"`);
  await page.fill('#CO2', 'abc');
  await page.check('#CO2-saturated');
  const disabled = await page.isDisabled('#CO2');
  await type(page, good.slice(0, 1), '#status[data-value="ok"]');
  if (!disabled || !(await page.textContent('#result-state')).includes('CO₂-saturated')) {
    failures.push('CO2-saturated: the CO2 field is read or not disabled');
  }
  await page.uncheck('#CO2-saturated');
  await page.fill('#CO2', '0');
}

// The page's curve (its CSV download) against phtable over the same
// temperatures, and a labelled band for each long run of one reason for no pH.
async function checkCurve(page, model, s, failures) {
  await compute(page, model, s, '#chart[data-state="done"]');
  const got = await page.evaluate(async () => ({
    csv: await (await fetch(document.getElementById('download-curve').href)).text(),
    labels: [...document.querySelectorAll('#chart .gap-label')].map((t) => t.textContent),
    markerLine: document.querySelectorAll('#chart .marker-line').length,
    curves: document.querySelectorAll('#chart polyline.curve').length,
  }));
  const points = csvRows(got.csv);
  const want = phtableRows(model, points.map((p) => ({ ...s, T_K: p.T_K })), false);
  const where = `${model} curve at ${s.P_bar} bar`;
  points.forEach((p, i) => {
    const w = want[i];
    const wantPH = RESULTS.includes(w.status) ? csvNumber(w.pH) : NaN;
    if (p.status !== w.status || p.status_detail !== w.status_detail || !sameNumber(csvNumber(p.pH), wantPH)) {
      failures.push(`${where}, ${p.T_K} K: ${p.status} ${p.status_detail} ${p.pH}; phtable ${w.status} ${w.status_detail} ${w.pH}`);
    }
  });
  const BAND = { pressure_below_saturation: 'steam', vapour_density: 'vapour' };
  for (const [reason, label] of Object.entries(BAND)) {
    const n = want.filter((w) => w.status_detail === reason || w.status === reason).length;
    if (n >= 10 && !got.labels.some((t) => t.startsWith(label))) failures.push(`${where}: no ${label} band (${got.labels})`);
  }
  return got;
}

// Cancel: while the worker cannot finish (its module held back), the button
// is a Cancel button; pressing it ends the worker and says "Cancelled", and
// the next computation runs on a fresh worker.
async function checkCancel(browser, base, problems, failures) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 900 } });
  // The held request fails when its worker ends: that one is expected.
  watch(page, problems, false);
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  let first = true;
  await page.route('**/brineph.wasm', async (route) => {
    if (first) {
      first = false;
      await held;
    }
    await route.continue().catch(() => {});
  });
  try {
    const started = page.waitForEvent('worker');
    await page.goto(base);
    const cancelled = await started;
    const ended = new Promise((resolve) => cancelled.once('close', () => resolve(true)));
    await page.waitForFunction(() => document.getElementById('compute').textContent === 'Cancel');
    await page.click('#compute');
    await page.waitForSelector('#status[data-value="cancelled"]');
    const got = await page.evaluate(() => ({
      button: document.getElementById('compute').textContent,
      busy: document.getElementById('busy').textContent,
      text: document.getElementById('status').textContent,
      pH: document.getElementById('pH').textContent,
    }));
    if (got.button !== 'Compute' || got.busy !== 'Cancelled' || !got.text.startsWith('Cancelled') || got.pH !== '–') {
      failures.push(`cancel: ${JSON.stringify(got)}`);
    }
    release();
    const limit = new Promise((resolve) => { setTimeout(() => resolve(false), 30000).unref(); });
    if (!await Promise.race([ended, limit])) failures.push('cancel: the cancelled worker was not ended');
    await page.click('#compute');
    await page.waitForSelector('#status[data-value="ok"]');
    if (page.workers().length !== 1) failures.push(`cancel: ${page.workers().length} workers after a new computation`);
  } finally {
    release();
    await page.close();
  }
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
    watch(page, problems);
    await page.goto(base);
    await page.waitForSelector('#status[data-value]');

    await checkTypos(page, failures);

    const expected = new Map();
    for (const model of ['speciation', 'empirical']) {
      for (const extrapolate of [false, true]) {
        const states = STATES.filter((s) => s.model === model && !s.extrapolate === !extrapolate);
        if (states.length) phtableRows(model, states, extrapolate).forEach((row, i) => expected.set(states[i], row));
      }
    }

    console.log('model       T        P       NaCl   CO2   ext status (page / phtable)              pH page - phtable');
    for (const s of STATES) {
      await page.setChecked('#extrapolate', Boolean(s.extrapolate));
      await compute(page, s.model, s, '#chart[data-state="done"]');
      const got = await shown(page);
      const want = expected.get(s);
      const pH = got.pH === '' ? NaN : Number(got.pH);
      const [T, P, NaCl, CO2] = namesOf(s).map((n) => String(s[n]));
      console.log(`${s.model.padEnd(11)} ${T.padEnd(8)} ${P.padEnd(7)} ` +
                  `${NaCl.padEnd(6)} ${CO2.padEnd(5)} ${s.extrapolate ? 'yes' : 'no '} ` +
                  `${`${got.status} / ${want.status}`.padEnd(36)} ` +
                  `${Number.isNaN(pH) ? '(none)' : (pH - csvNumber(want.pH)).toExponential(2)}`);
      compare(s, got, want, failures);
    }
    await page.uncheck('#extrapolate');

    // The empirical model's range text names what it never computes.
    await page.selectOption('#model', 'empirical');
    const range = await page.textContent('#model-range');
    if (!['saturation pressure', '647.096 K', '0.322 g/cm³'].every((t) => range.includes(t))) {
      failures.push(`empirical range: "${range}"`);
    }

    // Curves against phtable: steam below the saturation pressure and, for the
    // empirical model, vapour-like water above the critical temperature are
    // bands; the entered T (no pH) is still marked.
    const steam = await checkCurve(page, 'speciation', { T_K: 473.15, P_bar: 10, mNaCl: 1, mCO2: 0 }, failures);
    if (steam.curves < 1 || steam.markerLine !== 1) failures.push(`chart at 10 bar: ${JSON.stringify(steam)}`);
    await checkCurve(page, 'empirical', { T_K: 700, P_bar: 50, mNaCl: 1, mCO2: 0 }, failures);

    await checkCancel(browser, base, problems, failures);

    // The screenshot: the README's question, CO2-saturated brine of 3 wt%
    // NaCl at 60 degrees C and 15 MPa, its curve complete.
    await compute(page, 'speciation', { T_C: 60, P_MPa: 15, NaCl_wt_pct: 3, mCO2: 'sat' },
                  '#chart[data-state="done"]');
    const drawn = await page.evaluate(() => ({
      curves: document.querySelectorAll('#chart polyline.curve').length,
      marker: document.querySelectorAll('#chart .marker').length,
      rows: document.querySelectorAll('#tables tbody tr').length,
    }));
    if (drawn.curves < 2 || drawn.marker !== 1) failures.push(`chart: ${JSON.stringify(drawn)}`);
    // Every value but the gas amounts, which a CO2-saturated brine has none of.
    if (drawn.rows < 19) failures.push(`speciation table has ${drawn.rows} rows`);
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
