#pragma once
// Counters, latency histograms and gauges, rendered in the Prometheus text exposition format.
// Requests are counted by route and status; the routes are a fixed set, so the series stay few.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace server {

class Metrics {
  public:
    static constexpr std::array<double, 12> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                        0.1,   0.25,   0.5,   1.0,  2.5,   5.0};

    /// One answered request: its route (a fixed name, never the raw target), status and duration.
    void observe(const std::string& route, int status, double seconds);
    /// A value read when the metrics are rendered.
    void addGauge(std::string name, std::string help, std::function<double()> read);
    std::string render() const;

  private:
    struct Histogram {
        std::array<std::uint64_t, kBuckets.size()> buckets{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    struct Gauge {
        std::string name;
        std::string help;
        std::function<double()> read;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, Histogram> latency_;
    std::vector<Gauge> gauges_;
};

}  // namespace server
