// The page: reads the state in the units chosen, hands it to the worker (the
// library converts the units), shows the pH, the status
// in words, the results the model returns for the state, and the curve of pH
// against T.
import { drawChart } from './chart.js';

// The models' advertised ranges, for the curve and for the advice shown with
// a status; the library decides what is in range.
const MODELS = {
  speciation: {
    name: 'speciation model',
    T: [273.15, 523.15],
    curvePoints: 101,
    range: '273.15–523.15 K (0–250 °C) and from the saturation pressure of water up to 1000 bar',
    pMax: 1000,
  },
  empirical: {
    name: 'empirical model',
    T: [373.15, 973.15],
    curvePoints: 121,
    range: '373.15–973.15 K (100–700 °C) and 0–4000 bar',
    // Where the library computes nothing, whatever the options.
    water: 'where water is a liquid or a dense fluid: not below the saturation pressure (steam) ' +
           'nor, above the critical temperature of 647.096 K, where its density is below 0.322 g/cm³',
    pMax: 4000,
  },
};

// The statuses that are a result: only these show a pH and the model's values.
const RESULTS = new Set(['ok', 'iteration_cap']);

const $ = (id) => document.getElementById(id);
const ui = {
  form: $('state-form'), T: $('T'), P: $('P'), NaCl: $('NaCl'), CO2: $('CO2'),
  saturated: $('CO2-saturated'), notes_NaCl: $('NaCl-note'), notes_CO2: $('CO2-note'),
  model: $('model'), extrapolate: $('extrapolate'), compute: $('compute'),
  busy: $('busy'), pH: $('pH'), pHActivity: $('pH_activity'), pHActivityLine: $('pH-activity-line'),
  status: $('status'), notes: $('notes'), chart: $('chart'), caption: $('chart-caption'),
  details: $('details'), tables: $('tables'), version: $('version'), modelRange: $('model-range'),
  resultState: $('result-state'), downloadResult: $('download-result'), downloadCurve: $('download-curve'), legendActivity: $('legend-activity'), legendGap: $('legend-gap'), legendCap: $('legend-cap'),
};

let worker = null;
let running = false;  // the worker is computing `current`; the Compute button cancels it
let columns = null;  // the models' result columns, from the library
let nextId = 1;
// The computation being shown: {id, model, input, state, extrapolate, errors,
// result, points, total, done, cancelled}; state, in K, bar and mol/kg, is
// the library's conversion of the input, known with the result.
let current = null;

// ---- The fields: each number in the unit chosen beside it (the select's
// value is the library's input name), the CO2 also CO2-saturated.

const FIELDS = [
  { key: 'T', label: 'Temperature' },
  { key: 'P', label: 'Pressure' },
  { key: 'NaCl', label: 'NaCl added' },
  { key: 'CO2', label: 'CO₂ added' },
];
const UNIT_TEXT = {
  T_K: 'K', T_C: '°C', T_F: '°F', P_bar: 'bar', P_MPa: 'MPa', P_psia: 'psia', mNaCl: 'mol/kg',
  NaCl_wt_pct: 'wt%', NaCl_g_per_kg_water: 'g/kg H₂O', NaCl_ppm: 'ppm', mCO2: 'mol/kg',
};

function decimal(x) {
  return String(Number(x.toFixed(10)));
}
// A field being corrected is no longer marked.
ui.form.addEventListener('input', (event) => unmark(event.target));
ui.saturated.addEventListener('change', () => {
  ui.CO2.disabled = ui.saturated.checked;
  unmark(ui.CO2);
});

// A field's number, or why it holds none. A decimal comma is read as the
// point ("0,5"), but not where it may separate thousands ("1,000" is 1000 to
// some and 1 to others).
function reading(text) {
  const raw = text.trim();
  if (raw === '') return { error: 'no number entered' };
  const quoted = `'${raw.length > 24 ? `${raw.slice(0, 24)}…` : raw}'`;
  if (/^[+-]?[1-9]\d{0,2},\d{3}$/.test(raw)) {
    return { error: `${quoted} may mean ${raw.replace(',', '')} or ${raw.replace(',', '.')}: write the one you mean` };
  }
  const t = raw.replace(',', '.');
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t)) return { error: `${quoted} is not a number` };
  const value = Number(t);
  return Number.isFinite(value) ? { value } : { error: `${quoted} is too large a number` };
}

