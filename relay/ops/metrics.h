// Counters, gauges and histograms for the servers, shown in the Prometheus text format.
//
// The values are plain atomics that the code they describe owns and bumps on its own threads;
// a Registry only knows their names and reads them when scraped, so counting costs no lock
// and needs no registry. Names and labels are ours, fixed in code, never built from input.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace relay::metrics {

using Labels = std::vector<std::pair<std::string, std::string>>;

class Counter {
public:
    void add(uint64_t n = 1) noexcept { value_.fetch_add(n, std::memory_order_relaxed); }
    uint64_t value() const noexcept { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> value_{0};
};

class Gauge {
public:
    void set(int64_t v) noexcept { value_.store(v, std::memory_order_relaxed); }
    void add(int64_t n) noexcept { value_.fetch_add(n, std::memory_order_relaxed); }
    int64_t value() const noexcept { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> value_{0};
};

// Observations counted in buckets by upper bound (in the unit of the metric's name).
class Histogram {
public:
    explicit Histogram(std::vector<double> bounds);
    void observe(double value) noexcept;

    const std::vector<double>& bounds() const { return bounds_; }
    // Observations at or below each bound, then all of them; and their sum.
    std::vector<uint64_t> cumulativeCounts() const;
    double sum() const { return sum_.load(std::memory_order_relaxed); }

private:
    std::vector<double> bounds_;
    std::unique_ptr<std::atomic<uint64_t>[]> counts_;  // one per bound, then the overflow
    std::atomic<double> sum_{0};
};

// Bounds for request and delivery times, in seconds: 100 µs to 10 s.
std::vector<double> latencyBounds();

class Registry {
public:
    // `name` follows Prometheus conventions (counters end in `_total`, units as suffixes).
    // Series of one name share its help and type; what is added must outlive the registry.
    void add(const std::string& name, const std::string& help, const Counter& counter,
             Labels labels = {});
    void add(const std::string& name, const std::string& help, const Gauge& gauge,
             Labels labels = {});
    void add(const std::string& name, const std::string& help, const Histogram& histogram,
             Labels labels = {});
    // A value worked out when scraped (a size of a table, a sum over threads).
    void addGauge(const std::string& name, const std::string& help, std::function<double()> read,
                  Labels labels = {});
    void addCounter(const std::string& name, const std::string& help, std::function<double()> read,
                    Labels labels = {});

    // The text format, version 0.0.4. Called from any thread, also while the values change.
    std::string text() const;

private:
    enum class Type { Counter, Gauge, Histogram };
    using Source = std::variant<std::function<double()>, const Histogram*>;
    struct Series {
        Labels labels;
        Source source;
    };
    struct Family {
        std::string name, help;
        Type type;
        std::vector<Series> series;
    };
    void addSeries(const std::string& name, const std::string& help, Type type, Series series);

    std::vector<Family> families_;  // fixed once serving starts
};

}  // namespace relay::metrics
