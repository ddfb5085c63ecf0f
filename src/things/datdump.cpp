/*
 * Turns command-line options into one JSON document that describes the loaded thing types.
 * parseArguments() takes its options out of the argument list and yields the path, version and
 * output settings that run() works from. run() starts Lua and the thing manager, sets the version
 * and its features, and then loads the file, because those settings decide how it is read. It then
 * walks the categories, builds a record for each non-null type through thingToJson(), and hands
 * the finished text to writeText() in one piece. Failures leave as exceptions, and the session
 * object ends both subsystems while they unwind.
 */
#include "things/datdump.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "features/gamefeatures.h"
#include "lua/luainterface.h"
#include "stdext/exception.h"
#include "things/leadingint.h"
#include "things/thingtypemanager.h"

using nlohmann::ordered_json;

namespace {

constexpr std::string_view DumpOption = "--dump-dat-to-json";
constexpr std::string_view OutputOption = "--dump-dat-output";
constexpr std::string_view CompactOption = "--dump-dat-compact";

// Features that shape a definition file, and the first version of each.
constexpr std::pair<int, int> VersionFeatures[] = {{GameFeatures::FeatureSpritesU32, 960},
                                                   {GameFeatures::FeatureFrameAnimator, 1050},
                                                   {GameFeatures::FeatureFrameGroups, 1057}};

struct FlagKey
{
    const char* key;
    int attr;
};

// The order of this table is the order of the keys in the output, since ordered_json keeps
// insertion order.
constexpr FlagKey FlagKeys[] = {
    {"floorChange", ThingAttrFloorChange}, {"ground", ThingAttrGround}, {"groundBorder", ThingAttrGroundBorder},
    {"onTop", ThingAttrOnTop}, {"onBottom", ThingAttrOnBottom}, {"fullGround", ThingAttrFullGround},
    {"notWalkable", ThingAttrNotWalkable}, {"notPathable", ThingAttrNotPathable},
    {"blockProjectile", ThingAttrBlockProjectile}, {"container", ThingAttrContainer}, {"stackable", ThingAttrStackable},
    {"forceUse", ThingAttrForceUse}, {"multiUse", ThingAttrMultiUse}, {"writable", ThingAttrWritable},
    {"writableOnce", ThingAttrWritableOnce}, {"chargeable", ThingAttrChargeable},
    {"fluidContainer", ThingAttrFluidContainer}, {"splash", ThingAttrSplash}, {"hasElevation", ThingAttrElevation},
    {"hasDisplacement", ThingAttrDisplacement}, {"hasLight", ThingAttrLight}, {"notMoveable", ThingAttrNotMoveable},
    {"pickupable", ThingAttrPickupable}, {"hangable", ThingAttrHangable}, {"hookSouth", ThingAttrHookSouth},
    {"hookEast", ThingAttrHookEast}, {"rotateable", ThingAttrRotateable}, {"dontHide", ThingAttrDontHide},
    {"translucent", ThingAttrTranslucent}, {"lyingCorpse", ThingAttrLyingCorpse},
    {"animateAlways", ThingAttrAnimateAlways}, {"ignoreLook", ThingAttrLook}, {"cloth", ThingAttrCloth},
    {"market", ThingAttrMarket}, {"usable", ThingAttrUsable}, {"wrapable", ThingAttrWrapable},
    {"unwrapable", ThingAttrUnwrapable}, {"wearOut", ThingAttrWearOut}, {"clockExpire", ThingAttrClockExpire},
    {"expire", ThingAttrExpire}, {"expireStop", ThingAttrExpireStop}, {"podium", ThingAttrPodium},
    {"topEffect", ThingAttrTopEffect}, {"defaultAction", ThingAttrDefaultAction}, {"decoKit", ThingAttrDecoKit}};

// The option's value: after "=" in the same argument, or the next argument
// (which is removed). Nothing when neither is there.
std::optional<std::string> takeValue(std::vector<std::string>& args, size_t at, std::string_view option)
{
    // Expects args[at] to begin with the option. An empty text after "=" still counts as a value,
    // so "--dump-dat-output=" yields an empty path, which writeText() takes as standard output.
    const std::string& arg = args[at];
    if (arg.size() > option.size() && arg[option.size()] == '=')
        return arg.substr(option.size() + 1);
    if (arg == option && at + 1 < args.size()) {
        // Copied before the erase, which destroys the element. The option itself stays in the list
        // for the caller to remove.
        std::string value = args[at + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(at) + 1);
        return value;
    }
    return std::nullopt;
}

bool startsWith(const std::string& text, std::string_view prefix)
{
    // A text shorter than the prefix compares as unequal, so no length check is needed first.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Ends what the dump started, on every way out.
class DumpSession
{
public:
    DumpSession()
    {
        g_lua.init();
        g_things.init();
    }
    ~DumpSession()
    {
        // Reverse order of the constructor: the thing manager ends while Lua is still running.
        g_things.terminate();
        g_lua.terminate();
    }
    // A copy would end both subsystems a second time when it is destroyed.
    DumpSession(const DumpSession&) = delete;
    DumpSession& operator=(const DumpSession&) = delete;
};

void writeText(const std::string& text, const std::string& outputPath)
{
    if (outputPath.empty()) {
        // The flush belongs to the check: output may sit in the buffer, and a full disk or closed
        // pipe may show up only when it is written out.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fputc('\n', stdout) == EOF ||
            std::fflush(stdout) != 0)
            throw stdext::exception("unable to write output file: standard output");
        return;
    }
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    if (!out)
        throw stdext::exception("unable to open output file: {}", outputPath);
    out << text << '\n';
    // Closing writes out what is still buffered and sets the fail state on error, so the stream
    // has to be tested after this call.
    out.close();
    if (!out)
        throw stdext::exception("unable to write output file: {}", outputPath);
}

} // namespace

