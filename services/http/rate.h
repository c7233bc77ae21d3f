#pragma once
// Internal to services/http: how often one source address may do something that stores
// data (take a ticket), so one host inventing user codes cannot fill the disk.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace arcade::services {

// A bucket of `perMinute` tokens for each address, refilled evenly over a minute: a burst
// of a whole minute's worth, then one every 60/perMinute seconds.
class AddressRate {
public:
    explicit AddressRate(int perMinute) : perMinute_(perMinute) {}

    // Takes a token for `address` at `now` (seconds); false when its bucket is empty.
    // Always true when no rate is set.
    bool take(const std::string& address, int64_t now);

private:
    struct Bucket {
        double tokens = 0;
        int64_t updated = 0;
    };
    // Addresses whose bucket is full again are forgotten when this many are kept; the
    // next sweep waits until twice as many remain, so sweeps cost O(1) a take.
    static constexpr size_t kFirstSweep = 4096;

    double refilled(const Bucket& bucket, int64_t now) const;
    void forgetFullBuckets(int64_t now);

    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    size_t sweepAt_ = kFirstSweep;
};

}  // namespace arcade::services
