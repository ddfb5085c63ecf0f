#pragma once

// The walking half of a scripted game server: a field of tiles the script
// describes and the answers to the client's steps on it, as a server at
// version 1098 gives them (the creature move, the map slice of the new row
// or column, the walk cancel).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GameTestPosition
{
    int x{0};
    int y{0};
    int z{0};
    bool operator==(const GameTestPosition&) const = default;
};

// Rectangles of tiles on one floor, each tile holding the records of its
// things as a map message carries them; a later rectangle covers what an
// earlier one gave. What no rectangle covers is off the field: no tile.
class GameTestField
{
public:
    struct Area
    {
        int left{0};
        int top{0};
        int right{0};
        int bottom{0};
        int z{0};
    };

    void place(const Area& area, std::string things, bool blocking);
    // On the field and no wall.
    bool walkable(const GameTestPosition& position) const;
    // The bytes of the tiles of the client's area at `width` x `height`
    // from (left, top) seen from floor `z`, floor by floor as the client
    // reads them (0xFFnn after a tile skips nn tiles).
    std::string describe(int left, int top, int width, int height, int z) const;

private:
    struct Tiles
    {
        Area area;
        std::string things;
        bool blocking{false};
    };
    const Tiles* find(const GameTestPosition& position) const;

    std::vector<Tiles> m_tiles;
};

// Where the player stands when the script starts to confirm its steps,
// and the time between two steps of an auto walk's path.
struct GameTestWalkStart
{
    uint32_t player{0};
    GameTestPosition position;
    int pathStepMillis{0};
};

// Answers the client's walk messages: a step onto the field moves the
// player; one into a wall or off the field is refused. An auto walk's path
// is walked one step every pathStepMillis; a stop or another step ends it.
class GameTestWalker
{
public:
    using Clock = std::chrono::steady_clock;

    GameTestWalker(const GameTestField& field, const GameTestWalkStart& start) : m_field(field), m_start(start),
        m_position(start.position) {}

    // The frames that answer a client message; nothing when it is no walk
    // message.
    std::optional<std::vector<std::string>> answer(std::string_view body);
    // When the path's next step is due; nothing without a path.
    std::optional<Clock::time_point> pathStepDue() const;
    // The frames of the path's next step.
    std::vector<std::string> takePathStep();

    const GameTestPosition& position() const { return m_position; }
    // What each step did: "east to 101,100,7", "north refused at
    // 100,100,7", "stop".
    const std::vector<std::string>& log() const { return m_log; }

private:
    std::vector<std::string> step(int direction);

    const GameTestField& m_field;
    GameTestWalkStart m_start;
    GameTestPosition m_position;
    std::vector<int> m_path;
    Clock::time_point m_pathDue;
    std::vector<std::string> m_log;
};