std::optional<DatDumpOptions> DatDump::parseArguments(std::vector<std::string>& args)
{
    // Starts behind the program name. The dump option may stand anywhere, and the arguments before
    // it are judged by the loop below as well.
    size_t at = 1;
    while (at < args.size() && !startsWith(args[at], DumpOption))
        ++at;
    if (at >= args.size())
        return std::nullopt;

    const std::optional<std::string> version = takeValue(args, at, DumpOption);
    if (!version)
        throw std::invalid_argument("--dump-dat-to-json requires an argument (e.g. --dump-dat-to-json=version)");
    DatDumpOptions options;
    // The path uses the whole text but the version only its leading number: "1098-test" reads from
    // data/things/1098-test and gives version 1098.
    options.datPath = "data/things/" + *version + "/Morva.dat";
    options.clientVersion = leadingInt(*version);
    // takeValue() has already removed a value that stood in its own argument, so this leaves
    // neither the option nor its value behind.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(at));

    // Each pass removes the argument at position 1 or throws, so the loop ends with just the
    // program name left.
    while (args.size() > 1) {
        const std::string& arg = args[1];
        // The option name must end here or be followed by "=", so a longer name that merely begins
        // the same way is reported as unknown.
        if (startsWith(arg, OutputOption) && (arg.size() == OutputOption.size() || arg[OutputOption.size()] == '=')) {
            const std::optional<std::string> path = takeValue(args, 1, OutputOption);
            if (!path)
                throw std::invalid_argument("unknown datdump argument: " + arg);
            options.outputPath = *path;
        } else if (arg == CompactOption) {
            options.compact = true;
        } else {
            throw std::invalid_argument("unknown datdump argument: " + arg);
        }
        args.erase(args.begin() + 1);
    }
    return options;
}

// run() uses these names as object keys, so two categories sharing a name would overwrite each
// other's list.
std::string DatDump::categoryName(int category)
{
    switch (category) {
        case ThingCategoryItem: return "items";
        case ThingCategoryCreature: return "creatures";
        case ThingCategoryEffect: return "effects";
        case ThingCategoryMissile: return "missiles";
        default: return "unknown (fixme bug in the source code!)";
    }
}

// Writes the key in both cases, true or the text "none", so every record carries the same set of
// flags. An attribute whose flag bit is 0 counts as not set.
void DatDump::writeFlag(ordered_json& flags, const char* key, int attr, uint64_t value)
{
    const uint64_t bit = thingAttrToFlag(attr);
    if (bit != 0 && (value & bit) != 0)
        flags[key] = true;
    else
        flags[key] = "none";
}

