#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "graphics/declarations.h"
#include "stdext/geometry.h"

// Owns the five pools of a frame. Recording threads fill pools through
// record(); the main thread replays them once per frame with draw().
class DrawPoolManager
{
public:
    static constexpr size_t POOL_COUNT = static_cast<size_t>(DrawPoolType::LAST);

    void init(uint8_t spriteSize);
    void terminate();

    // Null before init and after terminate.
    DrawPool* get(DrawPoolType type) const;

    // Records into the pool on the calling thread; the recording is complete
    // (and pending for the main thread) when the call returns.
    void record(DrawPoolType type, const std::function<void()>& recorder);
    // Main thread, once per frame.
    void draw();

    // The pool the calling thread records into, LAST while it records none.
    DrawPoolType getCurrentType() const;
    bool isPreDrawing() const { return getCurrentType() != DrawPoolType::LAST; }

    uint8_t getSpriteSize() const { return m_spriteSize; }

private:
    std::array<std::unique_ptr<DrawPool>, POOL_COUNT> m_pools;
    Size m_size;
    uint8_t m_spriteSize{0};
};

extern DrawPoolManager& g_drawPool;