function number(text) {
  const r = reading(text);
  return 'value' in r ? r.value : NaN;
}

// The input, each value with its unit, and an error for each field that holds
// no number.
function readInput() {
  const input = {};
  const errors = [];
  for (const { key, label } of FIELDS) {
    if (key === 'CO2' && ui.saturated.checked) {
      input.CO2 = { saturated: true };
      continue;
    }
    const unit = key === 'CO2' ? 'mCO2' : $(`${key}-unit`).value;
    const r = reading(ui[key].value);
    input[key] = { unit, value: 'value' in r ? r.value : NaN };
    if (!('value' in r)) errors.push({ field: ui[key], message: `${label}: ${r.error}` });
  }
  return { input, errors };
}

// The input in words: "60 °C, 15 MPa, 3 wt% NaCl, CO₂-saturated".
function inputText(input) {
  const part = (key) => `${input[key].value} ${UNIT_TEXT[input[key].unit]}`;
  return `${part('T')}, ${part('P')}, ${part('NaCl')} NaCl, ` +
    (input.CO2.saturated ? 'CO₂-saturated' : `${part('CO2')} CO₂`);
}

// A state of the library's units in words.
function stateText(state) {
  return `${formatValue(state.T_K)} K, ${formatValue(state.P_bar)} bar, ${formatValue(state.mNaCl)} mol/kg NaCl, ` +
    (state.mCO2 === Infinity ? 'CO₂-saturated' : `${formatValue(state.mCO2)} mol/kg CO₂`);
}

// Whether an input is in the library's units already.
function sameUnits(input) {
  return input.T.unit === 'T_K' && input.P.unit === 'P_bar' && input.NaCl.unit === 'mNaCl';
}

function mark(field, message) {
  field.setAttribute('aria-invalid', 'true');
  field.title = message;
}

function unmark(field) {
  field.removeAttribute('aria-invalid');
  field.removeAttribute('title');
}

// ---- The worker.

function startWorker() {
  worker = new Worker('worker.js');
  worker.onmessage = (event) => receive(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    fail(`The calculator could not start (${event.message || 'worker error'}).`);
  };
}

// Ends the worker with whatever it is computing and starts a fresh one.
function restartWorker() {
  worker.terminate();
  startWorker();
  setRunning(false);
}

// While a computation runs the Compute button is its Cancel button.
function setRunning(on) {
  running = on;
  ui.compute.textContent = on ? 'Cancel' : 'Compute';
  ui.compute.classList.toggle('cancel', on);
  ui.busy.textContent = 'computing…';
  ui.busy.hidden = !on;
}

function fail(message) {
  setRunning(false);
  ui.status.className = 'status bad';
  ui.status.replaceChildren(para('strong', 'The calculator is not available.'),
                            para('span', `${message} Reload the page; if that does not help, open it ` +
                                 'from a web server (python3 -m http.server -b 127.0.0.1), not as a file.'));
}

function receive(message) {
  switch (message.type) {
    case 'ready':
      columns = message.columns;
      ui.version.textContent = `brineph ${message.version}.`;
      break;
    case 'failed':
      fail(message.message);
      break;
    case 'result':
      if (current && message.id === current.id) showResult(message.result);
      break;
    case 'curve':
      if (current && message.id === current.id) {
        current.points.push(...message.points);
        current.done = message.done;
        if (message.done) {
          setRunning(false);
          ui.chart.dataset.state = 'done';
          offerCurve();
          // The advice may point at the chart now that its curve is there.
          if (current.result) showStatus(current.result);
        }
        redrawChart();
      }
      break;
    default:
      break;
  }
}

// ---- One computation.

function curveTemperatures(model) {
  const [lo, hi] = MODELS[model].T;
  const n = MODELS[model].curvePoints;
  return Array.from({ length: n }, (_, i) => Number((lo + ((hi - lo) * i) / (n - 1)).toFixed(10)));
}

