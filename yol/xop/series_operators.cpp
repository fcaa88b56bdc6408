// The time-series operators: the autocorrelation family (ACF, PACF, IACF
// and the white-noise test with their derived statistics), the
// cross-correlations of two columns, SCALE per group and the components of
// a classical seasonal decomposition. Each reads its column(s) as a series
// in row order (the source's rows, at most the column's "___NOBS___") and
// makes one double column from an array of its routine's result.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/messages.h"
#include "host/core/pools.h"
#include "subs/include/ztsccf.h"
#include "subs/include/ztscd.h"
#include "subs/include/ztsmov.h"
#include "subs/include/ztsscov.h"
#include "yol/include/string_services.h"
#include "yol/xop/operators.h"

namespace {
constexpr int32_t kSeriesTable = 719;
constexpr char kProbability[] = "PVALUE6.";
constexpr char kLogProbability[] = "LOGPROB6.";

std::string name_of(ExpOpData* d, const ColumnRecord* c) { return yolgstr_copy(d->strings, c->name); }

// Within a family of six statistics (value, standard error, indicator,
// normalised, probability, log probability), the five a code can ask for.
constexpr int32_t kFamilyMember[] = {0, 1, 3, 4, 5};

// The order here is the numbering that kFamilyMember, statistic_format and the flag offsets share,
// so a reordering has to be made in all of them. Index 2, the indicator, is left out by
// kFamilyMember and reached only through the cross-correlation codes.
double* member(const CorrelationGroup& g, int32_t k) {
  double* const all[] = {g.value, g.se, g.indicator, g.normalised, g.probability, g.log_probability};
  return all[k];
}

// The format of a result column by its family member: probabilities and
// their logs have their own.
StringHandle statistic_format(ExpOpData* d, int32_t k) {
  // Only members 4 and 5 name a format. For the rest, null makes xop_declare take the format of
  // the column in `like`, which the callers set to the input column.
  if (k == 4) return xop_text(d, kProbability);
  if (k == 5) return xop_text(d, kLogProbability);
  return nullptr;
}

// The autocorrelation flag, array member and format member of a code 40..57.
struct AcfChoice {
  int32_t flag;
  int32_t member;  // 0..5 within the family; white noise: 0 statistic, 4 probability, 5 log
};
AcfChoice acf_choice(int32_t code) {
  // Codes run in three blocks of five (ACF, PACF, IACF), while the flags run in blocks of six
  // because the indicator has one too. Code 48, for example, has i = 8: block 1, position 3,
  // member 4, so the flag is acf + 6 + 4, the PACF probability.
  const int32_t i = code - opcode::first_acf;
  if (i < 15) {
    const int32_t k = kFamilyMember[i % 5];
    return {acf_flag::acf + (i / 5) * 6 + k, k};
  }
  // The last three codes have consecutive flags of their own; the member number only picks the
  // format. Code 56 has i = 16, so flag white_noise + 1 and member 4, which is shown as a
  // probability.
  constexpr int32_t kWhiteNoise[] = {0, 4, 5};
  return {acf_flag::white_noise + (i - 15), kWhiteNoise[i - 15]};
}

double* acf_array(const AutocorrelationState* state, int32_t code) {
  // Decodes the code exactly as acf_choice does. The two must stay in step, or the array picked
  // here is not the one whose flag was set. The result may be null, which the caller checks.
  const int32_t i = code - opcode::first_acf;
  if (i < 15) {
    const CorrelationGroup* groups[] = {&state->acf, &state->pacf, &state->iacf};
    return member(*groups[i / 5], kFamilyMember[i % 5]);
  }
  double* const noise[] = {state->white_noise, state->white_noise_probability, state->white_noise_log_probability};
  return noise[i - 15];
}

int32_t lags_option(ExpOpData* d, const FuncInfo* term) {
  double v = 0;
  // An absent or missing option gives 0, and so does a fraction such as 0.7 after truncation.
  // xop_correlation refuses 0; xop_crosscorrelation hands it on to its routine.
  return xop_number_option(d, term, "NLags", &v) ? xop_truncate(v) : 0;
}

int32_t nparms_option(ExpOpData* d, const FuncInfo* term, bool read) {
  double v = 0;
  // With `read` false the option is not looked up, so an NParms given for a statistic outside the
  // caller's condition has no effect.
  return read && xop_number_option(d, term, "NParms", &v) ? xop_truncate(v) : 0;
}

void log_acf_start(int32_t status, const std::string& name) {
  xpmlog(kSeriesTable, status == -2 ? 2051 : 2052, {name});
  xpmlog(kSeriesTable, 2053, {name});
}

void log_acf_compute(int32_t status, const AutocorrelationState* state, const std::string& name) {
  // Status 1 means fewer lags were computed than asked for, so both counts are reported from the
  // state, which must still be allocated. Other statuses get the general message, and negative
  // ones a closing message as well.
  if (status == 1) {
    xpmlog(kSeriesTable, 2060, {name, std::to_string(state->lags_computed), std::to_string(state->lags_requested)});
    return;
  }
  xpmlog(kSeriesTable, 2061, {name});
  if (status < 0) xpmlog(kSeriesTable, 2062, {name});
}

void log_ccf_compute(int32_t status, const CrossCorrelationState* state, const std::string& names) {
  if (status == 1)
    xpmlog(kSeriesTable, 2080, {names, std::to_string(state->lags_computed), std::to_string(state->lags_requested)});
  else if (status == -1)
    xpmlog(kSeriesTable, 2070, {names});
  else
    xpmlog(kSeriesTable, 2081, {names});
  if (status < 0) xpmlog(kSeriesTable, 2082, {names});
}

void log_decomposition_start(int32_t status, const std::string& name) {
  // Statuses -2 to -7 map onto messages 2001 to 2006 (-5 gives 2001 + 3 = 2004); everything else
  // gets 2007.
  xpmlog(kSeriesTable, status <= -2 && status >= -7 ? 2001 + (-2 - status) : 2007, {name});
  xpmlog(kSeriesTable, 2008, {name});
}

void log_decomposition_compute(int32_t status, const std::string& name) {
  // 2015 stands for each status without a case of its own. Status 1 is positive, so it is reported
  // without the closing message 2016 that negative ones get.
  int32_t number = 2015;
  switch (status) {
    case 1: number = 2010; break;
    case -20: number = 2011; break;
    case -10: number = 2012; break;
    case -11: number = 2013; break;
    case -12: number = 2014; break;
    default: break;
  }
  xpmlog(kSeriesTable, number, {name});
  if (status < 0) xpmlog(kSeriesTable, 2016, {name});
}

// The series of the term's first column (a text column refused).
Status first_series(ExpOpData* d, FuncInfo* term, std::vector<double>* series, const ColumnRecord** column) {
  *column = xop_column_argument(term);
  if (!xop_numeric(*column)) return kXopNoColumn;
  std::vector<std::vector<double>> read;
  // One column is asked for, so the result has one series, read[0]. It is moved out rather than
  // copied.
  if (Status s = xop_read_series(d, {*column}, xop_rows_to_read(d, term->stage), &read); failed(s)) return s;
  *series = std::move(read[0]);
  return 0;
}

// Decomposition components by code, DCOMP (65) to PCSA (74).
double* DecompositionState::*const kComponents[] = {
    &DecompositionState::sa, &DecompositionState::tcc, &DecompositionState::sic, &DecompositionState::sc,
    &DecompositionState::tcs, &DecompositionState::ic, &DecompositionState::sa, &DecompositionState::tc,
    &DecompositionState::cc, &DecompositionState::pcsa};
// Runs parallel to kComponents: the same index must name the flag and the array it fills. `sa`
// stands at positions 0 and 6, so two codes ask for the same component.
uint8_t DecompositionOptions::*const kWanted[] = {
    &DecompositionOptions::want_sa,  &DecompositionOptions::want_tcc, &DecompositionOptions::want_sic,
    &DecompositionOptions::want_sc,  &DecompositionOptions::want_tcs, &DecompositionOptions::want_ic,
    &DecompositionOptions::want_sa,  &DecompositionOptions::want_tc,  &DecompositionOptions::want_cc,
    &DecompositionOptions::want_pcsa};
// This checks the length of kComponents only; a new code needs an entry at the same position in
// kWanted too.
static_assert(std::size(kComponents) == opcode::last_decomposition - opcode::first_decomposition + 1);
}  // namespace

