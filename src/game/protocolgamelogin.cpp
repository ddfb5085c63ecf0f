/*
 * Builds the login packet from the client's version and feature flags and sends it. Plain header
 * fields come first, then a block with the session key or account data that is RSA-encrypted when
 * the login encryption feature is on. The XTEA key is generated while that block is written and
 * travels inside it, so XTEA is enabled only after the packet is sent; the checksum is enabled
 * before.
 */
#include "game/protocolgame.h"

#include <string>

#include "game/game.h"
#include "lua/luacalls.h"
#include "net/outputmessage.h"
#include "settings/crypt.h"
#include "stdext/cast.h"
#include "things/thingtypemanager.h"

namespace {

constexpr uint8_t LoginOpcode = 0x0A;
constexpr uint16_t VersionTextVersion = 1281;
constexpr uint16_t AssetHashVersion = 1334;

bool has(int feature)
{
    return g_game.getFeature(feature);
}

}

void ProtocolGame::sendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom)
{
    const uint16_t clientVersion = g_game.getClientVersion();
    const auto message = std::make_shared<OutputMessage>();
    message->addU8(LoginOpcode);
    message->addU16(g_game.getOs());
    message->addU16(g_game.getProtocolVersion());
    if (has(GameFeatures::FeatureClientVersionU32))
        message->addU32(clientVersion);
    if (clientVersion >= VersionTextVersion)
        message->addString(std::to_string(clientVersion));
    // The asset hash replaces the content revision: from 1334 the revision is not sent even with
    // its feature on.
    if (clientVersion >= AssetHashVersion)
        message->addString(g_things.getAssetHash());
    else if (has(GameFeatures::FeatureContentRevision))
        message->addU16(g_things.getContentRevision());
    if (has(GameFeatures::FeatureLoginZeroByte))
        message->addU8(0);

    // The secret block: what the RSA key encrypts.
    const int blockStart = message->getMessageSize();
    const bool encrypted = has(GameFeatures::FeatureLoginEncryption);
    if (encrypted) {
        // A leading zero keeps the block, read as one big number, below the RSA modulus.
        message->addU8(0);
        generateXteaKey();
        for (const uint32_t word : getXteaKey())
            message->addU32(word);
    }
    message->addU8(0);
    if (has(GameFeatures::FeatureSessionKey)) {
        message->addString(m_sessionKey);
        message->addString(m_characterName);
    } else {
        if (has(GameFeatures::FeatureAccountNames))
            message->addString(m_accountName);
        else
            message->addU32(stdext::safe_cast<uint32_t>(m_accountName, 0u));
        message->addString(m_characterName);
        message->addString(m_accountPassword);
        if (has(GameFeatures::FeatureAuthenticator))
            message->addString(m_authenticatorToken);
    }
    if (has(GameFeatures::FeatureChallengeOnLogin)) {
        message->addU32(challengeTimestamp);
        message->addU8(challengeRandom);
    }
    if (const std::string extended = callLuaField<std::string>("getLoginExtendedData"); !extended.empty())
        message->addString(extended);
    // Counts from blockStart, so the header takes no part: with an RSA size of 128 and 100 bytes
    // written, 28 are added. The extended data must be in before this.
    const int padding = g_crypt.rsaGetSize() - (message->getMessageSize() - blockStart);
    if (padding > 0)
        message->addPaddingBytes(padding);
    if (encrypted)
        message->encryptRsa();

    if (has(GameFeatures::FeatureProtocolChecksum))
        enableChecksum();
    Protocol::send(message);
    if (encrypted)
        enableXteaEncryption();
    // Also on from the world-name line's version: one flag, switched on once.
    if (has(GameFeatures::FeatureSequencedPackets))
        enabledSequencedPackets();
}