function setStatus(tone, headline, lines, value) {
  ui.status.className = `status ${tone}`;
  ui.status.replaceChildren(para('strong', headline), ...lines.map((line) => para('span', line)));
  if (value) ui.status.setAttribute('data-value', value);
  else ui.status.removeAttribute('data-value');
}

function showPH(pH, pHActivity) {
  ui.pH.textContent = pH;
  ui.pHActivity.textContent = pHActivity;
  ui.pH.title = '';
  ui.pHActivity.title = '';
}

function compute() {
  const model = ui.model.value;
  const { input, errors } = readInput();
  // A worker still busy with the last state or curve is stopped: its results
  // are no longer wanted.
  if (running) restartWorker();
  current = { id: nextId++, model, input, state: null, extrapolate: ui.extrapolate.checked, errors,
              result: null, points: [], total: 0, done: false, cancelled: false };
  // A new computation: nothing of the last one is shown as its result.
  ui.pH.removeAttribute('data-value');
  ui.notes.replaceChildren();
  ui.details.hidden = true;
  ui.tables.replaceChildren();
  ui.downloadCurve.hidden = true;
  ui.legendActivity.hidden = model !== 'speciation';
  for (const { key } of FIELDS) unmark(ui[key]);
  for (const note of [ui.notes_NaCl, ui.notes_CO2]) note.hidden = true;

  if (errors.length) {
    for (const { field, message } of errors) mark(field, message);
    showPH('–', '–');
    ui.resultState.textContent = '';
    setStatus('bad', 'Not computed: a field holds no number.', errors.map((e) => `${e.message}.`), 'invalid_input');
    ui.chart.dataset.state = 'invalid';
    redrawChart();
    return;
  }

  showPH('…', '…');
  setStatus('', 'Computing…', []);
  ui.chart.dataset.state = 'computing';
  ui.resultState.textContent = `${capitalised(MODELS[model].name)} at ${inputText(input)}.`;
  const T = curveTemperatures(model);
  current.total = T.length;
  setRunning(true);
  worker.postMessage({ type: 'compute', id: current.id, model, input, extrapolate: current.extrapolate, curve: { T } });
  redrawChart();
}

// Stops the computation: the worker ends, and what it had not yet sent is never shown.
function cancel() {
  restartWorker();
  current.cancelled = true;
  ui.busy.textContent = 'Cancelled';
  ui.busy.hidden = false;
  ui.chart.dataset.state = 'cancelled';
  if (!current.result) {
    showPH('–', '–');
    setStatus('', 'Cancelled.', ['The computation was stopped before it gave a result; press Compute to start it again.'],
              'cancelled');
  }
  redrawChart();
}

function showModelRange() {
  const m = MODELS[ui.model.value];
  ui.modelRange.textContent = `Range: ${m.range}${m.water ? `, ${m.water}` : ''}.`;
}

// The button computes or, while a computation runs, cancels it; Enter in a
// field computes the state entered, in place of any computation still running.
ui.form.addEventListener('submit', (event) => {
  event.preventDefault();
  if (running) cancel();
  else compute();
});
ui.form.addEventListener('keydown', (event) => {
  if (event.key !== 'Enter' || event.isComposing || event.target.type !== 'text') return;
  event.preventDefault();
  compute();
});
ui.model.addEventListener('change', () => {
  showModelRange();
  compute();
});

// ---- The result.

function para(tag, text) {
  const node = document.createElement(tag);
  node.textContent = text;
  return node;
}

function capitalised(text) {
  return `${text[0].toUpperCase()}${text.slice(1)}`;
}

function fixed(x, digits) {
  return Number.isFinite(x) ? x.toFixed(digits) : '–';
}

// A number for the tables: six significant digits, exponents for the very
// small and large; the full value is in the cell's title.
function formatValue(x) {
  if (Number.isNaN(x)) return '–';
  if (!Number.isFinite(x)) return x > 0 ? '∞' : '−∞';
  if (x === 0) return '0';
  if (Number.isInteger(x) && Math.abs(x) < 1e7) return String(x);
  const a = Math.abs(x);
  const s = a >= 1e-3 && a < 1e6 ? String(Number(x.toPrecision(6))) : x.toExponential(4);
  return s.replace('-', '−');
}