Status xop_correlation(Object*, ExpOpData* d, FuncInfo* term) {
  const int32_t lags = lags_option(d, term);
  // Checked before the series is read, so a refused term consumes no source rows.
  if (term->argument_count == 0 || lags == 0 || term->stage->column_count < 1) return kXopNoColumn;
  const ColumnRecord* column = nullptr;
  std::vector<double> series;
  if (Status s = first_series(d, term, &series, &column); failed(s)) return s;
  const AcfChoice choice = acf_choice(term->code);
  AutocorrelationOptions options{};
  options.flags[acf_flag::present] = 1;
  // One term asks for one statistic; acf_array later fetches the array belonging to this flag.
  options.flags[choice.flag] = 1;
  AutocorrelationState* state = nullptr;
  const std::string name = name_of(d, column);
  if (int32_t status = ztssci(d->pool, lags, 1, &options, &state); status != 0) {
    log_acf_start(status, name);
    return st::make(static_cast<uint32_t>(status));
  }
  // Handed to the stage before the computation, so that on each return below the state is left to
  // xop_correlation_finish. A failed ztssci returns earlier, with the stage's work untouched.
  term->stage->work = state;
  const int32_t status = ztsscc(state, series.data(), int64_t(series.size()),
                                nparms_option(d, term, term->code >= opcode::first_acf + 15), lags);
  // A non-zero status is logged but does not end the set-up. Whether there is a column depends on
  // the array and the lag count, so a run cut short at fewer lags still gives its rows.
  if (status != 0) log_acf_compute(status, state, name);
  const double* values = acf_array(state, term->code);
  if (!values || state->lags_computed < 0) return 0;
  // Lag 0 has a row as well: 10 computed lags make 11 rows.
  term->stage->rows = int64_t(state->lags_computed) + 1;
  // The array is not copied; it belongs to the state, which therefore has to outlive the row loop.
  term->stage->slots[0].value_source = const_cast<double*>(values);
  XopColumn c;
  c.like = column;
  c.format_name = statistic_format(d, choice.member);
  return xop_declare(d, term, 0, c);
}

