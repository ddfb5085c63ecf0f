#pragma once

// The statistics pages of the cyclopedia's character information: each
// reads its page and raises its event on g_game.

class InputMessage;

namespace characterstats {

void parseGeneralStats(InputMessage& message);
void parseCombatStats(InputMessage& message);
void parseOffenceStats(InputMessage& message);
void parseDefenceStats(InputMessage& message);
void parseMiscStats(InputMessage& message);

} // namespace characterstats
