// Sound, animation and effect components. They hold state that game code sets and tests read;
// playing sound goes through an AudioBackend (recording here, SDL_mixer in the desktop app)
// and drawing effects is the frontend's business.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.h"
#include "engine/sound/sound.h"

namespace engine {

// name, bytes, format, duration in seconds (0 when unknown).
using AudioClip = SoundClip;

// Plays clips for sources identified by a number. Volume is 0..1 (source volume times the
// master volume).
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(int source, const AudioClip& clip, float volume, bool loop) = 0;
    virtual void stop(int source) = 0;
    virtual void setVolume(int source, float volume) = 0;
    // Only asked for clips of unknown length.
    virtual bool isPlaying(int source) const = 0;
};

class RecordingAudioBackend : public AudioBackend {
public:
    struct Event {
        enum Kind { Play, Stop, Volume } kind;
        int source;
        std::string clip;
        float volume;
        bool loop;
    };
    void play(int source, const AudioClip& clip, float volume, bool loop) override;
    void stop(int source) override;
    void setVolume(int source, float volume) override;
    bool isPlaying(int source) const override;

    const std::vector<Event>& events() const { return events_; }
    std::vector<std::string> playedClips() const;
    void clear() { events_.clear(); }

private:
    std::vector<Event> events_;
    std::vector<int> playing_;
};

class AudioSource;

// The App's audio: backend, master volume, delayed starts.
class Audio {
public:
    explicit Audio(App& app);
    ~Audio();
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    // The default backend, or null once another was set.
    RecordingAudioBackend* recording() { return recording_; }
    float masterVolume() const { return masterVolume_; }
    void setMasterVolume(float volume);

private:
    friend class AudioSource;
    void tick();
    std::unique_ptr<AudioBackend> backend_;
    RecordingAudioBackend* recording_;
    float masterVolume_ = 1;
    int nextSource_ = 0;
    std::vector<Ref<AudioSource>> sources_;
};

inline Audio& audio(App& app) {
    return app.extension<Audio>();
}

class AudioSource : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    bool playOnAwake = false;

    void play();
    // Starts after `seconds` of real time (sound runs on while play is paused).
    void playDelayed(double seconds);
    void stop();
    bool isPlaying() const;
    float volume() const { return volume_; }
    void setVolume(float volume);
    int id() const { return id_; }

protected:
    void awake() override;
    void start() override;
    void onDisable() override;

private:
    friend class Audio;
    void tick();
    Audio* audio_ = nullptr;
    int id_ = 0;
    float volume_ = 1;
    bool playing_ = false;
    double startedAt_ = 0;      // unscaled seconds
    double pendingStart_ = -1;  // unscaled seconds; -1: none
};

// Named clips with timed events, driven by triggers; bools, floats and integers are kept for
// whoever reads them (the frontend poses models with them).
struct AnimationEvent {
    double time;  // seconds into the clip
    std::function<void()> call;
};

struct AnimationClip {
    std::string name;
    double length = 1;  // seconds
    bool loop = false;
    std::vector<AnimationEvent> events;
    std::string next;  // clip that follows when a clip without loop ends; empty: hold
};

class Animator : public Component {
public:
    enum class UpdateMode { Normal, UnscaledTime };
    UpdateMode updateMode = UpdateMode::Normal;  // UnscaledTime plays while time scale is 0
    float speed = 1;

    void addClip(AnimationClip clip);
    // Setting `trigger` switches to `clip` (from whatever plays) and consumes the trigger.
    void addTransition(std::string trigger, std::string clip);
    void play(std::string_view clip);

    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;

    const std::string& currentClip() const { return current_; }
    double clipTime() const { return clipTime_; }

protected:
    void awake() override;

private:
    friend class Animation;
    void advance(double dt);
    const AnimationClip* findClip(std::string_view name) const;

    std::vector<AnimationClip> clips_;
    std::vector<std::pair<std::string, std::string>> transitions_;
    std::vector<std::string> triggers_;
    // Set triggers that no transition names stay set: the transitions are looked through
    // again only after a trigger or transition was added or one of them fired.
    bool transitionsSettled_ = false;
    std::vector<std::pair<std::string, float>> values_;  // bools as 0/1, ints and floats
    std::string current_;
    double clipTime_ = 0;
};

// Steps every animator in the App's animate phase, after the tweens.
class Animation {
public:
    explicit Animation(App& app);

private:
    friend class Animator;
    void tick();
    App& app_;
    std::vector<Ref<Animator>> animators_;
};

// One live particle, in world space.
struct Particle {
    Vec3 position{0};
    Vec3 velocity{0};  // metres per second
    double born = 0;   // scaled seconds
};

class ParticleSystem : public Component {
public:
    float emissionRate = 10;  // particles per second while playing
    float startLifetime = 1;  // seconds
    float startSpeed = 2;     // metres per second, away from the object
    float startSize = 0.1f;   // metres across
    Color startColor = Color::white();
    float gravityModifier = 0;  // times 9.81 m/s² downwards
    // Particles leave within this many degrees of the object's up axis (180: every way).
    float coneAngle = 25;
    // Each system draws its directions from a source of its own, seeded at its first emission:
    // effects never shift the game's random sequence.
    std::uint64_t randomSeed = 1;

    void play();
    void stop();
    void emit(int count);
    bool isPlaying() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    int emittedTotal() const { return emitted_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // 0 when the particle was born, 1 at the end of its life.
    float ageOf(const Particle& particle) const;

protected:
    void update() override;

private:
    std::vector<Particle> particles_;
    Random random_;
    bool seeded_ = false;
    double carry_ = 0;
    int emitted_ = 0;
    bool playing_ = false;
};

class TrailRenderer : public Component {
public:
    bool emitting = true;
    double time = 0.5;  // seconds a point stays
    int sortingOrder = 0;
    // Width in metres and colour along the trail, from its newest point to its oldest.
    float startWidth = 0.1f;
    float endWidth = 0;
    Color startColor = Color::white();
    Color endColor{1, 1, 1, 0};

    void clear() { points_.clear(); }
    // Oldest first.
    std::vector<Vec3> positions() const;
    // `along` runs from 0 at the newest point to 1 at the oldest.
    float widthAt(float along) const;
    Color colorAt(float along) const;

protected:
    void lateUpdate() override;

private:
    struct Point {
        Vec3 position;
        double born;
    };
    std::vector<Point> points_;
};

class LineRenderer : public Component {
public:
    float width = 0.1f;
    Color color = Color::white();
    void setPositions(std::vector<Vec3> positions) { positions_ = std::move(positions); }
    void setPosition(int index, Vec3 position);
    int positionCount() const { return static_cast<int>(positions_.size()); }
    void setPositionCount(int count);
    Vec3 getPosition(int index) const;
    const std::vector<Vec3>& positions() const { return positions_; }

private:
    std::vector<Vec3> positions_;
};

}  // namespace engine