void xop_correlation_finish(OperatorStage* stage) {
  auto* state = static_cast<AutocorrelationState*>(stage->work);
  // The check and the clearing make a second call do nothing.
  if (state) ztssct(&state);
  stage->work = nullptr;
}

// Lags -L .. L: the negative direction from L down to 0, then the positive
// from 1 to L; the state is released before the row loop.
Status xop_crosscorrelation(Object*, ExpOpData* d, FuncInfo* term) {
  const std::vector<const TermArgument*> columns = xop_column_arguments(term);
  // The first two column arguments are used in the order given, and further ones are ignored. The
  // first also lends its format to the result.
  if (columns.size() < 2 || !xop_numeric(columns[0]->column) || !xop_numeric(columns[1]->column)) return kXopNoColumn;
  const ColumnRecord* x = columns[0]->column;
  const ColumnRecord* y = columns[1]->column;
  std::vector<std::vector<double>> series;
  if (Status s = xop_read_series(d, {x, y}, xop_rows_to_read(d, term->stage), &series); failed(s)) return s;
  const int64_t n = int64_t(series[0].size());
  const int32_t lags = lags_option(d, term);
  // These codes cover all six members in order, indicator included, so k serves directly as flag
  // offset and member index, without kFamilyMember. Code 62 gives k = 4, the probability.
  const int32_t k = term->code - opcode::first_ccf;
  CrossCorrelationOptions options{};
  options.flags[ccf_flag::present] = 1;
  options.flags[ccf_flag::centre] = 1;
  options.flags[ccf_flag::ccf + k] = 1;
  const std::string names = name_of(d, x) + " " + name_of(d, y);
  CrossCorrelationState* state = nullptr;
  if (int32_t status = ztsscci(d->pool, n, lags, &options, &state); status != 0) {
    xpmlog(kSeriesTable, status == -1 ? 2070 : status == -2 ? 2071 : 2072, {names});
    xpmlog(kSeriesTable, 2073, {names});
    return kXopNoColumn;
  }
  // NParms counts for the first code and the last two: the value itself, the probability and its
  // log.
  const bool nparms = term->code == opcode::first_ccf || term->code >= opcode::last_ccf - 1;
  const int32_t status = ztssccc(state, series[0].data(), series[1].data(), n, nparms_option(d, term, nparms), lags);
  if (status != 0) log_ccf_compute(status, state, names);
  const double* negative = member(state->negative.ccf, k);
  const double* positive = member(state->positive.ccf, k);
  const int32_t computed = state->lags_computed;
  Status s = 0;
  if ((negative || positive) && computed >= 0) {
    // Taken from the level's pool because the state's own arrays are released at the end of this
    // method. The count is widened before doubling so that it cannot overflow int32.
    double* values = xop_doubles(d, 2 * int64_t(computed) + 1);
    if (!values) s = st::out_of_memory;
    // Row 0 holds index L of the negative direction. With L = 2 the rows take negative[2],
    // negative[1], negative[0], positive[1], positive[2]; lag 0 comes from the negative side
    // alone. If one direction has no array, its rows are missing values.
    for (int32_t lag = computed, r = 0; values && lag >= -computed; --lag, ++r) {
      const double* from = lag >= 0 ? negative : positive;
      values[r] = from ? from[lag >= 0 ? lag : -lag] : xop_missing_value();
    }
    if (values) {
      term->stage->rows = 2 * int64_t(computed) + 1;
      term->stage->slots[0].value_source = values;
      XopColumn c;
      c.like = x;
      c.format_name = statistic_format(d, k);
      s = xop_declare(d, term, 0, c);
    }
  }
  // Each path after a successful ztsscci comes through here, including out of memory and no arrays
  // at all. Nothing is put in the stage's work, so there is nothing left to finish.
  ztsscct(&state);
  return s;
}

