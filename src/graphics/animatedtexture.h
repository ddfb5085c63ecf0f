#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/timer.h"
#include "graphics/texture.h"

// A texture of several frame textures shown in turn, each for its
// duration. Its own GL name mirrors the current frame's, so the draw code
// binds whichever frame is current.
class AnimatedTexture : public Texture
{
public:
    // No frames when the size exceeds the GL maximum (logged).
    AnimatedTexture(const Size& size, const std::vector<ImagePtr>& frames, std::vector<uint16_t> durations,
                    uint32_t loopCount, bool buildMipmaps = false, bool compress = false);
    ~AnimatedTexture() override;

    // Main thread: uploads every frame together.
    void create() override;
    void buildHardwareMipmaps() override;
    // The flag changes at once, the frames on the main thread.
    void setSmooth(bool smooth) override;
    void setRepeat(bool repeat) override;
    bool isAnimatedTexture() const override { return true; }
    // The frames may enter the atlases; the animated texture never does.
    void allowAtlasCache() override;
    // Moves to the next frame once the current one's duration has passed,
    // and asks the pool that shows it for a repaint.
    void updateAnimation() override;

    // Null without frames.
    TexturePtr getCurrentFrame() const;
    // For users with a phase of their own: advances the caller's index
    // when the caller's timer has run the frame's duration.
    TexturePtr get(uint32_t& frameIndex, Timer& timer) const;
    // Back to the first frame and pass, running again.
    void restartAnimation();

    size_t getFramesCount() const { return m_frames.size(); }
    uint32_t getCurrentFrameIndex() const;
    uint32_t getCurrentLoop() const;
    uint32_t getLoopCount() const { return m_loopCount; }
    bool isRunning() const;
    bool isOnMap() const { return m_onMap; }
    void setOnMap(bool onMap) { m_onMap = onMap; }

private:
    uint16_t durationOf(uint32_t frame) const { return frame < m_durations.size() ? m_durations[frame] : 0; }

    std::vector<TexturePtr> m_frames;
    std::vector<uint16_t> m_durations;
    bool m_onMap{false};
    uint32_t m_currentFrame{0};
    uint32_t m_currentLoop{0};
    uint32_t m_loopCount{0};
    Timer m_animationTimer;
    mutable std::mutex m_mutex;
};
