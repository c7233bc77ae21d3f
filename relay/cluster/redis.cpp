/*
 * Runs batches of commands over one hiredis connection and turns the answers into Reply values
 * that own their data. A batch is written whole, then its answers are read in the same order. A
 * null context_ means not connected: run() then answers with errors, and only connect() opens the
 * connection again.
 */
#include "relay/cluster/redis.h"

#include <hiredis.h>

namespace relay::cluster {
namespace {

// Whole seconds, and the rest in microseconds: 1500 ms becomes 1 s and 500000 us.
timeval toTimeval(std::chrono::milliseconds ms) {
    return {static_cast<time_t>(ms.count() / 1000),
            static_cast<suseconds_t>(ms.count() % 1000 * 1000)};
}

// Copies text by length, so it may hold zero bytes and the hiredis reply can be freed afterwards.
// Arrays convert recursively; nil and types without a case stay Kind::Nil.
Reply convert(const redisReply* r) {
    Reply out;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            out.kind = Reply::Kind::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
            out.kind = Reply::Kind::Text;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ERROR:
            out.kind = Reply::Kind::Error;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            out.kind = Reply::Kind::List;
            for (size_t i = 0; i < r->elements; ++i) out.items.push_back(convert(r->element[i]));
            break;
        default:
            break;
    }
    return out;
}

}  // namespace

Redis::Redis(std::string host, uint16_t port, std::chrono::milliseconds timeout)
    : host_(std::move(host)),
      port_(port),
      timeout_(timeout),
      where_("Redis at " + host_ + ":" + std::to_string(port_)) {}

Redis::~Redis() {
    close();
}

void Redis::close() {
    if (context_) redisFree(context_);
    context_ = nullptr;
}

std::string Redis::connect() {
    close();
    redisContext* context = redisConnectWithTimeout(host_.c_str(), port_, toTimeval(timeout_));
    if (!context) return where_ + " cannot be reached: out of memory";
    if (context->err) {
        std::string why = where_ + " cannot be reached: " + context->errstr;
        redisFree(context);
        return why;
    }
    // A Redis that stops answering must not hold matchmaking for longer than this.
    redisSetTimeout(context, toTimeval(timeout_));
    context_ = context;
    return {};
}

std::vector<Reply> Redis::run(const std::vector<Command>& commands) {
    std::vector<Reply> replies;
    roundTrips_.fetch_add(1, std::memory_order_relaxed);
    if (!context_) {
        failures_.fetch_add(1, std::memory_order_relaxed);
        replies.assign(commands.size(), Reply::error(where_ + " is not connected"));
        return replies;
    }
    for (const Command& command : commands) {
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const std::string& word : command) {
            argv.push_back(word.data());
            lengths.push_back(word.size());
        }
        redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(),
                               lengths.data());
    }
    for (size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (!context_ || redisGetReply(context_, &raw) != REDIS_OK || !raw) {
            // Built before close(), which frees the context that errstr belongs to.
            const std::string why =
                where_ + " failed: " + (context_ && context_->err ? context_->errstr : "no reply");
            close();
            failures_.fetch_add(1, std::memory_order_relaxed);
            // Fills only what is missing: if three commands were sent and the connection breaks
            // after one reply, that reply stays and the other two become errors.
            replies.resize(commands.size(), Reply::error(why));
            return replies;
        }
        // An error that Redis itself answers arrives here as Kind::Error; the connection stays
        // open and failures_ is not raised.
        replies.push_back(convert(static_cast<redisReply*>(raw)));
        freeReplyObject(raw);
    }
    return replies;
}

// One command yields one reply, an error if need be, so front() has an element.
Reply Redis::run(const Command& command) {
    return run(std::vector<Command>{command}).front();
}

}  // namespace relay::cluster