// SCALE: each run of rows with equal Group bytes rescaled onto the ends
// read at its own last row (a number option or a column's value there).
Status xop_scale(Object*, ExpOpData* d, FuncInfo* term) {
  const ColumnRecord* column = nullptr;
  const ColumnRecord* group = nullptr;
  const ColumnRecord* low_column = nullptr;
  const ColumnRecord* high_column = nullptr;
  for (const TermArgument* a : xop_column_arguments(term)) {
    // The first unnamed column is the one to scale and later unnamed ones are ignored; for a named
    // option the last one given counts.
    if (!a->option_name) column = column ? column : a->column;
    else if (a->option_name == xop_text(d, "Group")) group = a->column;
    else if (a->option_name == xop_text(d, "Min")) low_column = a->column;
    else if (a->option_name == xop_text(d, "Max")) high_column = a->column;
  }
  if (!xop_numeric(column) || !group) return kXopNoColumn;
  // The group key compares by its bytes: numbers, texts and string handles.
  if (!xop_numeric(group) && group->type != coltype::counted && group->type != coltype::text &&
      group->type != coltype::handle && group->type != coltype::zero_text)
    return kXopNoColumn;
  const double m = xop_missing_value();
  // Each end comes from a column or from a number. With a column the fixed value is just a
  // placeholder that the row loop overwrites; with neither, the end is a missing value.
  const double fixed_low = low_column ? m : [&] { double v = m; xop_number_option(d, term, "Min", &v); return v; }();
  const double fixed_high = high_column ? m : [&] { double v = m; xop_number_option(d, term, "Max", &v); return v; }();
  if ((low_column && !xop_numeric(low_column)) || (high_column && !xop_numeric(high_column))) return kXopNoColumn;
  // One column may play several roles, say as both the scaled column and Min, but its number is
  // attached once.
  std::vector<int32_t> numbers;
  for (const ColumnRecord* c : {column, group, low_column, high_column})
    if (c && std::find(numbers.begin(), numbers.end(), c->number) == numbers.end()) numbers.push_back(c->number);
  if (Status s = xop_attach(d, &numbers); failed(s)) return s;
  const int64_t rows = xop_rows_to_read(d, term->stage);
  double* out = xop_doubles(d, rows);
  if (!out) return st::out_of_memory;
  std::vector<double> series, lows, highs;
  // Comparing bytes means 0.0 and -0.0 are different groups. Only neighbouring rows are compared,
  // so keys A, A, B, A make three runs, and the two runs of A are scaled separately.
  std::vector<uint8_t> key(size_t(group->width)), previous(size_t(group->width));
  int64_t start = 0;
  // Scales rows start to end - 1 into the same positions of `out`. It needs end > start and those
  // rows already pushed, since the ends are read at index end - 1.
  const auto scale_group = [&](int64_t end) -> Status {
    int64_t missing = 0;
    const int32_t status = ztsmscl(series.data() + start, end - start, lows[size_t(end - 1)], highs[size_t(end - 1)], 0,
                                   out + start, &missing);
    // A constant group (1) stops the operator as a failure does.
    if (status == 0) return 0;
    return status < 0 ? st::make(static_cast<uint32_t>(status)) : kXopNoColumn;
  };
  for (int64_t i = 0; i < rows; ++i) {
    if (Status s = xop_next_row(d); failed(s)) return s;
    ++d->delivered;
    double v = m, low = fixed_low, high = fixed_high;
    xop_read_number(column, &v);
    if (low_column) xop_read_number(low_column, &low);
    if (high_column) xop_read_number(high_column, &high);
    std::memcpy(key.data(), group->source, key.size());
    // The test on i keeps row 0 from being compared with the zero-filled `previous`, which could
    // call scale_group(0) and index row -1.
    if (i > 0 && key != previous) {
      // Runs before row i is pushed, while the last entries still belong to the finished run. For
      // a run of rows 3 to 5 the call comes at i = 6 and takes its ends from row 5.
      if (Status s = scale_group(i); failed(s)) return s;
      start = i;
    }
    series.push_back(v);
    lows.push_back(low);
    highs.push_back(high);
    previous = key;
  }
  // No key change follows the last run, so it is closed here. An empty source has no run and is
  // skipped.
  if (rows > 0)
    if (Status s = scale_group(rows); failed(s)) return s;
  term->stage->rows = rows;
  term->stage->slots[0].value_source = out;
  XopColumn c;
  c.like = column;
  return xop_declare(d, term, 0, c);
}

