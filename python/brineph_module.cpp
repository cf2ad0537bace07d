// brineph._core: the library's two models over flat numpy arrays, on threads.
//
// The Python front end (brineph/__init__.py) checks and broadcasts the
// arguments and gives the results their shape; this module takes four
// contiguous float64 arrays of one length, computes every element with the
// GIL released and returns one flat array per result column, named and
// ordered by the library's column tables. No model logic lives here.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "brineph/brineph.h"
#include "runner/runner.h"

namespace py = pybind11;

namespace {

using Inputs = py::array_t<double, py::array::c_style>;

constexpr brineph::Status kStatuses[] = {
    brineph::Status::ok,
    brineph::Status::out_of_range,
    brineph::Status::pressure_below_saturation,
    brineph::Status::iteration_cap,
    brineph::Status::not_converged,
    brineph::Status::undefined,
};

// The status names, indexed by the codes this module returns.
py::tuple status_names() {
  py::tuple names(std::size(kStatuses));
  for (std::size_t i = 0; i < std::size(kStatuses); ++i) {
    names[i] = py::str(brineph::to_string(kStatuses[i]));
  }
  return names;
}

std::uint8_t status_code(brineph::Status s) {
  for (std::size_t i = 0; i < std::size(kStatuses); ++i) {
    if (kStatuses[i] == s) return static_cast<std::uint8_t>(i);
  }
  return static_cast<std::uint8_t>(std::size(kStatuses) - 1);  // undefined
}

// The input names of the library: (name, state member, unit, meaning).
py::list input_names() {
  constexpr const char* kMembers[] = {"T_K", "P_bar", "mNaCl", "mCO2"};
  py::list out;
  for (const brineph::InputName& n : brineph::kInputNames) {
    out.append(py::make_tuple(n.name, kMembers[static_cast<std::size_t>(n.input)], n.unit,
                              n.meaning));
  }
  return out;
}

// Values given under an input name, in the state's unit, by the library's
// conversion.
py::array_t<double> convert(const std::string& name, const Inputs& values) {
  const brineph::InputName* input = nullptr;
  for (const brineph::InputName& n : brineph::kInputNames) {
    if (name == n.name) input = &n;
  }
  if (input == nullptr) throw py::value_error("brineph._core: no input named '" + name + "'");
  if (values.ndim() != 1) throw py::value_error("brineph._core: convert takes a 1-D array");
  py::array_t<double> out(values.size());
  const double* in = values.data();
  double* converted = out.mutable_data();
  for (py::ssize_t i = 0; i < values.size(); ++i) {
    converted[i] = input->convert != nullptr ? input->convert(in[i]) : in[i];
  }
  return out;
}

template <class Result, std::size_t N>
py::list column_table(const brineph::Column<Result> (&columns)[N]) {
  py::list out;
  for (const auto& c : columns) out.append(py::make_tuple(c.name, c.unit, c.meaning));
  return out;
}

// Python's signals during a call whose GIL is released: the calling thread
// takes the GIL back every 100 ms, between states and, through the
// library's stop hook, inside one, to let Python run its handlers. Where one
// raises (Ctrl-C: KeyboardInterrupt), every thread stops within its current
// solver iteration.
class Interrupt {
 public:
  // The library's stop hook (Options::stop), context an Interrupt.
  static bool poll(void* context) {
    auto& self = *static_cast<Interrupt*>(context);
    if (std::this_thread::get_id() == self.caller_ && ++self.polls_ % kPollsPerClock == 0 &&
        std::chrono::steady_clock::now() - self.last_check_ >= kSignalInterval) {
      self.check_signals();
    }
    return self.stop.load(std::memory_order_relaxed);
  }

  // On the calling thread, with the GIL released.
  void check_signals() {
    last_check_ = std::chrono::steady_clock::now();
    if (interrupted) return;
    const py::gil_scoped_acquire acquire;
    if (PyErr_CheckSignals() != 0) {
      interrupted = true;
      stop = true;
    }
  }
  bool due() const { return std::chrono::steady_clock::now() - last_check_ >= kSignalInterval; }

  static constexpr auto kSignalInterval = std::chrono::milliseconds(100);
  std::atomic<bool> stop{false};  // every thread ends its work
  bool interrupted = false;       // a handler raised: its exception is set (calling thread)