function value(result, name) {
  const i = columns[result.model].findIndex((c) => c.name === name);
  return i >= 0 ? result.values[i] : NaN;
}

// Steam and vapour-like water: the empirical model gives their density alone.
function densityOnly(result) {
  return result.status === 'pressure_below_saturation' ||
         (result.status === 'out_of_range' && result.detail === 'vapour_density');
}

// The values of a state that are shown: every value of a result, the density
// alone of steam or vapour-like water, nothing of any other state.
function shownValues(result) {
  const all = columns[result.model].map((c, i) => ({ ...c, value: result.values[i] }));
  const kept = RESULTS.has(result.status) ? all
    : densityOnly(result) ? all.filter((c) => c.name === 'rho_g_cm3') : [];
  return kept.filter((c) => !Number.isNaN(c.value));
}

const LIMIT_WORDS = {
  halite_search: 'the search for halite saturation',
  co2_search: 'the search for the CO2 solubility',
  newton_steps: 'the Newton solver',
  activity_passes: 'the activity-coefficient iteration',
  work_limit: 'the work allowed for one state',
};

// How far outside the model's range the state lies, in words; empty where
// the page's table of ranges cannot say (the library decides what is in range).
function outside(model, { T_K, P_bar }) {
  const m = MODELS[model];
  const parts = [];
  if (T_K < m.T[0]) parts.push(`${decimal(m.T[0] - T_K)} K below the model's ${m.T[0]} K`);
  if (T_K > m.T[1]) parts.push(`${decimal(T_K - m.T[1])} K above the model's ${m.T[1]} K`);
  if (P_bar > m.pMax) parts.push(`${decimal(P_bar - m.pMax)} bar above the model's ${m.pMax} bar`);
  return parts.join(' and ');
}

function extrapolation(result) {
  const m = MODELS[result.model];
  const far = outside(result.model, result.state);
  return far ? `This is an extrapolation: the state lies ${far} (the ${m.name} covers ${m.range}).`
             : `This is an extrapolation beyond the ${m.name}'s range, ${m.range}.`;
}

// Whether the chart shows the curve around the entered state.
function curveNearState() {
  const { model, state, points, done } = current;
  const [lo, hi] = MODELS[model].T;
  return done && state.T_K >= lo && state.T_K <= hi && points.some((p) => Number.isFinite(p.pH));
}

