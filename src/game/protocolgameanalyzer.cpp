// The party analyzer: members' totals and names, passed on at most once
// a second.
#include "core/clock.h"
#include "game/gameevent.h"
#include "game/gameluacasts.h"
#include "game/protocolgame.h"
#include "game/wheelpartyrecords.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"

namespace {

constexpr int64_t AnalyzerIntervalMillis = 1000;

// Shared by the whole file, so a clock set through setAnalyzerClock applies to every ProtocolGame
// object.
ProtocolGame::MillisClock analyzerClock = &Clock::realMillis;

} // namespace

void ProtocolGame::setAnalyzerClock(MillisClock clock)
{
    // Null restores the real clock, so analyzerClock can be called without a check.
    analyzerClock = clock ? clock : &Clock::realMillis;
}

void ProtocolGame::parsePartyAnalyzer(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const int64_t now = analyzerClock();
    const uint32_t first = msg.getU32();
    const uint32_t second = msg.getU32();
    const uint8_t third = msg.getU8();
    // One member takes 37 bytes: 4 for the id, 1 for the highlight and four 8-byte totals.
    const std::vector<PartyMemberData> members = wirecount::readList(msg, msg.getU8(), 37, [&] {
        PartyMemberData member;
        member.memberID = msg.getU32();
        member.highlight = msg.getU8();
        member.loot = msg.getU64();
        member.supply = msg.getU64();
        member.damage = msg.getU64();
        member.healing = msg.getU64();
        return member;
    });
    std::vector<PartyMemberName> names;
    if (msg.getU8() != 0) {
        // 6 bytes are the 4-byte id plus 2 for the string with no characters in it.
        names = wirecount::readList(msg, msg.getU8(), 6, [&] {
            PartyMemberName name;
            name.memberID = msg.getU32();
            name.memberName = msg.getString();
            return name;
        });
    }
    // No event yet: the first one passes whatever the clock reads.
    if (m_lastPartyAnalyzerEvent && now - *m_lastPartyAnalyzerEvent < AnalyzerIntervalMillis)
        return;
    // Only a passed event moves the stamp: after one at 5000, updates at 5400 and 5999 are read
    // and dropped, and 6000 passes.
    m_lastPartyAnalyzerEvent = now;
    gameevent::raise("onPartyAnalyzer", first, second, third, members, names);
}
