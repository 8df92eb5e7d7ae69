#include "progress/PlayerDataJson.h"

#include <charconv>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& what) { throw std::invalid_argument(what); }

const Json& Field(const Json& json, const char* name)
{
    const auto it = json.find(name);
    if (it == json.end())
        Fail(std::string("missing field \"") + name + "\"");
    return *it;
}

std::int32_t Int32(const Json& value, const std::string& what)
{
    if (!value.is_number_integer())
        Fail(what + " must be an integer");
    const auto v = value.get<std::int64_t>();
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
        Fail(what + " does not fit in 32 bits");
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        Fail(what + " does not fit in 32 bits");
    return static_cast<std::int32_t>(v);
}

std::int32_t Key(const std::string& text, const std::string& what)
{
    std::int32_t key = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        Fail(what + " has a key \"" + text + "\" that is not a 32-bit number");
    return key;
}

bool Boolean(const Json& json, const char* name)
{
    const Json& value = Field(json, name);
    if (!value.is_boolean())
        Fail(std::string(name) + " must be true or false");
    return value.get<bool>();
}

std::shared_ptr<std::vector<std::int32_t>> List(const Json& json, const char* name)
{
    const Json& value = Field(json, name);
    if (!value.is_array())
        Fail(std::string(name) + " must be an array");
    auto list = std::make_shared<std::vector<std::int32_t>>();
    for (std::size_t i = 0; i < value.size(); ++i)
        list->push_back(Int32(value[i], std::string(name) + "[" + std::to_string(i) + "]"));
    return list;
}

const Json* Map(const Json& json, const char* name)
{
    const Json& value = Field(json, name);
    if (value.is_null())
        return nullptr;
    if (!value.is_object())
        Fail(std::string(name) + " must be an object or null");
    return &value;
}

template <typename T> nlohmann::ordered_json Keyed(const std::shared_ptr<T>& map)
{
    if (!map)
        return nullptr;
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [key, value] : *map)
        json[std::to_string(key)] = value;
    return json;
}

} // namespace

nlohmann::ordered_json PlayerDataToJson(const PlayerData& d)
{
    nlohmann::ordered_json json;
    json["money"] = d.money;
    json["level"] = d.level;
    json["score"] = d.score;
    json["currentFuelAmount"] = d.currentFuelAmount;
    json["currentKill"] = d.currentKill;
    json["inHandGuns"] = d.inHandGuns ? nlohmann::ordered_json(*d.inHandGuns) : nlohmann::ordered_json();
    json["currentGunNumber"] = d.currentGunNumber;
    json["backPackFuelAmount"] = d.backPackFuelAmount;
    json["healthLevel"] = d.healthLevel;
    json["capLevel"] = d.capLevel;
    json["minigunCount"] = d.minigunCount;
    if (d.gunUpgrades) {
        nlohmann::ordered_json guns = nlohmann::ordered_json::object();
        for (const auto& [gun, upgrade] : *d.gunUpgrades)
            guns[std::to_string(gun)] = {{"power", upgrade.power}, {"craft", upgrade.craft}};
        json["gunUpgrades"] = std::move(guns);
    } else {
        json["gunUpgrades"] = nullptr;
    }
    json["openPos"] = d.openPos ? nlohmann::ordered_json(*d.openPos) : nlohmann::ordered_json();
    json["fuelPilePos"] = Keyed(d.fuelPilePos);
    json["caveDone"] = d.caveDone;
    json["vibration"] = d.vibration;
    json["sfx"] = d.sfx;
    json["lastSaveDate"] = d.lastSaveDate.ToIsoString();
    json["lastSaveDateKind"] = std::string(mf::ToString(d.lastSaveDate.Kind()));
    return json;
}

PlayerData PlayerDataFromJson(const Json& json)
{
    if (!json.is_object())
        Fail("the record must be a JSON object");
    static const std::set<std::string> known = {
        "money",       "level",        "score",       "currentFuelAmount", "currentKill", "inHandGuns",
        "currentGunNumber", "backPackFuelAmount", "healthLevel", "capLevel", "minigunCount", "gunUpgrades",
        "openPos",     "fuelPilePos",  "caveDone",    "vibration",         "sfx",         "lastSaveDate",
        "lastSaveDateKind"};
    for (const auto& [key, value] : json.items())
        if (!known.count(key))
            Fail("unknown field \"" + key + "\"");

    PlayerData d;
    d.money = Int32(Field(json, "money"), "money");
    d.level = Int32(Field(json, "level"), "level");
    d.score = Int32(Field(json, "score"), "score");
    d.currentFuelAmount = Int32(Field(json, "currentFuelAmount"), "currentFuelAmount");
    d.currentKill = Int32(Field(json, "currentKill"), "currentKill");
    d.inHandGuns = List(json, "inHandGuns");
    d.currentGunNumber = Int32(Field(json, "currentGunNumber"), "currentGunNumber");
    d.backPackFuelAmount = Int32(Field(json, "backPackFuelAmount"), "backPackFuelAmount");
    d.healthLevel = Int32(Field(json, "healthLevel"), "healthLevel");
    d.capLevel = Int32(Field(json, "capLevel"), "capLevel");
    d.minigunCount = Int32(Field(json, "minigunCount"), "minigunCount");

    d.gunUpgrades = nullptr;
    if (const Json* guns = Map(json, "gunUpgrades")) {
        d.gunUpgrades = std::make_shared<GunUpgradeMap>();
        for (const auto& [key, value] : guns->items()) {
            const std::string what = "gunUpgrades[\"" + key + "\"]";
            if (!value.is_object() || value.size() != 2 || !value.contains("power") || !value.contains("craft"))
                Fail(what + " must be {\"power\": ..., \"craft\": ...}");
            (*d.gunUpgrades)[Key(key, "gunUpgrades")] =
                GunData{Int32(value["power"], what + ".power"), Int32(value["craft"], what + ".craft")};
        }
    }
    d.openPos = List(json, "openPos");
    d.fuelPilePos = nullptr;
    if (const Json* piles = Map(json, "fuelPilePos")) {
        d.fuelPilePos = std::make_shared<FuelPileMap>();
        for (const auto& [key, value] : piles->items())
            (*d.fuelPilePos)[Key(key, "fuelPilePos")] = Int32(value, "fuelPilePos[\"" + key + "\"]");
    }
    d.caveDone = Boolean(json, "caveDone");
    d.vibration = Boolean(json, "vibration");
    d.sfx = Boolean(json, "sfx");

    const Json& date = Field(json, "lastSaveDate");
    const Json& kindText = Field(json, "lastSaveDateKind");
    if (!kindText.is_string() || !mf::ParseDateTimeKind(kindText.get<std::string>()))
        Fail("lastSaveDateKind must be \"Local\", \"Utc\" or \"Unspecified\"");
    const auto kind = *mf::ParseDateTimeKind(kindText.get<std::string>());
    const auto parsed = date.is_string() ? mf::DateTime::ParseIso(date.get<std::string>(), kind) : std::nullopt;
    if (!parsed)
        Fail("lastSaveDate must be a date such as \"2026-12-20T10:11:12.0000000\"");
    d.lastSaveDate = *parsed;
    return d;
}
