#pragma once

#include <bitset>
#include <cstdint>
#include <string>

// The client version, the protocol version and the game features: together
// they select the wire format of everything exchanged with a game server.
// They survive logouts; only a new client version clears the features.
class GameFeatures
{
public:
    static constexpr int FeatureCount = 131;
    static constexpr uint16_t FirstSupportedVersion = 740;
    // Operating-system numbers sent at login.
    static constexpr uint16_t OsLinux = 10;
    static constexpr uint16_t OsWindows = 11;
    static constexpr uint16_t OsMac = 12;
    // Sprite ids and counts of 32 bits in the sprite and definition files.
    static constexpr int FeatureSpritesU32 = 18;
    // Feature that capitalises the words of creature names.
    static constexpr int FeatureFormatCreatureName = 22;
    // Feature that curves animated texts to the left as they rise.
    static constexpr int FeatureAnimatedTextCurve = 34;
    // Features of talk: a statement id, the speaker's level.
    static constexpr int FeatureMessageStatement = 45;
    static constexpr int FeatureMessageLevel = 46;
    // Feature that keeps sprites synchronous on newer clients.
    static constexpr int FeatureSyncTextures = 36;
    // Outfits carry a mount, addons and a familiar.
    static constexpr int FeaturePlayerMounts = 12;
    static constexpr int FeaturePlayerAddons = 44;
    static constexpr int FeatureFamiliars = 123;
    // Item counts travel in two bytes.
    static constexpr int FeatureDoubleCounts = 104;
    // Fluid sub-types in the newer numbering.
    static constexpr int FeatureNewFluids = 47;
    // Sprite pixels with an alpha byte.
    static constexpr int FeatureSpriteAlpha = 56;
    // Definitions with a frame-phase animator and with creature frame groups.
    static constexpr int FeatureFrameAnimator = 59;
    static constexpr int FeatureFrameGroups = 71;
    // The server keeps the client's tiles outside the aware range.
    static constexpr int FeatureKeepUnawareTiles = 72;
    // Effects take their patterns from their plain offset to the centre.
    static constexpr int FeatureEffectPatternsByOffset = 80;
    // Lying corpses no longer mark their tile.
    static constexpr int FeatureNoLyingCorpseFlag = 81;
    // Creature walk animations of the newer definitions.
    static constexpr int FeatureNewWalkAnimation = 59;
    // A stepping creature's elevation slides between the two tiles.
    static constexpr int FeatureElevationInterpolation = 115;
    // Displacements read as signed 16-bit values; the walking tile of a
    // stepping creature then ignores its displacement.
    static constexpr int FeatureSignedDisplacement = 116;
    // Outfits carry wings, an aura, an effect and a shader.
    static constexpr int FeatureWingsAurasEffectsShader = 118;
    // Tiles stay known four times the aware range around the centre.
    static constexpr int FeatureWideAwareTiles = 125;
    // Feature that keeps the older assets on protobuf protocol versions.
    static constexpr int FeatureLegacyAssets = 100;
    static constexpr uint16_t FirstProtobufProtocolVersion = 1281;
    // The session's login and its framing.
    static constexpr int FeatureProtocolChecksum = 1;
    static constexpr int FeatureAccountNames = 2;
    static constexpr int FeatureChallengeOnLogin = 3;
    static constexpr int FeaturePenalityOnDeath = 4;
    static constexpr int FeatureClientPing = 24;
    static constexpr int FeatureExtendedClientPing = 25;
    static constexpr int FeatureLoginPending = 35;
    // Also the speed-formula coefficients of the login message, which time
    // creature steps.
    static constexpr int FeatureSpeedFormula = 36;
    static constexpr int FeatureMessageSizeCheck = 61;
    static constexpr int FeatureLoginZeroByte = 62;
    static constexpr int FeatureLoginEncryption = 63;
    static constexpr int FeatureClientVersionU32 = 64;
    static constexpr int FeatureContentRevision = 65;
    static constexpr int FeatureAuthenticator = 67;
    static constexpr int FeatureSessionKey = 69;
    static constexpr int FeatureDeathType = 70;
    static constexpr int FeatureStoreInit = 73;
    static constexpr int FeatureSequencedPackets = 90;
    static constexpr int FeatureExivaOptionsByte = 92;
    static constexpr int FeatureNoReportBugsByte = 111;

    uint16_t getClientVersion() const { return m_clientVersion; }
    // Throws for a version outside 740 to the configured last supported one
    // (0 is allowed); a new version clears every feature.
    void setClientVersion(uint16_t version);
    uint16_t getProtocolVersion() const { return m_protocolVersion; }
    // As setClientVersion, but the features stay.
    void setProtocolVersion(uint16_t version);

    // Throw "invalid bitset position" for a number of 131 or more.
    bool getFeature(int feature) const;
    void enableFeature(int feature) { setFeature(feature, true); }
    void disableFeature(int feature) { setFeature(feature, false); }
    void setFeature(int feature, bool enabled);

    // The custom OS when set, else the number of the system this runs on.
    uint16_t getOs() const;
    // 0 returns to the detected system.
    void setCustomOs(uint16_t os) { m_customOs = os; }

    // The world of the session, which the connection names first.
    const std::string& getWorldName() const { return m_worldName; }
    void setWorldName(const std::string& worldName) { m_worldName = worldName; }

    bool isUsingProtobuf() const;
    // Capital initials when feature 22 is on, the name as it is otherwise.
    std::string formatCreatureName(const std::string& name) const;

    // Lets the network layer read the client version and the world name.
    static void installNetworkSources();

private:
    uint16_t m_customOs{0};
    uint16_t m_protocolVersion{0};
    uint16_t m_clientVersion{0};
    std::bitset<FeatureCount> m_features;
    std::string m_worldName;
};

extern GameFeatures& g_gameFeatures;
