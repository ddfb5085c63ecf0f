/*
 * Answers a client's walk messages against a field of tile rectangles and keeps the player's
 * position up to date. Messages enter through answer(): a single step is resolved at once, while
 * an auto walk is only stored, so the caller must watch pathStepDue() and call takePathStep() for
 * each of its steps. Both routes share step(), which checks the target on the field and returns
 * either a cancel or the move frame followed by the map slices that describe() fills.
 */
#include "common/gametestwalker.h"

#include <algorithm>
#include <array>

namespace {

// The client's area round the player at 1098: 8 tiles west, 9 east, 6
// north, 7 south; floors 7 to 0 above ground, two up and down below.
constexpr int AwareLeft = 8;
constexpr int AwareTop = 6;
// The own column counts too: 8 west + 1 + 9 east = 18, and likewise 6 + 1 + 7 = 14 rows.
constexpr int AwareWidth = 18;
constexpr int AwareHeight = 14;
constexpr int SeaFloor = 7;
constexpr int UndergroundRange = 2;
constexpr int MaxFloor = 15;
constexpr int MaxSkip = 255;

// The numbers here are those of frames sent to the client and overlap with what it sends: 0x6D is
// a creature move here but a north-west step in stepDirection(). AutoWalk and Stop are client
// messages.
constexpr uint8_t MoveCreature = 0x6D;
constexpr uint8_t CancelWalk = 0xB5;
constexpr uint8_t SliceNorth = 0x65;
constexpr uint8_t SliceEast = 0x66;
constexpr uint8_t SliceSouth = 0x67;
constexpr uint8_t SliceWest = 0x68;
constexpr uint8_t AutoWalk = 0x64;
constexpr uint8_t Stop = 0x69;
// A direction the client keeps its facing for.
constexpr uint8_t NoDirection = 8;

struct Direction
{
    int dx;
    int dy;
    const char* name;
};

// By the client's direction numbers: north, east, south, west, then the
// diagonals clockwise from north-east.
constexpr std::array<Direction, 8> Directions{{{0, -1, "north"},
                                               {1, 0, "east"},
                                               {0, 1, "south"},
                                               {-1, 0, "west"},
                                               {1, -1, "north-east"},
                                               {1, 1, "south-east"},
                                               {-1, 1, "south-west"},
                                               {-1, -1, "north-west"}}};

// The client's walk messages: 0x65 to 0x68 the four directions, 0x6A to
// 0x6D the diagonals; an auto walk's step bytes count from east (1)
// anticlockwise to south-east (8).
int stepDirection(uint8_t opcode)
{
    if (opcode >= 0x65 && opcode <= 0x68)
        return opcode - 0x65;
    // The diagonals continue the direction numbers at 4, so 0x6A gives 4 (north-east) and 0x6D
    // gives 7 (north-west). 0x69 between the two ranges is the stop and gives -1.
    if (opcode >= 0x6A && opcode <= 0x6D)
        return 4 + opcode - 0x6A;
    return -1;
}

int pathDirection(uint8_t step)
{
    constexpr std::array<int, 8> ByStep{1, 4, 0, 7, 3, 6, 2, 5};
    // Step byte 2 reads entry 1 and gives direction 4, north-east. A byte outside 1 to 8 gives -1,
    // which stays in the path and is refused when its turn comes.
    return step >= 1 && step <= 8 ? ByStep[step - 1] : -1;
}

void addU16(std::string& bytes, int value)
{
    // Low byte first: 1000 (0x03E8) becomes E8 03.
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void addPosition(std::string& bytes, const GameTestPosition& position)
{
    addU16(bytes, position.x);
    addU16(bytes, position.y);
    bytes.push_back(static_cast<char>(position.z));
}

std::string text(const GameTestPosition& position)
{
    return std::to_string(position.x) + "," + std::to_string(position.y) + "," + std::to_string(position.z);
}

} // namespace

void GameTestField::place(const Area& area, std::string things, bool blocking)
{
    m_tiles.push_back({area, std::move(things), blocking});
}

// The pointer leads into m_tiles, so it holds only until the next place(). Null means off the
// field.
const GameTestField::Tiles* GameTestField::find(const GameTestPosition& position) const
{
    const auto covers = [&](const Tiles& tiles) {
        const Area& area = tiles.area;
        return position.z == area.z && position.x >= area.left && position.x <= area.right &&
               position.y >= area.top && position.y <= area.bottom;
    };
    // Searching from the back finds the latest rectangle first, which is how a later one covers an
    // earlier one.
    const auto found = std::find_if(m_tiles.rbegin(), m_tiles.rend(), covers);
    return found == m_tiles.rend() ? nullptr : &*found;
}

bool GameTestField::walkable(const GameTestPosition& position) const
{
    const Tiles* tiles = find(position);
    return tiles && !tiles->blocking;
}

// A tile's things are followed by a count of the empty tiles after it and 0xFF. The first tile is
// always written, even when empty: three empty tiles and then one holding A give 02 FF, A, 00 FF.
// The count runs on from one floor to the next.
std::string GameTestField::describe(int left, int top, int width, int height, int z) const
{
    std::string bytes;
    // The empty tiles after the last tile written; none written yet.
    int skip = -1;
    const auto endTile = [&] {
        if (skip >= 0) {
            bytes.push_back(static_cast<char>(skip));
            bytes.push_back(static_cast<char>(0xFF));
        }
    };
    const bool underground = z > SeaFloor;
    // From floor 8 this runs 6, 7, 8, 9, 10; from 15 it stops at 15. At floor 7 or above it runs
    // down from 7 to 0.
    const int first = underground ? z - UndergroundRange : SeaFloor;
    const int last = underground ? std::min(z + UndergroundRange, MaxFloor) : 0;
    for (int floor = first;; floor += underground ? 1 : -1) {
        // A floor above is seen one tile further north-west per floor.
        const int offset = z - floor;
        for (int nx = 0; nx < width; ++nx) {
            for (int ny = 0; ny < height; ++ny) {
                // Seen from floor 7, floor 5 has offset 2, so its tiles are read two further east
                // and south; a floor below the viewer shifts the other way.
                const Tiles* tiles = find({left + nx + offset, top + ny + offset, floor});
                const std::string_view things = tiles ? std::string_view(tiles->things) : std::string_view();
                // A covered tile without things counts as empty too. The count must fit one byte,
                // so after 255 a new empty tile is written and counting starts again.
                if (things.empty() && skip >= 0 && skip < MaxSkip) {
                    ++skip;
                    continue;
                }
                endTile();
                bytes += things;
                skip = 0;
            }
        }
        if (floor == last)
            break;
    }
    endTile();
    return bytes;
}

// No value means the message is not for the walker; an empty list means it was handled but needs
// no frame now.
std::optional<std::vector<std::string>> GameTestWalker::answer(std::string_view body)
{
    if (body.empty())
        return std::nullopt;
    const auto opcode = static_cast<uint8_t>(body[0]);
    if (const int direction = stepDirection(opcode); direction >= 0) {
        m_path.clear();
        return step(direction);
    }
    if (opcode == Stop) {
        m_path.clear();
        m_log.push_back("stop");
        return std::vector<std::string>{};
    }
    if (opcode != AutoWalk || body.size() < 2)
        return std::nullopt;
    // The declared count is limited to the bytes really there: 64 03 01 01 gives two steps. The
    // size check above keeps the subtraction from wrapping.
    const size_t count = std::min<size_t>(static_cast<uint8_t>(body[1]), body.size() - 2);
    m_path.clear();
    for (size_t i = 0; i < count; ++i)
        m_path.push_back(pathDirection(static_cast<uint8_t>(body[2 + i])));
    // The first step is due at once; only the later ones wait for the interval.
    m_pathDue = Clock::now();
    m_log.push_back("path of " + std::to_string(count) + " steps");
    return std::vector<std::string>{};
}

std::optional<GameTestWalker::Clock::time_point> GameTestWalker::pathStepDue() const
{
    if (m_path.empty())
        return std::nullopt;
    return m_pathDue;
}

std::vector<std::string> GameTestWalker::takePathStep()
{
    if (m_path.empty())
        return {};
    const int direction = m_path.front();
    m_path.erase(m_path.begin());
    // Counted from now and not from the old due time, so a late call delays the rest of the path
    // instead of bunching steps together.
    m_pathDue = Clock::now() + std::chrono::milliseconds(m_start.pathStepMillis);
    if (direction < 0) {
        m_path.clear();
        m_log.push_back("path step refused at " + text(m_position));
        return {std::string{static_cast<char>(CancelWalk), static_cast<char>(NoDirection)}};
    }
    return step(direction);
}

// Needs a direction from 0 to 7, as it indexes the table unchecked; both callers filter out -1
// first.
std::vector<std::string> GameTestWalker::step(int direction)
{
    const Direction& way = Directions[static_cast<size_t>(direction)];
    const GameTestPosition to{m_position.x + way.dx, m_position.y + way.dy, m_position.z};
    if (!m_field.walkable(to)) {
        // A refusal drops the rest of the path, whose steps assumed this one succeeded, and leaves
        // the position as it was.
        m_path.clear();
        m_log.push_back(std::string(way.name) + " refused at " + text(m_position));
        return {std::string{static_cast<char>(CancelWalk), static_cast<char>(direction)}};
    }
    std::vector<std::string> frames;
    // The move frame holds the opcode, 0xFFFF, the player's ID in four bytes with the lowest
    // first, and the target position. It goes out before the slices.
    std::string move(1, static_cast<char>(MoveCreature));
    addU16(move, 0xFFFF);
    for (int i = 0; i < 4; ++i)
        move.push_back(static_cast<char>(m_start.player >> (8 * i)));
    addPosition(move, to);
    frames.push_back(move);
    // Each slice moves the client's central position one tile on; a
    // diagonal step sends the row, then the column.
    GameTestPosition centre = m_position;
    const auto slice = [&](uint8_t opcode, int left, int top, int width, int height) {
        frames.push_back(std::string(1, static_cast<char>(opcode)) + m_field.describe(left, top, width, height, centre.z));
    };
    // South-east from (100, 100): centre.y becomes 101 and the row at y = 101 - 6 + 13 = 108 is
    // sent, still with the old x. Then centre.x becomes 101 and the column at x = 101 - 8 + 17 =
    // 110 follows, with the new y. Swapping the two would describe different tiles.
    if (way.dy < 0) {
        --centre.y;
        slice(SliceNorth, centre.x - AwareLeft, centre.y - AwareTop, AwareWidth, 1);
    } else if (way.dy > 0) {
        ++centre.y;
        slice(SliceSouth, centre.x - AwareLeft, centre.y - AwareTop + AwareHeight - 1, AwareWidth, 1);
    }
    if (way.dx > 0) {
        ++centre.x;
        slice(SliceEast, centre.x - AwareLeft + AwareWidth - 1, centre.y - AwareTop, 1, AwareHeight);
    } else if (way.dx < 0) {
        --centre.x;
        slice(SliceWest, centre.x - AwareLeft, centre.y - AwareTop, 1, AwareHeight);
    }
    m_position = to;
    m_log.push_back(std::string(way.name) + " to " + text(to));
    return frames;
}