// The status in words: a tone, a headline, what it means and what to do about it.
function describe(result) {
  const m = MODELS[result.model];
  const { T_K, P_bar } = result.state;
  const other = MODELS[result.model === 'speciation' ? 'empirical' : 'speciation'];
  switch (result.status) {
    case 'ok':
      return result.inRange
        ? ['good', 'Computed.', `The state is inside the ${m.name}'s range, ${m.range}.`]
        : ['warn', 'Computed outside the model\u2019s range.', `${extrapolation(result)} Treat the pH with caution.`];
    case 'out_of_range':
      if (result.detail === 'vapour_density') {
        const rho = value(result, 'rho_g_cm3');
        return ['bad', 'Water is a vapour here: not computed.',
                `Above the critical temperature of water, 647.096 K, the ${m.name} computes only where water ` +
                `is a dense fluid. At ${T_K} K and ${P_bar} bar its IAPWS-95 density` +
                (Number.isFinite(rho) ? `, ${formatValue(rho)} g/cm³,` : '') + ' is below 0.322 g/cm³, ' +
                'where the model\u2019s equilibrium constants, fitted to liquid and dense supercritical water, ' +
                'mean nothing; no extrapolation computes it. Raise the pressure for a dense fluid.' +
                (Number.isFinite(rho) ? ' The density is shown below.' : '')];
      }
      if (result.detail === 'no_solubility') {
        return ['bad', 'No CO₂ solubility here: not computed.',
                result.model === 'speciation'
                  ? 'The speciation model’s search for the CO₂ solubility finds no gas phase at this state ' +
                    '(even 10 mol/kg of CO₂ dissolves), so a CO₂-saturated brine has no composition here. ' +
                    'Enter the CO₂ added instead.'
                  : 'The empirical model has no gas phase: for a CO₂-saturated brine it takes the CO₂ that the ' +
                    `speciation model dissolves at the same state, and that model gives no result here (it covers ` +
                    `${other.range}, never extrapolated for this). Enter the CO₂ added instead.`];
      }
      if (result.detail === 'outside_water_domain') {
        return ['bad', 'Outside the range of water\u2019s equation of state: not computed.',
                'The models rest on IAPWS-95 for water, and even an extrapolation stays within 273.15–1273.15 K ' +
                'and 10,000 bar.'];
      }
      return ['bad', 'Outside the model\u2019s range: not computed.',
              `The ${m.name} covers ${m.range}${m.water ? `, ${m.water}` : ''}. Enter a state inside that range` +
              (result.extrapolate ? ' or ' : ', ') + `try the ${other.name} (${other.range})` +
              (result.extrapolate ? '.' : ', or tick "compute outside the model\u2019s range" for an extrapolation.')];
    case 'pressure_below_saturation':
      return ['bad', 'Pressure below the saturation pressure: no liquid water.',
              `At ${T_K} K and ${P_bar} bar water is steam: the pressure is below the saturation pressure ` +
              'of water at this temperature, so there is no liquid brine and no pH. Raise the pressure or ' +
              'lower the temperature; the chart shows where the liquid ends at this pressure.' +
              (result.model === 'empirical' ? ' The density shown below is that of the vapour.' : '')];
    case 'iteration_cap': {
      const limits = result.detail.split('+').filter(Boolean).map((d) => LIMIT_WORDS[d] || d);
      const which = limits.length ? limits.join(' and ') : 'a search or solve';
      return ['warn', 'A result, but an iteration limit was reached.',
              `${capitalised(which)} stopped at its limit, so this pH may be less accurate than usual.` +
              (result.inRange ? '' : ` ${extrapolation(result)}`) +
              (curveNearState() ? ' Compare it with nearby states on the chart.' : '')];
    }
    case 'not_converged':
      return ['bad', 'The calculation did not converge: no pH.',
              'The speciation ended on a point that fails a balance' +
              (result.detail ? ` (${result.detail})` : '') + '. Try a slightly different state, ' +
              'for example a little less NaCl or CO2; if nearby states fail too, the model cannot solve this brine.'];
    case 'undefined':
    default:
      return ['bad', 'No result: check the inputs.',
              'T, P and the NaCl and CO2 added must be zero or more, T above 0 K, and a salinity in wt% below 100 ' +
              '(in ppm below 1,000,000). If they are, the model gave no finite result for this state.'];
  }
}

function showStatus(result) {
  const [tone, headline, advice] = describe(result);
  setStatus(tone, headline, [advice], result.status);
}

