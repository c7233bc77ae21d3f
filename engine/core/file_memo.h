// What was made from a file's bytes, kept for the whole process: every scene load reads its
// pictures and sounds again, and so does each App of a process (the clients of a match, match
// after match in a benchmark). Reading a file is cheap next to decoding it, so the bytes are
// read each time and compared with those the kept value came from: a changed file is made
// again, however quickly it changed. At most `budget` bytes are kept, the least recently used
// going first. Safe to use from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

// The whole file, or nothing when it cannot be opened. A regular file takes one read of its
// size (and one byte more, to see its end); anything else is read on until its end.
inline std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    std::size_t want = error ? std::size_t{1} << 16 : static_cast<std::size_t>(size) + 1;
    std::vector<std::uint8_t> bytes;
    std::size_t used = 0;
    while (true) {
        bytes.resize(used + want);
        in.read(reinterpret_cast<char*>(bytes.data() + used), static_cast<std::streamsize>(want));
        used += static_cast<std::size_t>(in.gcount());
        if (!in) break;
        want = std::size_t{1} << 16;
    }
    bytes.resize(used);
    return bytes;
}

// Value: copyable, with `bool ok() const`; bytesOf(value) is what keeping it costs besides
// the file's bytes.
template <class Value, std::size_t (*bytesOf)(const Value&)>
class FileMemo {
public:
    explicit FileMemo(std::size_t budget) : budget_(budget) {}

    // make(bytes) unless the last value kept for this file came from the same bytes.
    template <class Make>
    Value get(const std::filesystem::path& file, std::vector<std::uint8_t> bytes, Make&& make) {
        const std::string key = file.string();
        {
            std::lock_guard lock(mutex_);
            if (auto found = index_.find(key); found != index_.end()) {
                if (found->second->bytes == bytes) {
                    kept_.splice(kept_.begin(), kept_, found->second);
                    return found->second->value;
                }
                forget(found);
            }
        }
        Value made = make(bytes);
        if (made.ok() && bytes.size() + bytesOf(made) <= budget_) keep(key, std::move(bytes), made);
        return made;
    }

private:
    struct Kept {
        std::string key;
        std::vector<std::uint8_t> bytes;
        Value value;
        std::size_t cost() const { return bytes.size() + bytesOf(value); }
    };
    using Iterator = typename std::list<Kept>::iterator;
    using Index = std::unordered_map<std::string, Iterator>;

    void keep(const std::string& key, std::vector<std::uint8_t> bytes, const Value& value) {
        std::lock_guard lock(mutex_);
        if (auto found = index_.find(key); found != index_.end()) forget(found);
        kept_.push_front({key, std::move(bytes), value});
        index_[key] = kept_.begin();
        used_ += kept_.front().cost();
        while (used_ > budget_) forget(index_.find(kept_.back().key));
    }

    void forget(typename Index::iterator found) {
        used_ -= found->second->cost();
        kept_.erase(found->second);
        index_.erase(found);
    }

    const std::size_t budget_;
    std::mutex mutex_;
    std::list<Kept> kept_;  // most recently used first
    Index index_;
    std::size_t used_ = 0;
};

}  // namespace engine
