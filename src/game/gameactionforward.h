#pragma once

// The common form of an action that only forwards its arguments.
#include "game/game.h"
#include "game/protocolgame.h"

template<typename Send, typename... Args>
void Game::whenAble(Send send, const Args&... args)
{
    if (canPerformGameAction())
        (m_protocolGame.get()->*send)(args...);
}