function showResult(result) {
  current.result = result;
  current.state = result.state;
  ui.resultState.textContent = `${capitalised(MODELS[result.model].name)} at ${inputText(result.input)}` +
    (sameUnits(result.input) ? '.' : `: ${stateText(result.state)}.`);
  showPH(fixed(result.pH, 3), '–');
  ui.pH.title = Number.isFinite(result.pH) ? String(result.pH) : '';
  ui.pH.setAttribute('data-value', Number.isFinite(result.pH) ? String(result.pH) : '');
  const speciation = result.model === 'speciation';
  ui.pHActivityLine.hidden = !speciation;
  const pHa = speciation && RESULTS.has(result.status) ? value(result, 'pH_activity') : NaN;
  ui.pHActivity.textContent = fixed(pHa, 3);
  ui.pHActivity.title = Number.isFinite(pHa) ? String(pHa) : '';
  showStatus(result);

  // What became of the salt and the CO2, for a result.
  const notes = [];
  const solved = RESULTS.has(result.status);
  const { mNaCl, mCO2 } = result.state;
  const dissolved = value(result, 'NaCl_dissolved_mol_kg');
  if (solved && Number.isFinite(dissolved) && mNaCl - dissolved > 1e-9 * Math.max(1, mNaCl)) {
    notes.push(`Halite saturation: ${formatValue(dissolved)} of the ${mNaCl} mol/kg NaCl dissolves; ` +
               'the rest stays as solid halite.');
  }
  const gas = value(result, 'CO2_gas_mol_kg');
  if (solved && mCO2 === Infinity) {
    notes.push(speciation
      ? `CO₂-saturated: ${formatValue(value(result, 'CO2_dissolved_mol_kg'))} mol/kg CO₂ dissolves, the ` +
        `solubility against a CO₂-rich gas whose water mole fraction is ${formatValue(value(result, 'yH2O_gas'))}.`
      : 'CO₂-saturated: the empirical model takes the CO₂ that the speciation model dissolves at this state.');
  } else if (solved && Number.isFinite(gas) && gas > 0) {
    notes.push(`CO₂ above its solubility: ${formatValue(value(result, 'CO2_dissolved_mol_kg'))} of the ` +
               `${mCO2} mol/kg CO₂ dissolves; ${formatValue(gas)} mol/kg forms a gas phase.`);
  }
  if (result.detail && result.status === 'ok') notes.push(`Detail: ${result.detail}.`);
  // A load that looks like another unit, said beside its field.
  const unitNotes = [
    [ui.notes_NaCl, result.suspect.mNaCl, 'mNaCl', 'ppm or g/kg? Choose the unit beside the field.'],
    [ui.notes_CO2, result.suspect.mCO2, 'mCO2', 'is it in another unit? The field takes mol/kg of water.'],
  ];
  for (const [note, suspect, name, advice] of unitNotes) {
    note.hidden = !suspect;
    note.textContent = suspect
      ? `${formatValue(result.state[name])} mol/kg is above 20 mol/kg, more than brines hold: ${advice}` : '';
  }
  ui.notes.replaceChildren(...notes.map((n) => para('li', n)));

  const shown = shownValues(result);
  showTables(result, shown);
  offerResult(result, shown);
  redrawChart();
}

// ---- The values shown, laid out from the library's columns.

function cell(tag, text, className, title) {
  const node = para(tag, text);
  if (className) node.className = className;
  if (title) node.title = title;
  return node;
}

// head: [text, numeric, class] per column.
function table(caption, head, rows) {
  const t = document.createElement('table');
  t.append(cell('caption', caption));
  const thead = document.createElement('thead');
  const hr = document.createElement('tr');
  head.forEach(([text, numeric, className]) => hr.append(cell('th', text, className || (numeric ? 'num' : ''))));
  thead.append(hr);
  const tbody = document.createElement('tbody');
  for (const r of rows) {
    const tr = document.createElement('tr');
    r.forEach((c) => tr.append(c));
    tbody.append(tr);
  }
  t.append(thead, tbody);
  return t;
}

function valueCell(x) {
  return cell('td', formatValue(x), 'num', Number.isFinite(x) ? String(x) : '');
}

function showTables(result, shown) {
  ui.details.hidden = shown.length === 0;
  if (shown.length === 0) {
    ui.tables.replaceChildren();
    return;
  }
  const tables = [];
  const used = new Set();
  if (result.model === 'speciation') {
    // Species: the molality columns m<species>_mol_kg beside gamma<species>.
    const rows = [];
    for (const c of shown) {
      const match = /^m(.+)_mol_kg$/.exec(c.name);
      if (!match) continue;
      const gamma = shown.find((g) => g.name === `gamma${match[1]}`);
      used.add(c.name);
      if (gamma) used.add(gamma.name);
      rows.push([cell('td', c.meaning.replace(/ molality$/, '')), valueCell(c.value),
                 valueCell(gamma ? gamma.value : NaN)]);
    }
    tables.push(table('Aqueous species', [['Species'], ['Molality (mol/kg H₂O)', true],
                                                ['Activity coefficient γ', true]], rows));
  }
  const rest = shown.filter((c) => !used.has(c.name));
  const restRows = rest.map((c) => [cell('td', c.meaning), cell('td', c.name, 'code'), valueCell(c.value),
                                    cell('td', c.unit)]);
  tables.push(table(result.model === 'speciation' ? 'Phases, balances and solver' : 'Water and equilibrium constants',
                    [['Quantity'], ['Column', false, 'code'], ['Value', true], ['Unit']], restRows));
  ui.tables.replaceChildren(...tables);
}

