/*
 * Collects request counts, latency histograms and gauge readers, and renders them as one
 * Prometheus text page. One mutex guards the three collections: observe() and addGauge() fill
 * them, and render() formats the counters and histograms under it. Gauge readers are copied out
 * and called after the lock is released.
 */
#include "Metrics.h"

#include <fmt/format.h>

namespace server {

void Metrics::observe(const std::string& route, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
    auto& histogram = latency_[route];
    // Buckets are cumulative, as Prometheus expects: 0.03 s raises the 0.05 bucket and the six
    // above it. A 7 s request raises none of them and shows only in count and sum.
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i]) {
            ++histogram.buckets[i];
        }
    }
    ++histogram.count;
    histogram.sum += seconds;
}

void Metrics::addGauge(std::string name, std::string help, std::function<double()> read) {
    std::lock_guard lock(mutex_);
    gauges_.push_back({std::move(name), std::move(help), std::move(read)});
}

std::string Metrics::render() const {
    std::vector<Gauge> gauges;
    std::string out;
    {
        std::lock_guard lock(mutex_);
        out += "# HELP quillory_http_requests_total Requests answered, by route and HTTP status.\n";
        out += "# TYPE quillory_http_requests_total counter\n";
        for (const auto& [key, count] : requests_) {
            // Doubled braces print as single ones in fmt. The route goes into the label as it is,
            // so it must hold no quote or backslash.
            out += fmt::format("quillory_http_requests_total{{path=\"{}\",status=\"{}\"}} {}\n", key.first,
                               key.second, count);
        }
        out += "# HELP quillory_http_request_duration_seconds Time from a request read to its answer.\n";
        out += "# TYPE quillory_http_request_duration_seconds histogram\n";
        for (const auto& [route, histogram] : latency_) {
            for (std::size_t i = 0; i < kBuckets.size(); ++i) {
                out +=
                    fmt::format("quillory_http_request_duration_seconds_bucket{{path=\"{}\",le=\"{}\"}} {}\n",
                                route, kBuckets[i], histogram.buckets[i]);
            }
            // The +Inf bucket must equal the total, so it is written from count instead of being
            // kept as a bucket.
            out +=
                fmt::format("quillory_http_request_duration_seconds_bucket{{path=\"{}\",le=\"+Inf\"}} {}\n",
                            route, histogram.count);
            out += fmt::format("quillory_http_request_duration_seconds_sum{{path=\"{}\"}} {}\n", route,
                               histogram.sum);
            out += fmt::format("quillory_http_request_duration_seconds_count{{path=\"{}\"}} {}\n", route,
                               histogram.count);
        }
        gauges = gauges_;
    }
    // Read outside the lock: a gauge may take locks of its own.
    for (const auto& gauge : gauges) {
        out += fmt::format("# HELP {} {}\n# TYPE {} gauge\n{} {}\n", gauge.name, gauge.help, gauge.name,
                           gauge.name, gauge.read());
    }
    return out;
}

}  // namespace server