Status xop_decomposition(Object*, ExpOpData* d, FuncInfo* term) {
  double season = 0;
  xop_number_option(d, term, "Seasonality", &season);
  // An absent or missing option leaves 0, which is refused below, as is a fraction under 1; 12.9
  // becomes 12.
  const int32_t seasonality = xop_truncate(season);
  if (term->argument_count == 0 || seasonality == 0 || term->stage->column_count < 1) return kXopNoColumn;
  const ColumnRecord* column = nullptr;
  std::vector<double> series;
  if (Status s = first_series(d, term, &series, &column); failed(s)) return s;
  const std::string name = name_of(d, column);
  const int64_t n = int64_t(series.size());
  const int32_t k = term->code - opcode::first_decomposition;
  DecompositionOptions options{};
  options.present = 1;
  constexpr uint8_t kModels[] = {decomposition_model::additive, decomposition_model::multiplicative,
                                 decomposition_model::log_additive, decomposition_model::pseudo_additive,
                                 decomposition_model::by_signs, decomposition_model::none};
  const int32_t mode = xop_word_option(d, term, "Mode", {"ADD", "MULT", "LOGADD", "PSUEDOADD", "MULTORADD", "NONE"},
                                       false, true);
  // The word's position counts from 1 and its order must match kModels: MULT is 2 and takes
  // kModels[1]. An absent or unknown word gives 0 and falls back to by_signs, the same model as
  // MULTORADD.
  options.model = mode ? kModels[mode - 1] : decomposition_model::by_signs;
  options.*kWanted[k] = 1;
  // Lambda matters only to the two codes that deliver `tc` and `cc` alone. It is 1600 unless
  // given, and a given value loses its fraction.
  if (term->code == opcode::first_decomposition + 7 || term->code == opcode::first_decomposition + 8) {
    double lambda = 1600;
    if (xop_number_option(d, term, "Lambda", &lambda)) lambda = double(xop_truncate(lambda));
    options.lambda = lambda;
  }
  DecompositionState* state = nullptr;
  if (int32_t status = ztscdi(d->pool, n, 1, seasonality, &options, &state); status != 0) {
    log_decomposition_start(status, name);
    return st::make(static_cast<uint32_t>(status));
  }
  // Set before computing, so the refusals below can return without releasing the state;
  // xop_decomposition_finish does that.
  term->stage->work = state;
  const int32_t status = ztscdc(state, series.data(), 0, 0, n);
  // A season as long as the series decomposes nothing: said, and no column.
  if (status != 0) log_decomposition_compute(status, name);
  // A positive status alone is only logged and the column is still made; a negative one, or the
  // state's warning 1, refuses the term.
  if (status < 0 || state->warning == 1) return kXopNoColumn;
  double* values = state->*kComponents[k];
  if (!values) return kXopNoColumn;
  term->stage->rows = state->capacity;
  // Points into the state, which has to stay allocated until the last row has been read.
  term->stage->slots[0].value_source = values;
  XopColumn c;
  c.like = column;
  return xop_declare(d, term, 0, c);
}

void xop_decomposition_finish(OperatorStage* stage) {
  auto* state = static_cast<DecompositionState*>(stage->work);
  if (state) ztscdt(&state);
  stage->work = nullptr;
}