 private:
  static constexpr unsigned kPollsPerClock = 256;  // solver iterations between clock reads
  std::thread::id caller_ = std::this_thread::get_id();
  unsigned polls_ = 0;  // calling thread only
  std::chrono::steady_clock::time_point last_check_ = std::chrono::steady_clock::now();
};

// Calls fn(begin, end) over [0, n) in chunks on `threads` threads (the
// faces' runner: the calling thread is one of them, so that a one-thread call
// starts no thread and keeps the library's per-thread records warm from call
// to call), with the GIL released throughout; `interrupt` sees to Python's
// signals.
template <class Fn>
void run_parallel(std::size_t n, unsigned threads, Interrupt& interrupt, Fn fn) {
  try {
    const py::gil_scoped_release release;
    brine::runner::run_chunks(n, threads, interrupt.stop, fn, [&] {
      if (interrupt.due()) interrupt.check_signals();
    });
  } catch (...) {
    if (interrupt.interrupted) throw py::error_already_set();
    throw;
  }
  if (interrupt.interrupted) throw py::error_already_set();
}

// One model over the elements of four arrays of one length.
// Texts of some states (a status or derivative detail) by index, in index
// order: the index array and the list of texts.
py::tuple indexed_texts(std::vector<std::pair<std::size_t, std::string>>& texts) {
  std::sort(texts.begin(), texts.end());
  py::array_t<std::int64_t> index(static_cast<py::ssize_t>(texts.size()));
  py::list text;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    index.mutable_data()[k] = static_cast<std::int64_t>(texts[k].first);
    text.append(py::str(texts[k].second));
  }
  return py::make_tuple(index, text);
}

