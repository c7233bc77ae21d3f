/*
 * Keeps named metric sources in families and renders them as Prometheus text on demand. The add
 * functions funnel into addSeries(), which files each source under its name as either a reading
 * function or a pointer to a histogram. text() walks the families and reads the live values at
 * that moment, on the calling thread. Counting and reading meet in relaxed atomics, while the list
 * of families has no lock, so registration must be finished before another thread calls text().
 */
#include "relay/ops/metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace relay::metrics {
namespace {

// Seventeen significant digits bring a double back exactly, at the price of 0.1 printing as
// 0.10000000000000001. Infinities and NaN are spelled out because printf writes them differently
// from the text format.
std::string number(double value) {
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    if (std::isnan(value)) return "NaN";
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Label values stand in quotes and need `quoteToo`; help text does not, so its quotes stay as they
// are.
std::string escaped(const std::string& text, bool quoteToo) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' && quoteToo) {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    return out;
}

std::string labelText(const Labels& labels) {
    if (labels.empty()) return {};
    std::string out = "{";
    for (const auto& [key, value] : labels) {
        // A size above 1 means a pair already follows the brace, giving {a="1",b="2"}.
        if (out.size() > 1) out += ',';
        out += key + "=\"" + escaped(value, true) + '"';
    }
    return out + '}';
}

// The names follow the order of Registry::Type, which is private there and so comes in as an int.
const char* typeName(int type) {
    static const char* names[] = {"counter", "gauge", "histogram"};
    return names[type];
}

void writeHistogram(std::string& out, const std::string& name, const Labels& labels,
                    const Histogram& histogram) {
    // One snapshot serves both the bucket lines and `_count`, so the +Inf bucket equals `_count`
    // even while observations arrive. The sum is read separately and may be slightly ahead or
    // behind.
    const std::vector<uint64_t> counts = histogram.cumulativeCounts();
    for (size_t i = 0; i < counts.size(); ++i) {
        Labels withBound = labels;
        // The last count has no bound of its own and is written as +Inf.
        const double bound = i < histogram.bounds().size() ? histogram.bounds()[i] : INFINITY;
        withBound.emplace_back("le", number(bound));
        out += name + "_bucket" + labelText(withBound) + ' ' + std::to_string(counts[i]) + '\n';
    }
    out += name + "_sum" + labelText(labels) + ' ' + number(histogram.sum()) + '\n';
    out += name + "_count" + labelText(labels) + ' ' + std::to_string(counts.back()) + '\n';
}

}  // namespace

// `bounds_` is declared before `counts_`, so its size is known when the array is allocated with
// one extra slot for values above the highest bound.
Histogram::Histogram(std::vector<double> bounds)
    : bounds_(std::move(bounds)), counts_(new std::atomic<uint64_t>[bounds_.size() + 1]) {
    // observe() searches by bisection and needs ascending bounds.
    std::sort(bounds_.begin(), bounds_.end());
    for (size_t i = 0; i <= bounds_.size(); ++i) counts_[i].store(0);
}

void Histogram::observe(double value) noexcept {
    // Finds the first bound not below the value, so a value equal to a bound counts in that
    // bucket. With bounds 1 and 5, the values 1, 3 and 7 go to buckets 0, 1 and 2.
    const size_t bucket = std::lower_bound(bounds_.begin(), bounds_.end(), value) - bounds_.begin();
    counts_[bucket].fetch_add(1, std::memory_order_relaxed);
    sum_.fetch_add(value, std::memory_order_relaxed);
}

std::vector<uint64_t> Histogram::cumulativeCounts() const {
    std::vector<uint64_t> counts(bounds_.size() + 1);
    uint64_t running = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        // Slots hold separate counts, and adding them up here keeps observe() to one increment:
        // slots 1, 1, 1 become 1, 2, 3.
        running += counts_[i].load(std::memory_order_relaxed);
        counts[i] = running;
    }
    return counts;
}

std::vector<double> latencyBounds() {
    return {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
            0.05,   0.1,     0.25,   0.5,   1,      2.5,   5,    10};
}

void Registry::add(const std::string& name, const std::string& help, const Counter& counter,
                   Labels labels) {
    // The lambda holds a reference and reads at scrape time. As a double the count is exact up to
    // 2^53.
    addCounter(
        name, help, [&counter] { return static_cast<double>(counter.value()); }, std::move(labels));
}

void Registry::add(const std::string& name, const std::string& help, const Gauge& gauge,
                   Labels labels) {
    addGauge(
        name, help, [&gauge] { return static_cast<double>(gauge.value()); }, std::move(labels));
}

void Registry::add(const std::string& name, const std::string& help, const Histogram& histogram,
                   Labels labels) {
    addSeries(name, help, Type::Histogram, {std::move(labels), &histogram});
}

void Registry::addGauge(const std::string& name, const std::string& help,
                        std::function<double()> read, Labels labels) {
    addSeries(name, help, Type::Gauge, {std::move(labels), std::move(read)});
}

void Registry::addCounter(const std::string& name, const std::string& help,
                          std::function<double()> read, Labels labels) {
    addSeries(name, help, Type::Counter, {std::move(labels), std::move(read)});
}

// Families keep the order in which their names first appeared, and the help text of the first
// registration stays.
void Registry::addSeries(const std::string& name, const std::string& help, Type type,
                         Series series) {
    auto family = std::find_if(families_.begin(), families_.end(),
                               [&](const Family& f) { return f.name == name; });
    if (family == families_.end()) {
        families_.push_back({name, help, type, {}});
        // push_back may move the whole vector, so the iterator is taken afresh.
        family = std::prev(families_.end());
    } else if (family->type != type) {
        throw std::logic_error("metric " + name + " registered with two types");
    }
    family->series.push_back(std::move(series));
}

std::string Registry::text() const {
    std::string out;
    for (const Family& family : families_) {
        // HELP and TYPE come once per family, ahead of its samples.
        out += "# HELP " + family.name + ' ' + escaped(family.help, false) + '\n';
        out += "# TYPE " + family.name + ' ' + typeName(static_cast<int>(family.type)) + '\n';
        for (const Series& series : family.series) {
            if (const auto* histogram = std::get_if<const Histogram*>(&series.source)) {
                writeHistogram(out, family.name, series.labels, **histogram);
                continue;
            }
            const double value = std::get<std::function<double()>>(series.source)();
            out += family.name + labelText(series.labels) + ' ' + number(value) + '\n';
        }
    }
    return out;
}

}  // namespace relay::metrics
