/*
 * Turns an attribute code into its ThingAttr number by testing the client version against ranges,
 * newest first, so each test needs only a lower bound. A code that its range does not treat
 * specially comes back unchanged.
 */
#include "things/datattributes.h"

#include <utility>

#include "things/thingtypeattr.h"

namespace {

int remapFrom1000(int code)
{
    if (code == 16)
        return ThingAttrNoMoveAnimation;
    if (code == 254)
        return ThingAttrUsable;
    if (code == 35)
        return ThingAttrDefaultAction;
    // Code 16 is handled above, so the codes after it close the gap: 17 becomes 16 and 36 becomes
    // 35.
    return code > 16 ? code - 1 : code;
}

int remapFrom780(int code)
{
    // Stored 8 is chargeable, with no payload of its own.
    if (code == 8)
        return ThingAttrChargeable;
    return code > 8 ? code - 1 : code;
}

int remapFrom740(int code)
{
    // Codes 1 to 15 move up by one, but results 6 and 7 trade places: 4 gives 5, 5 gives 7 and 6
    // gives 6.
    if (code >= 1 && code <= 15) {
        const int shifted = code + 1;
        if (shifted == 6)
            return 7;
        if (shifted == 7)
            return 6;
        return shifted;
    }
    static constexpr std::pair<int, int> Moved[] = {
        {16, 21}, {17, 252}, {18, 30}, {19, 25}, {20, 24}, {22, 28},
        {23, 20}, {24, 26}, {25, 17}, {26, 18}, {27, 19}, {28, 27}};
    // The first match returns, so a result is not mapped a second time: 23 gives 20, although 20
    // itself maps to 24.
    for (const auto& [from, to] : Moved) {
        if (code == from)
            return to;
    }
    return code;
}

} // namespace

int remapDatAttribute(int code, uint16_t clientVersion)
{
    if (clientVersion >= 1000)
        return remapFrom1000(code);
    if (clientVersion >= 860)
        return code;
    if (clientVersion >= 780)
        return remapFrom780(code);
    if (clientVersion >= 755)
        return code == 23 ? ThingAttrFloorChange : code;
    if (clientVersion >= 740)
        return remapFrom740(code);
    return code;
}