// The model over the inputs: the columns of the table before `first_derivative`,
// and with options.derivatives all of them and the derivative details.
template <class Result, std::size_t N, class Model>
py::dict evaluate(Model model, const brineph::Column<Result> (&columns)[N],
                  std::size_t first_derivative, const Inputs& T_K, const Inputs& P_bar,
                  const Inputs& mNaCl, const Inputs& mCO2, const brineph::Options& options,
                  unsigned threads) {
  const std::size_t count = options.derivatives ? N : first_derivative;
  const py::ssize_t n = T_K.size();
  for (const Inputs* a : {&T_K, &P_bar, &mNaCl, &mCO2}) {
    if (a->ndim() != 1 || a->size() != n) {
      throw py::value_error("brineph._core: the four inputs must be 1-D arrays of one length");
    }
  }
  static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  if (threads == 0) threads = cores;

  py::array_t<std::uint8_t> status(n);
  py::array_t<bool> in_range(n);
  py::array_t<double> pH(n);
  std::vector<py::array_t<double>> values;
  values.reserve(count);
  for (std::size_t c = 0; c < count; ++c) values.emplace_back(n);

  const double* t = T_K.data();
  const double* p = P_bar.data();
  const double* s = mNaCl.data();
  const double* c = mCO2.data();
  std::uint8_t* status_out = status.mutable_data();
  bool* in_range_out = in_range.mutable_data();
  double* pH_out = pH.mutable_data();
  std::vector<double*> value_out;
  for (auto& v : values) value_out.push_back(v.mutable_data());

  // Most states have no status detail; those that do are kept per chunk of
  // work, so the workers share nothing but the index counter and this lock.
  std::vector<std::pair<std::size_t, std::string>> details, derivative_details;
  std::mutex details_mutex;

  Interrupt interrupt;
  brineph::Options watched = options;
  watched.stop = &Interrupt::poll;
  watched.stop_context = &interrupt;
  run_parallel(static_cast<std::size_t>(n), threads, interrupt,
               [&](std::size_t begin, std::size_t end) {
                 std::vector<std::pair<std::size_t, std::string>> found, found_d;
                 for (std::size_t i = begin; i < end; ++i) {
                   const Result r = model(brineph::State{t[i], p[i], s[i], c[i]}, watched);
                   status_out[i] = status_code(r.status);
                   in_range_out[i] = r.in_range;
                   pH_out[i] = r.pH;
                   for (std::size_t k = 0; k < count; ++k) value_out[k][i] = r.*(columns[k].value);
                   if (r.status_detail[0] != '\0') found.emplace_back(i, r.status_detail);
                   if (r.derivative_detail[0] != '\0') found_d.emplace_back(i, r.derivative_detail);
                 }
                 if (!found.empty() || !found_d.empty()) {
                   const std::lock_guard<std::mutex> lock(details_mutex);
                   for (auto& d : found) details.push_back(std::move(d));
                   for (auto& d : found_d) derivative_details.push_back(std::move(d));
                 }
               });

  const py::tuple status_details = indexed_texts(details);
  py::dict out;
  out["status_code"] = status;
  out["in_range"] = in_range;
  out["pH"] = pH;
  out["detail_index"] = status_details[0];
  out["detail_text"] = status_details[1];
  if (options.derivatives) {
    const py::tuple d = indexed_texts(derivative_details);
    out["derivative_index"] = d[0];
    out["derivative_text"] = d[1];
  }
  for (std::size_t k = 0; k < count; ++k) out[columns[k].name] = values[k];
  return out;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The brineph library's models over flat float64 arrays (use the brineph package).";
  m.def(
      "version", [] { return brineph::version(); }, "The library's version.");
  m.def("status_names", &status_names, "Status names by the codes the models return.");
  m.attr("default_work_limit") = brineph::kDefaultWorkLimit;
  m.attr("co2_saturated") = brineph::kCO2Saturated;
  m.attr("suspect_molality") = brineph::kSuspectMolality;
  m.def("input_names", &input_names,
        "(name, state member, unit, meaning) of every input name, in the library's order.");
  m.def("convert", &convert, py::arg("name"), py::arg("values").noconvert(),
        "Values given under an input name (a contiguous 1-D float64 array), in the state's "
        "unit.");
  m.def(
      "empirical_columns", [] { return column_table(brineph::kEmpiricalColumns); },
      "(name, unit, meaning) of the empirical model's columns after pH, in table order.");
  m.def(
      "speciation_columns", [] { return column_table(brineph::kSpeciationColumns); },
      "(name, unit, meaning) of the speciation model's columns after pH, in table order.");
  m.attr("empirical_first_derivative") = brineph::kEmpiricalFirstDerivative;
  m.attr("speciation_first_derivative") = brineph::kSpeciationFirstDerivative;

  m.def(
      "empirical",
      [](const Inputs& T_K, const Inputs& P_bar, const Inputs& mNaCl, const Inputs& mCO2,
         bool extrapolate, bool fast, bool derivatives, long long work_limit, unsigned threads) {
        brineph::Options options;
        options.extrapolate = extrapolate;
        options.fast = fast;  // with work_limit, for the solubility of a saturated state
        options.work_limit = work_limit;
        options.derivatives = derivatives;
        return evaluate(&brineph::empirical, brineph::kEmpiricalColumns,
                        brineph::kEmpiricalFirstDerivative, T_K, P_bar, mNaCl, mCO2, options,
                        threads);
      },
      py::arg("T_K").noconvert(), py::arg("P_bar").noconvert(), py::arg("mNaCl").noconvert(),
      py::arg("mCO2").noconvert(), py::arg("extrapolate"), py::arg("fast"),
      py::arg("derivatives"), py::arg("work_limit"), py::arg("threads"),
      "The empirical model over four contiguous 1-D float64 arrays of one length; threads 0: "
      "all cores.");
  m.def(
      "speciate",
      [](const Inputs& T_K, const Inputs& P_bar, const Inputs& mNaCl, const Inputs& mCO2,
         bool extrapolate, bool fast, bool diagnose, bool derivatives, long long work_limit,
         unsigned threads) {
        brineph::Options options;
        options.extrapolate = extrapolate;
        options.fast = fast;
        options.diagnose = diagnose;
        options.derivatives = derivatives;
        options.work_limit = work_limit;
        return evaluate(&brineph::speciate, brineph::kSpeciationColumns,
                        brineph::kSpeciationFirstDerivative, T_K, P_bar, mNaCl, mCO2, options,
                        threads);
      },
      py::arg("T_K").noconvert(), py::arg("P_bar").noconvert(), py::arg("mNaCl").noconvert(),
      py::arg("mCO2").noconvert(), py::arg("extrapolate"), py::arg("fast"), py::arg("diagnose"),
      py::arg("derivatives"), py::arg("work_limit"), py::arg("threads"),
      "The speciation model over four contiguous 1-D float64 arrays of one length; threads 0: "
      "all cores.");
}