// ---- Downloads, as CSV with phtable's column names; numbers in full, only
// those shown.

function csvNumber(x) {
  if (Number.isNaN(x)) return 'nan';
  if (!Number.isFinite(x)) return x > 0 ? 'inf' : '-inf';
  return String(x);
}

// A state's cells as phtable writes them: sat for a CO2-saturated brine.
function stateCells(s) {
  return [s.T_K, s.P_bar, s.mNaCl].map(csvNumber).concat(s.mCO2 === Infinity ? 'sat' : csvNumber(s.mCO2));
}

function offerCsv(link, lines) {
  if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([`${lines.join('\n')}\n`], { type: 'text/csv' }));
  link.hidden = false;
}

function offerResult(result, shown) {
  const cols = columns[result.model];
  const kept = new Set(shown.map((c) => c.name));
  const s = result.state;
  const head = ['T_K', 'P_bar', 'mNaCl', 'mCO2', 'model', 'status', 'in_range', 'pH', 'status_detail',
                ...cols.map((c) => c.name)];
  const row = stateCells(s)
    .concat([result.model, result.status, result.inRange ? '1' : '0', csvNumber(result.pH), result.detail])
    .concat(cols.map((c, i) => (kept.has(c.name) ? csvNumber(result.values[i]) : '')));
  offerCsv(ui.downloadResult, [head.join(','), row.join(',')]);
}

function offerCurve() {
  const { state, model, points } = current;
  const head = 'T_K,P_bar,mNaCl,mCO2,model,status,in_range,pH,status_detail' +
               (model === 'speciation' ? ',pH_activity' : '');
  const rows = points.map((p) => stateCells({ ...state, T_K: p.T_K })
    .concat([model, p.status, p.inRange ? '1' : '0', csvNumber(p.pH), p.detail])
    .concat(model === 'speciation' ? [csvNumber(p.pHActivity)] : []).join(','));
  offerCsv(ui.downloadCurve, [head, ...rows]);
}

// ---- The chart.

function redrawChart() {
  if (!current) return;
  const m = MODELS[current.model];
  const { input, state, result, points, total, done, cancelled, errors } = current;
  const across = `${capitalised(m.name)} across its range, ${m.T[0]}–${m.T[1]} K`;
  ui.legendGap.hidden = !points.some((p) => !Number.isFinite(p.pH));
  ui.legendCap.hidden = !points.some((p) => p.status === 'iteration_cap');
  if (errors.length) {
    drawChart(ui.chart, { range: m.T, points: [], message: 'No curve: every field must hold a number.' });
    ui.caption.textContent = `${across}.`;
    return;
  }
  let message = '';
  if (cancelled && points.length === 0) {
    message = 'Cancelled: no curve.';
  } else if (done && state && !points.some((p) => Number.isFinite(p.pH))) {
    message = state.P_bar > m.pMax || state.P_bar <= 0
      ? `No curve: ${state.P_bar} bar is outside the ${m.name}'s pressure range.`
      : 'No curve: no temperature in the model\u2019s range gives a pH at this P and composition.';
  }
  drawChart(ui.chart, {
    range: m.T,
    points,
    marker: result && state ? { T_K: state.T_K, pH: result.pH } : null,
    pending: !done,
    progress: done ? '' : cancelled ? `curve cancelled after ${points.length} of ${total} points`
                                    : `computing the curve… ${points.length} points`,
    message,
    showActivity: current.model === 'speciation',
  });
  if (!state) {
    ui.caption.textContent = `${across}, at ${inputText(input)}.`;
    return;
  }
  const inside = state.T_K >= m.T[0] && state.T_K <= m.T[1];
  const composition = stateText(state).replace(/^[^,]*, /, '');  // without T
  ui.caption.textContent = `${across}, at ${composition}` +
    (!result ? '.'
      : !inside ? `; the entered T, ${state.T_K} K, lies outside it.`
      : Number.isFinite(result.pH) ? '; the dot is the entered state.' : '; the dashed line is the entered T.');
}

showModelRange();
startWorker();
compute();
