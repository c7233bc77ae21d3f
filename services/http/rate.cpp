/*
 * Meters each address with its own token bucket, refilled only when it is looked at, from the
 * seconds since its last take.
 */
#include "services/http/rate.h"

#include <algorithm>

namespace arcade::services {

double AddressRate::refilled(const Bucket& bucket, int64_t now) const {
    // A clock set back refills nothing rather than emptying the bucket.
    const int64_t elapsed = std::max<int64_t>(0, now - bucket.updated);
    // At 60 a minute, 5 tokens left 10 s ago count as 15 now.
    return std::min<double>(perMinute_, bucket.tokens + elapsed * perMinute_ / 60.0);
}

void AddressRate::forgetFullBuckets(int64_t now) {
    // A full bucket equals the one a returning address would get, so dropping it loses nothing.
    std::erase_if(buckets_,
                  [&](const auto& entry) { return refilled(entry.second, now) >= perMinute_; });
}

bool AddressRate::take(const std::string& address, int64_t now) {
    if (perMinute_ <= 0) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (buckets_.size() >= sweepAt_) {
        forgetFullBuckets(now);
        sweepAt_ = std::max(kFirstSweep, 2 * buckets_.size());
    }
    Bucket& bucket = buckets_.try_emplace(address, Bucket{double(perMinute_), now}).first->second;
    bucket.tokens = refilled(bucket, now);
    bucket.updated = now;
    if (bucket.tokens < 1) return false;
    bucket.tokens -= 1;
    return true;
}

}  // namespace arcade::services
