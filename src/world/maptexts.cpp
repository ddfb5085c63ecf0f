// The texts over the map: placed, merged and removed by tasks on the draw
// dispatcher, so the lists change only on the thread that draws them.
#include <algorithm>

#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "world/animatedtext.h"
#include "world/map.h"
#include "world/statictext.h"
#include "world/textsources.h"

namespace {

// A text stacks at most this many pixels under the one before it.
constexpr int MaxStackOffset = 12;

template<typename T>
bool eraseText(std::vector<T>& texts, const T& text)
{
    const auto found = std::find(texts.begin(), texts.end(), text);
    if (found == texts.end())
        return false;
    texts.erase(found);
    return true;
}

} // namespace

void Map::addAnimatedText(const AnimatedTextPtr& text, const Position& position)
{
    if (!text || !g_textSources.isDrawingTexts())
        return;
    // The task holds its own reference to the text, which keeps it alive until placed. Whether
    // texts are drawn was tested at the call, not when the task runs.
    g_drawDispatcher.post([this, text, position] { placeAnimatedText(text, position); });
}

void Map::addStaticText(const StaticTextPtr& text, const Position& position)
{
    if (!text || !g_textSources.isDrawingTexts())
        return;
    g_drawDispatcher.post([this, text, position] { placeStaticText(text, position); });
}

void Map::placeAnimatedText(const AnimatedTextPtr& text, const Position& position)
{
    // Ends as the last text at this position that refused the merge, which is the newest there, as
    // new ones go to the back.
    AnimatedTextPtr previous;
    bool merged = false;
    for (const AnimatedTextPtr& other : m_animatedTexts) {
        if (other->getPosition() != position)
            continue;
        previous = other;
        // An assignment, not a comparison: the result is kept for the test after the loop.
        if ((merged = other->merge(text)))
            break;
    }
    if (!merged) {
        if (previous) {
            const int duration = g_gameConfig.getAnimatedTextDuration();
            const int64_t elapsed = previous->getTimer().ticksElapsed();
            int extra = 0;
            // The younger the previous text, the larger the shift, reaching 0 at a quarter of the
            // duration. With a duration of 1000 and 100 elapsed it is 12 - 4.8, cut to 7; on a
            // previous offset of 8 the sum 15 is then held to 12. A duration of 0 fails the test,
            // so nothing is divided by it.
            if (elapsed < duration / 4.0)
                extra = static_cast<int>(MaxStackOffset - elapsed * 48.0 / duration);
            text->setOffset(
                Point(previous->getOffset().x, std::min(MaxStackOffset, previous->getOffset().y + extra)));
        }
        m_animatedTexts.push_back(text);
    }
    // A merged text appears too: its removal finds it gone.
    text->setPosition(position);
    text->onAppear();
}

void Map::placeStaticText(const StaticTextPtr& text, const Position& position)
{
    // The first text here that accepts the message ends the search. The new text is then dropped
    // without a position, unlike a merged animated one, and only its first message was handed
    // over.
    for (const StaticTextPtr& other : m_staticTexts) {
        if (other->getPosition() == position &&
            other->addMessage(text->getName(), text->getMessageMode(), text->getFirstMessage()))
            return;
    }
    text->setPosition(position);
    m_staticTexts.push_back(text);
}

// Erases at once instead of posting a task, so it belongs on the thread that draws the lists.
bool Map::removeAnimatedText(const AnimatedTextPtr& text) { return eraseText(m_animatedTexts, text); }

bool Map::removeStaticText(const StaticTextPtr& text) { return eraseText(m_staticTexts, text); }

void Map::cleanTexts()
{
    g_drawDispatcher.post([this] {
        m_animatedTexts.clear();
        m_staticTexts.clear();
    });
}

void Map::removePlainStaticTexts(std::function<bool(const Position&)> test)
{
    // The test runs later, inside the task, so whatever it captures must still be valid then.
    g_drawDispatcher.post([this, test = std::move(test)] {
        std::erase_if(m_staticTexts,
                      [&](const StaticTextPtr& text) { return text->getMessageMode() == 0 && test(text->getPosition()); });
    });
}