ordered_json DatDump::thingToJson(const ThingType& type, int category, uint16_t id)
{
    // Keys appear in the output in the order they are assigned here, so moving a line changes the
    // document.
    ordered_json thing;
    thing["id"] = id;
    thing["category"] = categoryName(category);
    thing["name"] = type.getName();
    if (!type.getDescription().empty())
        thing["description"] = type.getDescription();
    thing["size"] = {{"width", type.getWidth()}, {"height", type.getHeight()}, {"layers", type.getLayers()}};
    thing["patterns"] = {{"x", type.getNumPatternX()}, {"y", type.getNumPatternY()}, {"z", type.getNumPatternZ()}};
    thing["animationPhases"] = type.getAnimationPhases();
    if (type.hasDisplacement())
        thing["displacement"] = {{"x", type.getDisplacementX()}, {"y", type.getDisplacementY()}};
    else
        thing["displacement"] = "none";
    // The remaining fields are written for items only; records of other categories end with the
    // displacement.
    if (category != ThingCategoryItem)
        return thing;

    // "none" keeps an absent property apart from a real value of 0. The getter passed as value
    // runs in both cases, because arguments are evaluated before the call.
    const auto valueOr = [](bool present, int value) { return present ? ordered_json(value) : ordered_json("none"); };
    thing["groundSpeed"] = valueOr(type.isGround(), type.getGroundSpeed());
    thing["elevation"] = valueOr(type.hasElevation(), type.getElevation());
    if (type.hasLight())
        thing["light"] = {{"intensity", type.getLight().intensity}, {"color", type.getLight().color}};
    else
        thing["light"] = "none";
    thing["minimapColor"] = valueOr(type.hasMiniMapColor(), type.getMinimapColor());
    thing["lensHelp"] = valueOr(type.hasLensHelp(), type.getLensHelp());
    ordered_json flags = ordered_json::object();
    for (const FlagKey& flag : FlagKeys)
        writeFlag(flags, flag.key, flag.attr, type.getFlags());
    thing["flags"] = std::move(flags);
    return thing;
}

bool DatDump::run(const DatDumpOptions& options)
{
    if (options.datPath.empty())
        throw std::invalid_argument("--dump-dat-to-json requires a DAT file path (e.g. --dump-dat-to-json=data/Morva.dat)");

    // Must live until the end of the function: the type lists read below belong to the manager
    // that its destructor terminates.
    const DumpSession session;
    // A version of 0 or less leaves the current client version as it is and enables none of the
    // features below.
    if (options.clientVersion > 0) {
        // Checked before the cast, which would turn 65536 into 0.
        if (options.clientVersion > UINT16_MAX)
            throw stdext::exception("Client version {} not supported", options.clientVersion);
        g_gameFeatures.setClientVersion(static_cast<uint16_t>(options.clientVersion));
    }
    // Features add up with the version: 1050 enables the first two entries, 1057 all three. This
    // has to happen before loadDat().
    for (const auto& [feature, fromVersion] : VersionFeatures) {
        if (options.clientVersion >= fromVersion)
            g_gameFeatures.enableFeature(feature);
    }
    if (!g_things.loadDat(options.datPath))
        throw stdext::exception("unable to load DAT file: {}", options.datPath);

    ordered_json document;
    document["datSignature"] = g_things.getDatSignature();
    document["contentRevision"] = g_things.getContentRevision();
    document["clientVersion"] = g_gameFeatures.getClientVersion();
    ordered_json categories = ordered_json::object();
    for (int category = 0; category < ThingLastCategory; ++category) {
        const auto& types = g_things.getThingTypes(category);
        // The position in the list is the id, so 65536 entries end at id 65535, the largest that
        // the cast below keeps intact.
        if (types.size() > 65536)
            throw stdext::exception("thing list for category {} exceeds uint16_t range ({} entries)", categoryName(category),
                                    types.size());
        ordered_json list = ordered_json::array();
        // Entry 0 is not written, and empty or null entries are skipped. A reader must therefore
        // take the id from the record, not from its place in the array.
        for (size_t id = 1; id < types.size(); ++id) {
            if (types[id] && !types[id]->isNull())
                list.push_back(thingToJson(*types[id], category, static_cast<uint16_t>(id)));
        }
        categories[categoryName(category)] = std::move(list);
    }
    document["categories"] = std::move(categories);
    // The document is complete before the output is opened, so an error while loading or building
    // leaves an existing output file untouched.
    writeText(options.compact ? document.dump() : document.dump(2), options.outputPath);
    return true;
}
