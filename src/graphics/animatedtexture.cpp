/*
 * Plays a list of frame textures by copying the current frame's GL name into the object's own
 * m_id. The constructor makes the frames, create uploads them, and updateAnimation then steps the
 * index and refreshes the name. The mutex guards the frame index and the pass count. Flag changes
 * reach the frames through events that hold their own copy of the frame list, so the frames live
 * until the event has run.
 */
#include "graphics/animatedtexture.h"

#include <memory>
#include <utility>

#include "events/eventdispatcher.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"

// Only the low 16 bits of loopCount are kept: 65536 becomes 0, which plays forever. If setupSize
// fails, the frame list stays empty, and the methods below check for that.
AnimatedTexture::AnimatedTexture(const Size& size, const std::vector<ImagePtr>& frames, std::vector<uint16_t> durations,
                                 uint32_t loopCount, bool buildMipmaps, bool compress) :
    Texture(), m_loopCount(loopCount & 0xFFFF)
{
    if (!setupSize(size))
        return;
    m_frames.reserve(frames.size());
    for (const ImagePtr& image : frames)
        m_frames.push_back(std::make_shared<Texture>(image, buildMipmaps, compress));
    setFlag(HasMipmaps, buildMipmaps);
    m_durations = std::move(durations);
    m_animationTimer.restart();
}

AnimatedTexture::~AnimatedTexture()
{
    // The mirrored name belongs to a frame, which deletes it itself.
    m_id = 0;
}

void AnimatedTexture::create()
{
    std::lock_guard lock(m_mutex);
    // The current frame stands for all of them, since they are uploaded together; a second call
    // does nothing.
    if (m_frames.empty() || m_frames[m_currentFrame]->getId() != 0)
        return;
    for (const TexturePtr& frame : m_frames)
        frame->create();
    m_id = m_frames[m_currentFrame]->getId();
}

void AnimatedTexture::buildHardwareMipmaps()
{
    if (hasMipmaps())
        return;
    setFlag(HasMipmaps, true);
    g_mainDispatcher.addEvent([frames = m_frames] {
        for (const TexturePtr& frame : frames)
            frame->buildHardwareMipmaps();
    });
}

void AnimatedTexture::setSmooth(bool smooth)
{
    setFlag(Smooth, smooth);
    g_mainDispatcher.addEvent([frames = m_frames, smooth] {
        for (const TexturePtr& frame : frames)
            frame->setSmooth(smooth);
    });
}

void AnimatedTexture::setRepeat(bool repeat)
{
    setFlag(Repeat, repeat);
    g_mainDispatcher.addEvent([frames = m_frames, repeat] {
        for (const TexturePtr& frame : frames)
            frame->setRepeat(repeat);
    });
}

void AnimatedTexture::allowAtlasCache()
{
    for (const TexturePtr& frame : m_frames)
        frame->allowAtlasCache();
}

void AnimatedTexture::updateAnimation()
{
    std::lock_guard lock(m_mutex);
    if (m_frames.empty() || !m_animationTimer.running())
        return;
    // While the name is 0 the index stays put, and the call only fetches the current frame's name.
    // A frame without a duration counts as 0 and moves on at the next call; a late call still
    // moves one frame only.
    if (m_id != 0) {
        if (m_animationTimer.ticksElapsed() < durationOf(m_currentFrame))
            return;
        m_animationTimer.restart();
        // With 3 frames and a loop count of 2, index 2 wraps to 0 twice; the second wrap makes
        // m_currentLoop 2 and stops the timer, leaving frame 0 showing.
        if (++m_currentFrame >= m_frames.size()) {
            m_currentFrame = 0;
            if (m_loopCount != 0 && ++m_currentLoop >= m_loopCount)
                m_animationTimer.stop();
        }
    }
    m_id = m_frames[m_currentFrame]->getId();
    if (DrawPool* pool = g_drawPool.get(m_onMap ? DrawPoolType::MAP : DrawPoolType::FOREGROUND))
        pool->repaint();
}

TexturePtr AnimatedTexture::getCurrentFrame() const
{
    std::lock_guard lock(m_mutex);
    return m_frames.empty() ? nullptr : m_frames[m_currentFrame];
}

// Works on the caller's index and timer, so the shared animation is untouched and the loop count
// plays no part. An index past the end restarts at 0; with 3 frames, index 2 is followed by 0.
TexturePtr AnimatedTexture::get(uint32_t& frameIndex, Timer& timer) const
{
    if (m_frames.empty())
        return nullptr;
    if (frameIndex >= m_frames.size())
        frameIndex = 0;
    if (timer.ticksElapsed() >= durationOf(frameIndex)) {
        timer.restart();
        frameIndex = (frameIndex + 1) % static_cast<uint32_t>(m_frames.size());
    }
    return m_frames[frameIndex];
}

void AnimatedTexture::restartAnimation()
{
    std::lock_guard lock(m_mutex);
    m_currentFrame = 0;
    m_currentLoop = 0;
    m_animationTimer.restart();
    // A name of 0 is left alone here; create or updateAnimation fills it in.
    if (!m_frames.empty() && m_id != 0)
        m_id = m_frames[0]->getId();
}

uint32_t AnimatedTexture::getCurrentFrameIndex() const
{
    std::lock_guard lock(m_mutex);
    return m_currentFrame;
}

uint32_t AnimatedTexture::getCurrentLoop() const
{
    std::lock_guard lock(m_mutex);
    return m_currentLoop;
}

bool AnimatedTexture::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_animationTimer.running();
}
