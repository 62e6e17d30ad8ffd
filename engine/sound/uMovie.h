#pragma once
// The movie unit: plays a movie resource (rMovie) into a render target.
//
// A player thread of its own ("uMovie::PlayerThread") reads the file
// through the platform's media reader and decodes its pictures into a ring
// of 16 planar 4:2:0 frames (Y, Cb, Cr). On the frame thread the unit's move
// runs the status machine, takes the frame that is due by the wall clock and
// uploads its planes into the next of three sets of CPU-writable textures,
// which the draw converts to colour in the render target it was given.
// The movie's sound (48 kHz PCM) goes to the sound system's movie stream
// (its PCM input voice), started when the movie's clock reaches it.
//
// The unit's operations run on the frame thread; the player's state that
// both threads touch is guarded by the player's lock.

#include <memory>

#include "engine/scene/cUnit.h"

class rMovie;
class cResource;
namespace nDraw {
class Texture;
}

class uMovie : public cUnit {
    VX_DTI_DECLARE(uMovie)

public:
    enum Status : u32 {
        STATUS_IDLE = 0,
        STATUS_LOAD_REQUESTED = 1,
        STATUS_OPENING = 2,
        STATUS_READY = 3,
        STATUS_PLAYING = 4,
        STATUS_PAUSING = 5,
        STATUS_PAUSED = 6,
        STATUS_STOPPING = 7,
        STATUS_STOPPED = 8,
        STATUS_SHUTTING_DOWN = 9,
        STATUS_SEEKING = 10,
        STATUS_SEEKED = 11,
    };
    enum PlayerState : u32 {
        PLAYER_OPENING = 1,
        PLAYER_FILLING = 2,
        PLAYER_READY = 3,
        PLAYER_PLAYING = 4,
        PLAYER_PAUSING = 5,
        PLAYER_PAUSED = 6,
        PLAYER_CLOSING = 8,
        PLAYER_CLOSED = 9,
    };
    static constexpr u32 kRingSize = 16;
    static constexpr u32 kTextureSets = 3;

    class Player;
    class PlayerThread;
    class MovieStream;

    uMovie();
    // Releases the player, then the pending movie and the render target.
    ~uMovie() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void draw(cDraw* draw) override;

    // Only in Idle, Ready or Stopped: the movie is taken at the next move.
    void setMovie(rMovie* movie);
    rMovie* getMovie() const { return mpMovie; }
    void setRenderTarget(cResource* target);
    void setVolume(u32 volume);
    u32 getVolume() const { return mVolume; }
    void setCategory(u32 category) { mCategory = category; }
    u32 getCategory() const { return mCategory; }

    // The events.
    void play();
    void pause();
    void stop();
    void seek();
    void shutDown();

    // The player's state; 0 without a player.
    u32 getPlayerStatus() const;
    bool getDelaySound() const { return mDelaySound; }
    u32 getCurrentSet() const { return mCurrentSet; }
    bool isFrameReady() const { return mFrameReady; }
    // The staged Y plane (null before the first frame).
    const u8* getStagedY() const { return mpStaging[0].get(); }

    bool mLoop = false;
    bool mAudioEnable = true;
    bool mClear = true;
    u32 mDrawFrame = 0xFFFFFFFFu;
    u32 mStatus = STATUS_IDLE;
    u32 mPresentationMode = 0;
    u32 mVideoWidth = 0;
    u32 mVideoHeight = 0;
    f32 mVideoFrameRate = 0.0f;
    f32 mClipDuration = 0.0f;
    u32 mAudioChannels = 0;
    u32 mAudioSampleRate = 0;
    u32 mAudioBitsPerSample = 0;
    bool mDelayVideo = false;
    f32 mSeekTime = 0.0f;

private:
    void createPlayer();
    void releasePlayer();
    void createTextures();
    void releaseTextures();
    void updateVideo();
    void upload();
    // Property forms.
    cResource* getMovieProperty() const;
    void setMovieProperty(cResource* const* resource);
    cResource* getRenderTargetProperty() const { return mpRenderTarget; }
    void setRenderTargetProperty(cResource* const* resource) { setRenderTarget(resource ? *resource : nullptr); }
    void setPlayerStatus(u32) {}
    void setDelaySound(bool) {}

    u32 mVolume = 127;
    u32 mCategory = 1;
    rMovie* mpMovie = nullptr;
    rMovie* mpPendingMovie = nullptr;
    cResource* mpRenderTarget = nullptr;
    Player* mpPlayer = nullptr;
    nDraw::Texture* mpTextures[kTextureSets][3] = {};
    u32 mLastTakeTime = 0xFFFFFFFFu;
    s32 mWait = -1;
    u32 mPauseTime = 0;
    std::unique_ptr<u8[]> mpStaging[3];
    u32 mCurrentSet = 0;
    bool mFrameReady = false;
    bool mFrameStaged = false;
    bool mDelaySound = false;
};
