/*
 * Copies framebuffer pixels on the calling thread, then hands the flipping, alpha fill and PNG
 * writing to a worker pool task that owns the buffer. Each task's future goes into a mutex-guarded
 * list, which the wait function empties and blocks on.
 */
#include "graphics/screenshot.h"

#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include <GL/glew.h>

#include "core/logger.h"
#include "core/workerpool.h"
#include "graphics/image.h"

namespace {

std::mutex s_savesMutex;
std::vector<std::future<void>> s_saves;

void addSave(std::future<void> save)
{
    std::lock_guard lock(s_savesMutex);
    // A zero wait polls without blocking, so finished saves are dropped here and the list does not
    // grow with each screenshot.
    std::erase_if(s_saves, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    s_saves.push_back(std::move(save));
}

} // namespace

void saveScreenshot(const std::string& fileName, const Rect& area, std::string failureText)
{
    if (!area.isValid())
        return;
    const Size size = area.size();
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width()) * size.height() * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(area.left(), area.top(), size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    addSave(g_workerPool.submit([fileName, size, pixels = std::move(pixels), failureText = std::move(failureText)]() mutable {
        try {
            Image image(size, 4, std::move(pixels));
            image.flipVertically();
            image.setAlpha(255);
            image.savePNG(fileName);
        } catch (const std::exception& e) {
            g_logger.error("{}{}", failureText, e.what());
        }
    }));
}

void waitScreenshotSaves()
{
    std::vector<std::future<void>> saves;
    {
        std::lock_guard lock(s_savesMutex);
        // Taking the list out lets the waiting happen without the lock; a save added after the
        // swap is not waited for.
        saves.swap(s_saves);
    }
    for (auto& save : saves)
        save.wait();
}
